#pragma once

#include "core/Rgba.h"

#include <cstddef>
#include <memory>

namespace tess {

/// Large stretches of memory for a cut: one for the pixels of all its pieces, one for its masks. Memory a
/// process has never touched costs a page fault per page on its first write, which made a fresh game's
/// first cut several times slower than the cuts after it; one block, mapped where the system allows in
/// large pages, takes a few dozen faults instead of tens of thousands. The last two blocks let go are
/// kept for the next cut, so that cutting again costs no faults at all.
class PieceMemory {
 public:
  /// At least `_bytes` bytes, not cleared, aligned to 64 bytes; null when memory runs out. The block goes
  /// back (or is kept for the next cut) when the last pointer sharing it goes. Safe to call and to release
  /// from any thread.
  static std::shared_ptr<void> obtain(std::size_t _bytes);
  /// The same, for `_pixels` pixels.
  static std::shared_ptr<Rgba8> obtainPixels(std::size_t _pixels);
  /// Whether blocks are mapped from the system, so that bytes never written cost nothing.
  static bool mapped();
  /// Bytes of the blocks given out and not yet let go (the kept ones not counted).
  static std::size_t bytesInUse();
  /// Bytes of the blocks kept for the next cut; 0 when none is kept.
  static std::size_t spareBytes();
  /// Gives the kept blocks back to the system.
  static void releaseSpare();
};

}  // namespace tess
