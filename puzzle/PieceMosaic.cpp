#include "puzzle/PieceMosaic.h"

#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "puzzle/PuzzlePiece.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

// Null unless the piece is drawn by a sprite with a texture. compose uses the result unchecked, so
// its grid must come from Measure on these same pieces, with their sprites still in place.
const SpriteRenderer* spriteOf(const PuzzlePiece& piece) {
  const auto* r = dynamic_cast<const SpriteRenderer*>(piece.renderer.get());
  return r && r->sprite && r->sprite->texture ? r : nullptr;
}

}  // namespace

PieceMosaic::Grid PieceMosaic::Measure(const SceneNode& _root, const std::vector<PuzzlePiece>& _pieces) {
  Grid g;
  if (_pieces.empty()) return g;
  // Each piece's lower-left texel in texels of the root's space; the pieces share a grid when these
  // differ by whole texels.
  std::vector<Vec2> corners;
  corners.reserve(_pieces.size());
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    const PuzzlePiece& piece = _pieces[i];
    const SpriteRenderer* r = spriteOf(piece);
    const SceneNode* n = piece.transform.get();
    // Home positions are compared in the root's space, so a piece under another parent rules out
    // the grid.
    if (!r || !n || n->parent() != &_root) return {};
    const Sprite& s = *r->sprite;
    const TextureImage& t = *s.texture;
    // The sprite has to cover its whole texture, because compose reads from the texture's first
    // texel with the texture's width as the row length.
    if (s.rect.x != 0 || s.rect.y != 0 || s.rect.width != static_cast<float>(t.width()) ||
        s.rect.height != static_cast<float>(t.height()) || s.pixelsPerUnit <= 0)
      return {};
    if (i == 0) {
      g.pixelsPerUnit = s.pixelsPerUnit;
      g.z = piece.startPosition.z;
    }
    if (s.pixelsPerUnit != g.pixelsPerUnit || piece.startRotation != Quat::identity() ||
        n->localScale() != Vec3{1, 1, 1} || std::fabs(piece.startPosition.z - g.z) > 1e-4f)
      return {};
    const Vec3 lo = piece.startPosition + s.localMin();
    corners.push_back({lo.x * g.pixelsPerUnit, lo.y * g.pixelsPerUnit});
  }
  g.places.resize(_pieces.size());
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    const Vec2 d = corners[i] - corners[0];
    const float rx = std::round(d.x), ry = std::round(d.y);
    // Offsets count from piece 0, which sits at (0, 0), so others can be negative. An offset of
    // 120.01 texels becomes 120, while 120.3 means that the texels do not line up and there is no
    // grid.
    if (std::fabs(d.x - rx) > 0.02f || std::fabs(d.y - ry) > 0.02f) return {};
    const TextureImage& t = *spriteOf(_pieces[i])->sprite->texture;
    g.places[i] = {static_cast<int>(rx), static_cast<int>(ry), t.width(), t.height()};
  }
  g.corner = {corners[0].x / g.pixelsPerUnit, corners[0].y / g.pixelsPerUnit};
  return g;
}

