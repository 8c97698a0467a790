/*
 * Checks how blocks of memory are handed out, taken back and kept for reuse. The block size in
 * use, the spare blocks and the way of mapping are shared by the whole process, so each test drops
 * the spares first and leaves none behind. A block is held through a shared pointer, and resetting
 * the last one moves it from the bytes in use to the spares.
 */
#include "generation/PieceMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace tess {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(PieceMemory, TheLastTwoBlocksLetGoServeTheNextCuts) {
  PieceMemory::releaseSpare();
  // Other holders may already have blocks, so the counts below are compared with this starting
  // value, not with zero.
  const std::size_t inUse = PieceMemory::bytesInUse();
  std::shared_ptr<void> pixels = PieceMemory::obtain(12 * kMiB);
  std::shared_ptr<void> masks = PieceMemory::obtain(3 * kMiB);
  ASSERT_TRUE(pixels && masks);
  EXPECT_GE(PieceMemory::bytesInUse(), inUse + 15 * kMiB);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels.get()) % 64, 0u);
  // Every byte is usable.
  std::memset(pixels.get(), 7, 12 * kMiB);
  std::memset(masks.get(), 9, 3 * kMiB);
  void* const pixelsAt = pixels.get();
  void* const masksAt = masks.get();
  EXPECT_EQ(PieceMemory::spareBytes(), 0u);

  pixels.reset();
  masks.reset();
  EXPECT_EQ(PieceMemory::bytesInUse(), inUse);
  EXPECT_GE(PieceMemory::spareBytes(), 15 * kMiB);
  // Each request takes the smallest kept block that holds it.
  std::shared_ptr<void> small = PieceMemory::obtain(2 * kMiB);
  std::shared_ptr<void> large = PieceMemory::obtain(10 * kMiB);
  EXPECT_EQ(small.get(), masksAt);
  EXPECT_EQ(large.get(), pixelsAt);
  EXPECT_EQ(PieceMemory::spareBytes(), 0u);

  // Nothing kept is large enough: a new block; of three let go, the two largest are kept.
  std::shared_ptr<void> huge = PieceMemory::obtain(20 * kMiB);
  ASSERT_TRUE(huge);
  EXPECT_NE(huge.get(), pixelsAt);
  small.reset();
  large.reset();
  huge.reset();
  // The 12 and 20 MiB blocks make 32 MiB; keeping the 3 MiB block in place of the 12 would give
  // only 23.
  EXPECT_GE(PieceMemory::spareBytes(), 30 * kMiB);
  EXPECT_LT(PieceMemory::spareBytes(), 30 * kMiB + 10 * kMiB);
  PieceMemory::releaseSpare();
  EXPECT_EQ(PieceMemory::spareBytes(), 0u);
}

TEST(PieceMemory, EveryWayOfMappingGivesAWholeAlignedBlock) {
  const PieceMemory::Pages was = PieceMemory::pages();
  for (const PieceMemory::Pages way :
       {PieceMemory::Pages::Ordinary, PieceMemory::Pages::OrdinaryPopulated, PieceMemory::Pages::OrdinaryPrefaulted,
        PieceMemory::Pages::Large, PieceMemory::Pages::LargePrefaulted}) {
    SCOPED_TRACE(PieceMemory::nameOf(way));
    // A spare from the previous round was mapped another way and could be handed out again, so it
    // must go before the switch.
    PieceMemory::releaseSpare();
    PieceMemory::setPages(way);
    // Larger than the size worth threads, and not a whole number of pages.
    const std::size_t bytes = 9 * kMiB + 123;
    std::shared_ptr<void> block = PieceMemory::obtain(bytes);
    ASSERT_TRUE(block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % 64, 0u);
    auto* b = static_cast<unsigned char*>(block.get());
    std::memset(b, 5, bytes);
    EXPECT_EQ(b[0] + b[bytes / 2] + b[bytes - 1], 15);
  }
  // The way of mapping outlives the test, so the earlier one is put back.
  PieceMemory::setPages(was);
  PieceMemory::releaseSpare();
}

}  // namespace
}  // namespace tess
