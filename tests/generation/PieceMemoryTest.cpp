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
  EXPECT_GE(PieceMemory::spareBytes(), 30 * kMiB);
  EXPECT_LT(PieceMemory::spareBytes(), 30 * kMiB + 10 * kMiB);
  PieceMemory::releaseSpare();
  EXPECT_EQ(PieceMemory::spareBytes(), 0u);
}

}  // namespace
}  // namespace tess