bool PieceMosaic::compose(const Grid& _grid, const std::vector<PuzzlePiece>& _pieces,
                          const std::vector<char>& _before) {
  struct Span {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    void add(const Grid::Place& p) {
      x0 = any ? std::min(x0, p.x) : p.x;
      y0 = any ? std::min(y0, p.y) : p.y;
      x1 = any ? std::max(x1, p.x + p.width) : p.x + p.width;
      y1 = any ? std::max(y1, p.y + p.height) : p.y + p.height;
      any = true;
    }
  };
  Span all, changed;
  bool anyShown = false;
  const bool known = _before.size() == shown.size();
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    anyShown = anyShown || shown[i];
    if (shown[i] || spanEveryPiece) all.add(_grid.places[i]);
    if (known && shown[i] != _before[i]) changed.add(_grid.places[i]);
  }
  const int w = all.x1 - all.x0, h = all.y1 - all.y0;
  // With no piece shown there is nothing to draw, and no picture to hold (as large as the whole puzzle
  // for the placed pieces).
  if (!anyShown || !all.any || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    picture.reset();
    return false;
  }
  // The same outline as before: only the changed pieces' part is composed again.
  const bool whole = !picture || !known || !changed.any || all.x0 != left || all.y0 != bottom ||
                     picture->width() != w || picture->height() != h;
  if (whole && (!picture || picture->width() != w || picture->height() != h)) {
    picture = TextureImage::create(w, h);
    if (!picture) return false;
  }
  left = all.x0;
  bottom = all.y0;
  const Span region = whole ? all : changed;
  const int rw = region.x1 - region.x0;

  // Colours from every piece reaching into the picture, the most covering one where they overlap (they
  // carry the same picture there): the texels no shown piece covers keep a picture colour, so that
  // filtering at the outline blends with no dark fringe. Coverage from the shown pieces only: the
  // neighbours' shares of a shared texel add up to the whole of it. A band of rows at a time, so that
  // the working sums stay small beside a picture as large as a photo.
  constexpr int kBandTexels = 1 << 16;
  const int bandRows = std::max(1, kBandTexels / rw);
  std::vector<std::uint8_t> best;
  std::vector<char> coloured;
  std::vector<std::uint16_t> sum;
  Rgba8* dst = picture->data();
  for (int b0 = region.y0; b0 < region.y1; b0 += bandRows) {
    const int b1 = std::min(region.y1, b0 + bandRows);
    const std::size_t count = static_cast<std::size_t>(rw) * static_cast<std::size_t>(b1 - b0);
    best.assign(whole ? count : 0, 0);
    coloured.assign(whole ? count : 0, 0);
    sum.assign(count, 0);
    for (std::size_t i = 0; i < _pieces.size(); ++i) {
      if (!whole && !shown[i]) continue;
      const Grid::Place& p = _grid.places[i];
      const int cx0 = std::max(p.x, region.x0), cy0 = std::max(p.y, b0);
      const int cx1 = std::min(p.x + p.width, region.x1), cy1 = std::min(p.y + p.height, b1);
      if (cx0 >= cx1 || cy0 >= cy1) continue;
      const Rgba8* src = spriteOf(_pieces[i])->sprite->texture->data();
      for (int y = cy0; y < cy1; ++y)
        for (int x = cx0; x < cx1; ++x) {
          const Rgba8 s = src[static_cast<std::size_t>(y - p.y) * static_cast<std::size_t>(p.width) +
                              static_cast<std::size_t>(x - p.x)];
          const std::size_t k =
              static_cast<std::size_t>(y - b0) * static_cast<std::size_t>(rw) + static_cast<std::size_t>(x - region.x0);
          if (shown[i]) sum[k] = static_cast<std::uint16_t>(sum[k] + s.a);
          if (whole && (!coloured[k] || s.a > best[k])) {
            dst[static_cast<std::size_t>(y - bottom) * static_cast<std::size_t>(w) +
                static_cast<std::size_t>(x - left)] = {s.r, s.g, s.b, 0};
            best[k] = s.a;
            coloured[k] = 1;
          }
        }
    }
    for (int y = b0; y < b1; ++y)
      for (int x = 0; x < rw; ++x)
        dst[static_cast<std::size_t>(y - bottom) * static_cast<std::size_t>(w) +
            static_cast<std::size_t>(region.x0 - left + x)]
            .a = static_cast<std::uint8_t>(
            std::min<int>(255, sum[static_cast<std::size_t>(y - b0) * static_cast<std::size_t>(rw) + x]));
  }
  const int rh = region.y1 - region.y0;
  // A drop home changes one piece's part: the device takes only that part again.
  if (whole)
    picture->apply();
  else
    picture->apply(region.x0 - left, region.y0 - bottom, rw, rh);
  return true;
}

