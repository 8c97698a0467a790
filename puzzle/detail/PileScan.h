#pragma once

#include "core/Mat4.h"
#include "platform/SceneNode.h"
#include "puzzle/PuzzlePieceGroup.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tess::detail {

// The loose objects (pieces and groups) other than a dropped one, each with its nearest piece depth, in
// the order the list of moved pieces first names them, and the dropped object's own nearest depth. A large
// table has thousands of them: an object's entry is found by piece index or, for a group, in a map, never
// by a search of the entries so far.
class PileScan {
 public:
  PileScan(SceneNode& root, SceneNode& dropped, std::size_t pieceCount, std::size_t listed)
      : root_(&root),
        dropped_(&dropped),
        rootIsGroup_(root.getComponent<PuzzlePieceGroup>() != nullptr),
        rootToWorld_(root.localToWorldMatrix()),
        ownNearest_(dropped.position().z),
        pieceEntry_(pieceCount, -1) {
    others_.reserve(listed);
  }

  /// Piece `id`, whose object is `n`.
  void add(std::int32_t id, SceneNode& n) {
    // A piece lying straight on the puzzle is its own object, and its world depth is the root's matrix
    // applied to its place (what `position` works out, without asking the piece's parent again).
    const bool onTable = n.parent() == root_ && !rootIsGroup_;
    SceneNode* top = onTable ? &n : PuzzlePieceGroup::GetGroupObjectIfPossible(&n);
    const float z = onTable ? rootToWorld_.transformPoint(n.localPosition()).z : n.position().z;
    if (top == dropped_) {
      ownNearest_ = ownSeen_ ? std::min(ownNearest_, z) : z;
      ownSeen_ = true;
      return;
    }
    std::size_t entry = others_.size();
    if (top == &n) {
      std::int32_t& e = pieceEntry_[static_cast<std::size_t>(id)];
      if (e >= 0)
        entry = static_cast<std::size_t>(e);
      else
        e = static_cast<std::int32_t>(entry);
    } else {
      entry = groupEntry_.try_emplace(top, entry).first->second;
    }
    if (entry == others_.size())
      others_.emplace_back(top, z);
    else
      others_[entry].second = std::min(others_[entry].second, z);
  }

  /// Puts the dropped object one layer in front of the nearest other one.
  void layOnTop(float dragOffsetZ) {
    constexpr float kLayer = 0.001f;  // the depth between two pieces lying on each other, as scattered
    auto shift = [](SceneNode& n, float dz) {
      Vec3 p = n.position();
      p.z += dz;
      n.setPosition(p);
    };
    float front = 0;
    for (const auto& e : others_) front = std::min(front, e.second);
    float target = front - kLayer;
    // The pile must stay behind a piece being held; when it has crept that far, it is laid out afresh,
    // each object one layer in front of the one it lay on. A pile too tall for that (about a thousand
    // loose objects) is laid out in thinner layers that fill half the room, so that the drops after it
    // have room to creep again instead of laying out the whole table each time.
    if (target < -0.5f * dragOffsetZ) {
      std::stable_sort(others_.begin(), others_.end(),
                       [](const auto& a, const auto& b) { return a.second > b.second; });
      const float layer = std::min(kLayer, 0.25f * dragOffsetZ / static_cast<float>(others_.size() + 1));
      for (std::size_t k = 0; k < others_.size(); ++k)
        shift(*others_[k].first, -layer * static_cast<float>(k + 1) - others_[k].second);
      target = -layer * static_cast<float>(others_.size() + 1);
    }
    shift(*dropped_, target - ownNearest_);
  }

 private:
  SceneNode* root_;
  SceneNode* dropped_;
  bool rootIsGroup_;
  Mat4 rootToWorld_;
  float ownNearest_;
  bool ownSeen_ = false;
  std::vector<std::pair<SceneNode*, float>> others_;
  std::vector<std::int32_t> pieceEntry_;
  std::unordered_map<const SceneNode*, std::size_t> groupEntry_;
};

}  // namespace tess::detail
