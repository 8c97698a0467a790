// What the browser tests read of a running game to aim their touches: the scene, the buttons on the
// screen and the puzzle's pieces with their homes, all in the page's CSS pixels (origin top-left), and
// a shared table's room, players and the pieces' places on the table itself.
// It only reads; every touch the tests make goes through the browser like a player's.
#include "gameplay/TogetherPlay.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "puzzle/PuzzleController.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  return b;
}

// A label for a button: its own text or its first child's.
std::string labelOf(tess::SceneNode& node) {
  if (auto* t = node.getComponent<tess::UIText>()) return t->text;
  for (std::size_t i = 0; i < node.childCount(); ++i)
    if (auto* t = node.child(i)->getComponent<tess::UIText>()) return t->text;
  return {};
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tess_probe() {
  static std::string out;
  tess::Engine* engine = tess::Engine::current();
  if (!engine) return "{}";
  const tess::Screen& screen = engine->screen();
  const float k = screen.uiScale > 0 ? screen.uiScale : 1.0f;
  const float H = static_cast<float>(screen.height);
  auto point = [&](float x, float y) { return "[" + num(x / k) + "," + num((H - y) / k) + "]"; };

  tess::Scene& scene = engine->scene();
  out = "{\"scene\":" + quoted(scene.path()) + ",\"buildIndex\":" + std::to_string(scene.buildIndex()) +
        ",\"width\":" + num(static_cast<float>(screen.width) / k) + ",\"height\":" + num(H / k) +
        ",\"uiScale\":" + num(k) + ",\"buttons\":[";
  bool first = true;
  scene.forEachNode([&](tess::SceneNode& n) {
    auto* b = n.getComponent<tess::UIButton>();
    auto* r = n.getComponent<tess::UIRect>();
    if (!b || !r || !b->isLive()) return;
    const tess::RectF rc = r->screenRect();
    out += std::string(first ? "" : ",") + "{\"name\":" + quoted(n.name()) + ",\"label\":" + quoted(labelOf(n)) +
           ",\"interactable\":" + (b->interactable ? "true" : "false") +
           ",\"center\":" + point(rc.x + rc.width / 2, rc.y + rc.height / 2) + "}";
    first = false;
  });
  // The texts on the screen (where a page element might cover one), with the size of their boxes.
  out += "],\"texts\":[";
  first = true;
  scene.forEachNode([&](tess::SceneNode& n) {
    auto* t = n.getComponent<tess::UIText>();
    auto* r = n.getComponent<tess::UIRect>();
    if (!t || !r || !t->isLive() || t->text.empty()) return;
    const tess::RectF rc = r->screenRect();
    out += std::string(first ? "" : ",") + "{\"name\":" + quoted(n.name()) + ",\"text\":" + ::quoted(t->text) +
           ",\"center\":" + point(rc.x + rc.width / 2, rc.y + rc.height / 2) + ",\"half\":[" + num(rc.width / 2 / k) +
           "," + num(rc.height / 2 / k) + "]}";
    first = false;
  });
  const tess::Input& input = engine->input();
  out += std::string("],\"input\":{\"touches\":") + std::to_string(input.touchCount()) +
         ",\"held\":" + (input.mouseHeld() ? "true" : "false") +
         ",\"overUI\":" + (input.isPointerOverUI() ? "true" : "false") +
         ",\"timeScale\":" + num(engine->time().timeScale()) + "}";
  // A shared table: the places on the table are the same on every device, whatever its screen.
  tess::TogetherPlay* together = scene.findComponent<tess::TogetherPlay>();
  if (together) {
    static const char* const phases[] = {"alone", "connecting", "in room", "lost"};
    out += ",\"together\":{\"phase\":" + ::quoted(phases[static_cast<int>(together->GetPhase())]) +
           ",\"room\":" + ::quoted(together->GetRoom()) + ",\"link\":" + ::quoted(together->GetLink()) +
           ",\"problem\":" + ::quoted(together->GetProblem()) + ",\"me\":" + std::to_string(together->GetPlayer()) +
           ",\"won\":" + (together->IsWon() ? "true" : "false") + ",\"players\":[";
    first = true;
    for (const tess::TogetherPlay::Player& p : together->GetPlayers()) {
      out += std::string(first ? "" : ",") + "{\"player\":" + std::to_string(p.player) +
             ",\"colour\":" + std::to_string(p.colour) + ",\"name\":" + ::quoted(p.name) +
             ",\"online\":" + (p.online ? "true" : "false") + ",\"holding\":" + std::to_string(p.holding) +
             ",\"placed\":" + std::to_string(p.placed) + "}";
      first = false;
    }
    out += "]}";
  }
  tess::Camera* camera = scene.mainCamera();
  out += ",\"camera\":" + num(camera ? camera->orthographicSize : 0.0f) + ",\"puzzles\":[";
  first = true;
  scene.forEachNode([&](tess::SceneNode& n) {
    auto* pc = n.getComponent<tess::PuzzleController>();
    if (!pc || !pc->isLive() || !camera) return;
    out += std::string(first ? "" : ",") + "{\"name\":" + quoted(n.name()) +
           ",\"prepared\":" + (pc->IsPrepared() ? "true" : "false") +
           ",\"moved\":" + std::to_string(pc->movedPieces.size()) +
           ",\"held\":" + std::to_string(pc->GetCurrentPiece() ? pc->GetPieceId(*pc->GetCurrentPiece()) : -1) +
           ",\"pieces\":[";
    first = false;
    // Marked once: a search of the list for every piece takes seconds with 10,000 pieces away.
    std::vector<char> moved(pc->pieces.size(), 0);
    for (const std::int32_t id : pc->movedPieces)
      if (id >= 0 && static_cast<std::size_t>(id) < moved.size()) moved[static_cast<std::size_t>(id)] = 1;
    for (std::size_t i = 0; i < pc->pieces.size(); ++i) {
      const tess::PuzzlePiece& p = pc->pieces[i];
      tess::SceneNode* t = p.transform.get();
      if (!t) continue;
      const bool placed = !moved[i];
      tess::SceneNode* parent = t->parent();
      // The piece's centre now and at home (its pivot plus the centre offset, which a turn also turns).
      const tess::Box3 box = p.worldBounds();
      const tess::Vec3 home = n.transformPoint(p.startPosition) + (box.center - t->position());
      const tess::Vec3 now = camera->worldToScreenPoint(box.center);
      const tess::Vec3 there = camera->worldToScreenPoint(home);
      // Half the size of its box on the screen, in points (where a finger would pick it).
      const tess::Vec3 corner = camera->worldToScreenPoint(box.center + box.extents);
      const std::string half =
          "[" + num(std::fabs(corner.x - now.x) / k) + "," + num(std::fabs(corner.y - now.y) / k) + "]";
      out += std::string(i ? "," : "") + "{\"i\":" + std::to_string(i) + ",\"placed\":" + (placed ? "true" : "false") +
             ",\"grouped\":" + (parent && parent != &n ? "true" : "false") + ",\"at\":" + point(now.x, now.y) +
             ",\"home\":" + point(there.x, there.y) + ",\"half\":" + half +
             ",\"turn\":" + num(t->rotation().eulerAngles().z) +
             (together ? ",\"table\":[" + num(box.center.x) + "," + num(box.center.y) + "]" : std::string()) + "}";
    }
    out += "]}";
  });
  out += "]}";
  return out.c_str();
}