void PieceMosaic::Show(const Grid& _grid, const std::vector<PuzzlePiece>& _pieces, const std::vector<char>& _shown,
                       const MaterialPtr& _material, const SceneNode& _anchor, Vec3 _anchorHome,
                       const std::string& _name) {
  if (!_grid.valid() || _shown.size() != _pieces.size() || _grid.places.size() != _pieces.size()) {
    Hide();
    return;
  }
  if (!node) {
    SceneNode& made = _anchor.scene().createNode(_name);
    SpriteRenderer& r = made.addComponent<SpriteRenderer>();
    node = &made;
    renderer = &r;
    shown.clear();
  }
  if (_shown != shown) {
    std::vector<char> before = std::move(shown);
    shown = _shown;
    drawable = compose(_grid, _pieces, drawable ? before : std::vector<char>{});
    if (drawable) {
      renderer->sprite = Sprite::create(picture, Vec2{0, 0}, _grid.pixelsPerUnit);
    } else {
      // Nothing holds on to a picture that is no longer drawn.
      renderer->sprite = nullptr;
      if (SpriteRenderer* s = shadowRenderer.get()) s->sprite = nullptr;
    }
  }
  if (!drawable) {
    Hide();
    return;
  }
  if (renderer->sharedMaterial() != _material) renderer->setSharedMaterial(_material);
  // The anchor stands for the pieces' home frame: a point of that frame, taken relative to the
  // anchor's home, lies where the anchor's own space puts it now.
  const Vec3 lowerLeft{_grid.corner.x + static_cast<float>(left) / _grid.pixelsPerUnit,
                       _grid.corner.y + static_cast<float>(bottom) / _grid.pixelsPerUnit, _grid.z};
  fromAnchor = lowerLeft - _anchorHome;
  SceneNode& n = *node;
  n.setPosition(_anchor.transformPoint(fromAnchor));
  n.setRotation(_anchor.rotation());
  n.setLocalScale(_anchor.lossyScale());
  if (!n.activeSelf()) n.setActive(true);
}

void PieceMosaic::ShowShadow(const SceneNode* _shadowAnchor, Rgba _tint, int _sortingOrder) {
  if (!_shadowAnchor || !IsShown()) {
    if (SceneNode* s = shadow.get(); s && s->activeSelf()) s->setActive(false);
    return;
  }
  if (!shadow) {
    SceneNode& made = node->scene().createNode(node->name() + " Shadow");
    shadowRenderer = &made.addComponent<SpriteRenderer>();
    shadow = &made;
  }
  // Taken anew on each call, because a changed set gives the main renderer another sprite.
  shadowRenderer->sprite = renderer->sprite;
  shadowRenderer->color = _tint;
  shadowRenderer->sortingOrder = _sortingOrder;
  SceneNode& s = *shadow;
  s.setPosition(_shadowAnchor->transformPoint(fromAnchor));
  s.setRotation(_shadowAnchor->rotation());
  s.setLocalScale(_shadowAnchor->lossyScale());
  if (!s.activeSelf()) s.setActive(true);
}

bool PieceMosaic::IsShadowShown() const {
  const SceneNode* s = shadow.get();
  return s && s->activeSelf() && IsShown();
}

// The nodes, the texture and the set stay, so a later Show with the same flags only places the
// node and switches it on.
void PieceMosaic::Hide() {
  if (SceneNode* n = node.get(); n && n->activeSelf()) n->setActive(false);
  if (SceneNode* s = shadow.get(); s && s->activeSelf()) s->setActive(false);
}

// Forgetting the set and the texture as well makes the next Show build new nodes and compose from
// scratch; spanEveryPiece is kept.
void PieceMosaic::Clear() {
  if (SceneNode* n = node.get()) n->destroy();
  if (SceneNode* s = shadow.get()) s->destroy();
  shadow.reset();
  shadowRenderer.reset();
  node.reset();
  renderer.reset();
  shown.clear();
  picture.reset();
  drawable = false;
}

bool PieceMosaic::IsShown() const {
  const SceneNode* n = node.get();
  return n && n->activeSelf() && drawable;
}

const SpriteRenderer* PieceMosaic::GetRenderer() const { return IsShown() ? renderer.get() : nullptr; }
SpriteRenderer* PieceMosaic::GetRenderer() { return IsShown() ? renderer.get() : nullptr; }

}  // namespace tess
