#pragma once

#include "texture/detail/PixelConversion.h"

#include <array>

namespace tess::detail {

// Squared channel differences from one colour, summed in the colour-equality rule's order.
struct ColourMatch {
  std::array<float, 256> dr{}, dg{}, db{}, da{};
  explicit ColourMatch(Rgba c) {
    for (int b = 0; b < 256; ++b) {
      const float v = static_cast<float>(b) * kByteToFloat;
      dr[b] = (v - c.r) * (v - c.r);
      dg[b] = (v - c.g) * (v - c.g);
      db[b] = (v - c.b) * (v - c.b);
      da[b] = (v - c.a) * (v - c.a);
    }
  }
  bool operator()(Rgba8 p) const { return dr[p.r] + dg[p.g] + db[p.b] + da[p.a] < 1e-10f; }
};

}  // namespace tess::detail
