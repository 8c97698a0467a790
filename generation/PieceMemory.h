#pragma once

#include "core/Rgba.h"

#include <cstddef>
#include <memory>

namespace tess {

/// Large stretches of memory for a cut: one for the pixels of all its pieces, one for its masks. Memory a
/// process has never touched costs a page fault per page on its first write, so a fresh game's first cut
/// pays for every page its pieces fill; the last two blocks let go are kept for the next cut, so that
/// cutting again costs no faults at all.
class PieceMemory {
 public:
  /// How a fresh block gets its pages, where blocks are mapped from the system.
  enum class Pages {
    Ordinary,            ///< small pages, each faulted in as the cut first writes it
    OrdinaryPopulated,   ///< small pages, all given by the system in one call before the cut
    OrdinaryPrefaulted,  ///< small pages given before the cut on one processor; on several, left to the cut
    Large,               ///< advised into large pages, faulted in as the cut writes them
    LargePrefaulted,     ///< advised into large pages, touched on several threads before the cut
  };
  /// The way fresh blocks are mapped from now on. A fresh large page can cost milliseconds where the
  /// system has to make one (compacting memory, or a virtual machine asking its host), more than the
  /// small pages it replaces: the default is what a process cutting alone showed fastest.
  static void setPages(Pages _pages);
  static Pages pages();
  /// The name of a way of mapping, as benchmarks print it.
  static const char* nameOf(Pages _pages);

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
