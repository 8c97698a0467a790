#include "generation/PieceCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tess {
namespace {

// The grid of a count follows the picture's shape: cells near square, about the count asked for, each side
// within its limits.
TEST(PieceCount, TheGridFollowsThePicturesShapeWithCellsNearSquare) {
  struct Case {
    int pieces, width, height, largestSide;
    int cols, rows;  ///< the grid expected; cols 0 accepts `altCols`
    int altCols;     ///< a second grid as good, or 0
  };
  const Case cases[] = {
      {1000, 4000, 3000, 150, 37, 27, 36},  // the 4:3 photo of a thousand pieces
      {12, 1024, 768, 150, 4, 3, 0},        {24, 1024, 1024, 150, 5, 5, 6},
      {100, 1024, 1024, 150, 10, 10, 0},    {100, 768, 1024, 150, 9, 12, 0},  // upright: more rows than columns
      {500, 1920, 1080, 150, 30, 17, 0},    {10000, 4096, 4096, 150, 100, 100, 0},
      {10000, 4000, 3000, 150, 115, 87, 0}, {10000, 4096, 4096, 35, 35, 35, 0},  // the levels' limit holds the sides
      {10000, 3000, 500, 150, 150, 37, 0},  // a long panorama: the long side at its limit, cells longer
      {12, 5000, 500, 150, 6, 2, 0},        // never a side below 2
      {0, 800, 600, 150, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pieces) + " of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                 " within " + std::to_string(c.largestSide));
    const PieceCount g = PieceCount::GridFor(c.pieces, c.width, c.height, c.largestSide);
    if (c.altCols != 0 && g.cols == c.altCols) {
      EXPECT_NEAR(g.rows, c.rows, 1);
    } else {
      EXPECT_EQ(g.cols, c.cols);
      EXPECT_EQ(g.rows, c.rows);
    }
    EXPECT_GE(g.cols, 2);
    EXPECT_GE(g.rows, 2);
    EXPECT_LE(g.cols, c.largestSide);
    EXPECT_LE(g.rows, c.largestSide);
  }
}

TEST(PieceCount, StepsGoThroughTheChoicesAndTheTextSeparatesThousands) {
  struct Case {
    int from, by, to;
  };
  for (const Case& c : {Case{12, 1, 24}, Case{24, -1, 12}, Case{12, -1, 12}, Case{10000, 1, 10000}, Case{999, 1, 1000},
                        Case{999, -1, 500}, Case{1000, 1, 2000}, Case{6, 1, 12}, Case{20000, -1, 10000}}) {
    EXPECT_EQ(PieceCount::Step(c.from, c.by), c.to) << c.from << " by " << c.by;
  }
  EXPECT_EQ(PieceCount::Text(12), "12");
  EXPECT_EQ(PieceCount::Text(999), "999");
  EXPECT_EQ(PieceCount::Text(1000), "1,000");
  EXPECT_EQ(PieceCount::Text(10000), "10,000");
  EXPECT_EQ(PieceCount::Text(1234567), "1,234,567");
}

}  // namespace
}  // namespace tess
