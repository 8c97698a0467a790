#include "generation/PieceMemory.h"

#include "generation/ThreadShares.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older systems refuse it and the cut faults the pages in
#endif

#include <thread>
#define TESS_PIECE_MEMORY_MAPPED 1
#endif

namespace tess {

namespace {

struct Region {
  void* base = nullptr;
  std::size_t bytes = 0;
};

// Measured on processes that each cut alone after an idle spell: small pages given in one call before the
// cut were the fastest on one core, and left to the cut's threads to fault in as they write were the
// fastest on several (about half the time of giving them first); large pages cost several times more.
std::atomic<PieceMemory::Pages> gPages{PieceMemory::Pages::OrdinaryPrefaulted};

#ifdef TESS_PIECE_MEMORY_MAPPED
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

/// Touches every page of a fresh block on several threads at once. The system clears each page at its
/// first write; the cut's threads all begin at the start of the block and would wait for each page in
/// turn, while this clears them side by side. Small blocks are not worth the threads.
void faultIn(unsigned char* start, std::size_t size) {
  constexpr std::size_t kWorthThreads = std::size_t{8} << 20;
  const std::size_t threads = size < kWorthThreads ? 1 : std::min<std::size_t>(8, ThreadShares::processors());
  if (threads <= 1) return;  // the cut touches the pages as it writes them
  // Thread t takes the large pages t, t + n, …, writing to each small page in them: one fault each where
  // the system gives large pages, one per small page where it does not.
  const auto touch = [start, size](std::size_t first, std::size_t step) {
    for (std::size_t page = first * kLargePage; page < size; page += step * kLargePage)
      for (std::size_t at = page; at < page + kLargePage && at < size; at += kSmallPage)
        *reinterpret_cast<volatile unsigned char*>(start + at) = 0;
  };
  ThreadShares::run(threads, touch);
}

/// Has the system give every small page of a fresh block before the cut, in one call, where the game may
/// run on one processor only. Where there are several, the cut's threads fault the pages in side by side
/// as they write their pieces, which beat giving them first, even a share on each thread. A system that
/// cannot populate on request leaves the pages to be faulted in by the cut.
void populateShares(unsigned char* start, std::size_t size) {
  if (ThreadShares::processors() > 1) return;
  madvise(start, size, MADV_POPULATE_WRITE);
}

Region take(std::size_t bytes) {
  const PieceMemory::Pages way = gPages.load();
  const bool large = way == PieceMemory::Pages::Large || way == PieceMemory::Pages::LargePrefaulted;
  const int populate = way == PieceMemory::Pages::OrdinaryPopulated ? MAP_POPULATE : 0;
  const std::size_t size = roundUp(bytes, large ? kLargePage : kSmallPage);
  // One large page more than needed, so that the block can begin on a large-page boundary; the rest is
  // given back at once.
  const std::size_t extra = large ? kLargePage : 0;
  void* mapped = mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
  if (mapped == MAP_FAILED) return {};
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = large ? roundUp(at, kLargePage) : at;
  const std::size_t head = start - at;
  if (head > 0) munmap(mapped, head);
  if (extra - head > 0) munmap(reinterpret_cast<void*>(start + size), extra - head);
  // Only advice: without large pages the block works the same, with small ones.
  if (large) madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  if (way == PieceMemory::Pages::LargePrefaulted) faultIn(reinterpret_cast<unsigned char*>(start), size);
  if (way == PieceMemory::Pages::OrdinaryPrefaulted) populateShares(reinterpret_cast<unsigned char*>(start), size);
  return {reinterpret_cast<void*>(start), size};
}

void giveBack(Region r) {
  if (r.base) munmap(r.base, r.bytes);
}
#else
constexpr std::size_t kAlignment = 64;

Region take(std::size_t bytes) {
  void* p = ::operator new (bytes, std::align_val_t{kAlignment}, std::nothrow);
  return p ? Region{p, bytes} : Region{};
}

void giveBack(Region r) {
  if (r.base) ::operator delete (r.base, std::align_val_t{kAlignment});
}
#endif

std::atomic<std::size_t> gInUse{0};

struct Spare {
  std::mutex lock;
  std::array<Region, 2> kept;  ///< a cut's two blocks: its pieces' pixels and its masks
};

// Never destroyed: pieces may outlive every static object of the program.
Spare& spare() {
  static Spare* s = new Spare;
  return *s;
}

void release(Region r) {
  gInUse -= r.bytes;
  Spare& s = spare();
  Region dropped = r;
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    Region& smaller = s.kept[0].bytes <= s.kept[1].bytes ? s.kept[0] : s.kept[1];
    if (r.bytes >= smaller.bytes) dropped = std::exchange(smaller, r);
  }
  giveBack(dropped);
}

}  // namespace

std::shared_ptr<void> PieceMemory::obtain(std::size_t _bytes) {
  const std::size_t bytes = _bytes > 0 ? _bytes : 1;
  Region r;
  {
    Spare& s = spare();
    const std::lock_guard<std::mutex> guard(s.lock);
    Region* best = nullptr;
    for (Region& k : s.kept)
      if (k.bytes >= bytes && (!best || k.bytes < best->bytes)) best = &k;
    if (best) r = std::exchange(*best, Region{});
  }
  if (!r.base) r = take(bytes);
  if (!r.base) return nullptr;
  try {
    std::shared_ptr<void> block(r.base, [r](void*) { release(r); });
    gInUse += r.bytes;
    return block;
  } catch (const std::bad_alloc&) {
    giveBack(r);
    return nullptr;
  }
}

std::shared_ptr<Rgba8> PieceMemory::obtainPixels(std::size_t _pixels) {
  return std::static_pointer_cast<Rgba8>(obtain(_pixels * sizeof(Rgba8)));
}

void PieceMemory::setPages(Pages _pages) { gPages = _pages; }

PieceMemory::Pages PieceMemory::pages() { return gPages.load(); }

const char* PieceMemory::nameOf(Pages _pages) {
  switch (_pages) {
    case Pages::Ordinary:
      return "ordinary";
    case Pages::OrdinaryPopulated:
      return "ordinary_populated";
    case Pages::OrdinaryPrefaulted:
      return "ordinary_prefaulted";
    case Pages::Large:
      return "large";
    case Pages::LargePrefaulted:
      return "large_prefaulted";
  }
  return "?";
}

bool PieceMemory::mapped() {
#ifdef TESS_PIECE_MEMORY_MAPPED
  return true;
#else
  return false;
#endif
}

std::size_t PieceMemory::bytesInUse() { return gInUse.load(); }

std::size_t PieceMemory::spareBytes() {
  Spare& s = spare();
  const std::lock_guard<std::mutex> guard(s.lock);
  return s.kept[0].bytes + s.kept[1].bytes;
}

void PieceMemory::releaseSpare() {
  Spare& s = spare();
  std::array<Region, 2> dropped;
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    dropped = std::exchange(s.kept, std::array<Region, 2>{});
  }
  for (const Region& r : dropped) giveBack(r);
}

}  // namespace tess
