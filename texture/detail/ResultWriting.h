#pragma once

#include "platform/Log.h"
#include "platform/TextureImage.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace tess::detail {

// --- Results written once each ---
//
// A new texture's pixels are built in a vector that is only reserved, never filled first, and handed to the
// texture as they are: filling a large picture with transparent black before overwriting every pixel of it
// costs about as much again as a plain copy.

// The sequence f(0), f(1), … read through random-access iterators, so that a vector constructs its new
// elements straight from it.
template <class F>
class Generated {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, difference_type>>;
  using pointer = void;
  using reference = value_type;

  Generated(const F* f, difference_type i) : f_(f), i_(i) {}
  reference operator*() const { return (*f_)(i_); }
  reference operator[](difference_type n) const { return (*f_)(i_ + n); }
  Generated& operator++() { return ++i_, *this; }
  Generated operator++(int) { return {f_, i_++}; }
  Generated& operator--() { return --i_, *this; }
  Generated operator--(int) { return {f_, i_--}; }
  Generated& operator+=(difference_type n) { return i_ += n, *this; }
  Generated& operator-=(difference_type n) { return i_ -= n, *this; }
  friend Generated operator+(Generated a, difference_type n) { return a += n; }
  friend Generated operator+(difference_type n, Generated a) { return a += n; }
  friend Generated operator-(Generated a, difference_type n) { return a -= n; }
  friend difference_type operator-(Generated a, Generated b) { return a.i_ - b.i_; }
  friend bool operator==(Generated a, Generated b) { return a.i_ == b.i_; }
  friend auto operator<=>(Generated a, Generated b) { return a.i_ <=> b.i_; }

 private:
  const F* f_;
  difference_type i_;
};

// Appends f(0) … f(n − 1) to `v` (reserved beforehand, so that nothing is moved).
template <class T, class F>
void appendGenerated(std::vector<T>& v, std::size_t n, const F& f) {
  const auto count = static_cast<std::ptrdiff_t>(n);
  v.insert(v.end(), Generated<F>(&f, 0), Generated<F>(&f, count));
}

// Through the index sequence: the compiler vectorises that loop, while the library's copy of a pointer range
// into new elements of this type stays a pixel-by-pixel loop.
template <class T>
void appendRange(std::vector<T>& v, const T* first, std::size_t n) {
  appendGenerated(v, n, [first](std::ptrdiff_t i) { return first[i]; });
}

// Out of line, so that the kernel's loop is compiled for a destination the compiler knows nothing about:
// knowing it to be the private chunk below, it turned table look-ups into much slower vector code.
template <class Kernel>
__attribute__((noinline)) void runKernel(const Kernel& kernel, std::size_t first, std::size_t count, Rgba8* to) {
  kernel(first, count, to);
}

// Appends the `n` pixels that `kernel(first, count, to)` writes (pixels first … first + count − 1 to
// to[0] … to[count − 1]), a chunk at a time through a buffer that stays in cache.
template <class Kernel>
void appendChunked(std::vector<Rgba8>& out, std::size_t n, const Kernel& kernel) {
  constexpr std::size_t kChunk = 2048;
  std::array<Rgba8, kChunk> chunk;
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t count = std::min(kChunk, n - first);
    runKernel(kernel, first, count, chunk.data());
    appendRange(out, chunk.data(), count);
  }
}

// Appends f(0) … f(n − 1), a chunk at a time.
template <class F>
void appendMapped(std::vector<Rgba8>& out, std::size_t n, const F& f) {
  appendChunked(out, n, [&f](std::size_t first, std::size_t count, Rgba8* to) {
    const F g = f;  // a private copy: the stores cannot change what it holds, so nothing is read again
    for (std::size_t i = 0; i < count; ++i) to[i] = g(first + i);
  });
}

// The warning of a new texture that the memory is not there for; null.
inline TexturePtr noRoomForTexture(int w, int h) {
  Log::current().warning("Not enough memory for a texture of " + std::to_string(w) + "x" + std::to_string(h));
  return nullptr;
}

// A new `w` × `h` texture whose pixels `fill` appends, row by row from the bottom, to the reserved vector
// it is given; null with a warning when the sizes are below 1 × 1 or the memory is not there, as
// makeTexture.
template <class Fill>
TexturePtr buildTexture(int w, int h, Fill fill) {
  if (w < 1 || h < 1) return TextureImage::create(w, h);  // refused with the engine's own warning
  try {
    std::vector<Rgba8> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    fill(pixels);
    auto result = std::make_shared<TextureImage>(w, h, std::move(pixels));
    result->apply();
    return result;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return noRoomForTexture(w, h);
}

// A new `w` × `h` texture whose pixels `write(first)` writes, every one of them, row by row from the bottom,
// straight into the texture's own memory (64-byte aligned, so that whole cache lines can be streamed
// into it): nothing is filled first and nothing copied after. Null with a warning, as buildTexture.
template <class Write>
TexturePtr writtenTexture(int w, int h, const Write& write) {
  if (w < 1 || h < 1) return TextureImage::create(w, h);  // refused with the engine's own warning
  constexpr std::align_val_t kLine{64};
  TexturePtr result;
  try {
    auto* first = static_cast<Rgba8*>(
        ::operator new(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * sizeof(Rgba8), kLine));
    std::shared_ptr<Rgba8> pixels(first, [](Rgba8* p) { ::operator delete(p, kLine); });
    write(first);
    result = std::make_shared<TextureImage>(w, h, std::move(pixels));
  } catch (const std::bad_alloc&) {
    return noRoomForTexture(w, h);
  }
  result->apply();
  return result;
}

}  // namespace tess::detail
