#pragma once

// Header-only on purpose: every test program links the objects of tests/common, and only the programs
// that include this header link the puzzle library.

#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureImage.h"
#include "puzzle/PuzzleController.h"

#include <string>

namespace tess::test {

/// Home world position of cell (x, y) of a puzzle made by makeGridPuzzle with its root at the origin.
inline Vec3 gridCellCenter(int x, int y, float cellSize = 1.0f) {
  return {(static_cast<float>(x) + 0.5f) * cellSize, -(static_cast<float>(y) + 0.5f) * cellSize, 0};
}

/// A puzzle of `cols` × `rows` square pieces of `cellSize` world units, for tests and benchmarks.
/// The root node `name` stands at the origin; its children "piece_<i>" are in row-major order from the
/// top-left cell, each with a sprite renderer (a small plain texture, pivot at its centre) at its home
/// gridCellCenter(x, y). The frame thus runs from (0, −rows · cellSize) to (cols · cellSize, 0).
/// The controller is attached with its defaults and is not prepared: set its fields, then Prepare().
inline PuzzleController& makeGridPuzzle(Scene& scene, int cols, int rows, float cellSize = 1.0f,
                                        std::string name = "TestPuzzle") {
  constexpr int kPixels = 4;
  auto texture = TextureImage::create(kPixels, kPixels);
  auto sprite = Sprite::create(texture, {0.5f, 0.5f}, static_cast<float>(kPixels) / cellSize);
  SceneNode& root = scene.createNode(std::move(name));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      SceneNode& piece = scene.createNode("piece_" + std::to_string(y * cols + x), &root);
      piece.setLocalPosition(gridCellCenter(x, y, cellSize));
      piece.addComponent<SpriteRenderer>().sprite = sprite;
    }
  }
  return root.addComponent<PuzzleController>();
}

}  // namespace tess::test
