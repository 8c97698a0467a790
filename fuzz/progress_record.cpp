// Saved progress: the placed record and the positions record of a puzzle, as a damaged or hostile prefs
// file may hold them, are loaded into a prepared puzzle. Whatever they say, the puzzle must stay sound
// (its lists name its pieces once each, every piece stands at a finite place, a piece off the lists is at
// home), must save only finite numbers, and what it saves must load back to the same progress.
//
// Input: one byte of switches (1: piece groups, 2: random rotation), then the placed record, a line
// feed, and the positions record.
#include "platform/PrefsStore.h"
#include "platform/SceneNode.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"
#include "tests/common/PuzzleTestKit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tess::PuzzleController;

constexpr const char* kKey = "FuzzLevel";

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "saved progress fault: %s\n", what.c_str());
  std::abort();
}

tess::HeadlessHost& host() {
  static tess::HeadlessHost* h = [] {
    auto* made = new tess::HeadlessHost();
    made->engine().registerScene("progress", [](tess::Scene& scene) { tess::test::makeGridPuzzle(scene, 4, 3); });
    return made;
  }();
  return *h;
}

PuzzleController& freshPuzzle(bool groups, bool rotation) {
  tess::HeadlessHost& h = host();
  if (!h.engine().loadSceneNow("progress")) fault("the puzzle scene does not load");
  auto* pc = h.scene().findComponent<PuzzleController>();
  if (!pc) fault("the puzzle scene has no puzzle");
  pc->enablePiecesGroups = groups;
  pc->randomizeRotation = rotation;
  pc->Prepare();
  return *pc;
}

bool finite(tess::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void checkSound(const PuzzleController& pc) {
  std::vector<char> listed(pc.pieces.size(), 0);
  for (const std::int32_t id : pc.movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= pc.pieces.size()) fault("a moved piece out of range");
    if (listed[id]) fault("a piece listed twice as moved");
    listed[id] = 1;
  }
  for (const std::int32_t id : pc.GetUngroupedPieces())
    if (id < 0 || static_cast<std::size_t>(id) >= pc.pieces.size() || !listed[id])
      fault("an ungrouped piece that is not a moved piece");
  for (std::size_t i = 0; i < pc.pieces.size(); ++i) {
    const tess::SceneNode* n = pc.pieces[i].transform.get();
    if (!n) fault("a piece lost its object");
    const tess::Quat q = n->rotation();
    if (!finite(n->position()) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
      fault("piece " + std::to_string(i) + " stands at a place that is not a number");
    if (!listed[i] && (n->parent() != &pc.node() || !(n->localPosition() == pc.pieces[i].startPosition)))
      fault("piece " + std::to_string(i) + " counts as placed but is not at home");
  }
}

struct Saved {
  std::string placed, positions;
};

Saved loadRunSave(bool groups, bool rotation, const Saved& in) {
  host().log().clear();  // damaged items are logged; over millions of inputs the log would fill memory
  PuzzleController& pc = freshPuzzle(groups, rotation);
  tess::PrefsStore& prefs = host().engine().prefs();
  prefs.deleteAll();
  prefs.setString(kKey, in.placed);
  prefs.setString(std::string(kKey) + "_Positions", in.positions);
  pc.LoadProgress(kKey);
  host().step(3);  // the delayed group clamp runs 0.01 s after loading
  checkSound(pc);
  pc.SaveProgress(kKey);
  Saved out{prefs.getString(kKey), prefs.getString(std::string(kKey) + "_Positions")};
  for (const char* bad : {"NAN", "nan", "INF", "inf"})
    if (out.positions.find(bad) != std::string::npos) fault("a saved position is not a number: " + out.positions);
  return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Positions saved twice agree to the precision of the record's seven digits; turns agree modulo 360.
// With groups, loading joins pieces that overlap and a join may pull a piece into line, so there only
// the pieces must agree.
void checkSamePositions(const std::string& a, const std::string& b, bool groups) {
  const auto ia = split(a, '|'), ib = split(b, '|');
  if (ia.size() != ib.size()) fault("the positions record changed its length: '" + a + "' then '" + b + "'");
  for (std::size_t k = 0; k < ia.size(); ++k) {
    const auto fa = split(ia[k], '/'), fb = split(ib[k], '/');
    if (fa.size() != fb.size() || (!fa.empty() && fa[0] != fb[0])) fault("a saved position changed its piece");
    if (groups) continue;
    for (std::size_t j = 1; j < fa.size(); ++j) {
      float x = 0, y = 0;
      if (!PuzzleController::ParseFloat(fa[j], x) || !PuzzleController::ParseFloat(fb[j], y))
        fault("a saved position does not read back");
      float d = std::fabs(x - y);
      if (j == 4) d = std::min(d, std::fabs(360 - d));
      if (d > 1e-3f + 1e-5f * std::max(std::fabs(x), std::fabs(y)))
        fault("a saved position moved: '" + a + "' then '" + b + "'");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool groups = data[0] & 1, rotation = data[0] & 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t lf = rest.find('\n');
  const Saved input{std::string(rest.substr(0, lf)),
                    lf == std::string_view::npos ? std::string() : std::string(rest.substr(lf + 1))};
  const Saved first = loadRunSave(groups, rotation, input);
  const Saved second = loadRunSave(groups, rotation, first);
  if (first.placed != second.placed)
    fault("the placed pieces changed: '" + first.placed + "' then '" + second.placed + "'");
  checkSamePositions(first.positions, second.positions, groups);
  return 0;
}
