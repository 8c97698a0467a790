#include "puzzle/PieceMosaic.h"

#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "puzzle/PuzzlePiece.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

const SpriteRenderer* spriteOf(const PuzzlePiece& piece) {
  const auto* r = dynamic_cast<const SpriteRenderer*>(piece.renderer.get());
  return r && r->sprite && r->sprite->texture ? r : nullptr;
}

}  // namespace

bool PieceMosaic::Layout(const SceneNode& _root, const std::vector<PuzzlePiece>& _pieces) {
  laidOut = false;
  places.clear();
  shown.clear();
  picture.reset();
  if (_pieces.empty()) return false;

  // Each piece's lower-left texel, in texels of the root's space; the pieces share a grid when these
  // differ by whole texels.
  std::vector<Vec2> corners;
  corners.reserve(_pieces.size());
  float z = 0;
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    const PuzzlePiece& piece = _pieces[i];
    const SpriteRenderer* r = spriteOf(piece);
    const SceneNode* n = piece.transform.get();
    if (!r || !n || n->parent() != &_root) return false;
    const Sprite& s = *r->sprite;
    const TextureImage& t = *s.texture;
    if (s.rect.x != 0 || s.rect.y != 0 || s.rect.width != static_cast<float>(t.width()) ||
        s.rect.height != static_cast<float>(t.height()) || s.pixelsPerUnit <= 0)
      return false;
    if (i == 0) {
      pixelsPerUnit = s.pixelsPerUnit;
      z = piece.startPosition.z;
    }
    if (s.pixelsPerUnit != pixelsPerUnit || piece.startRotation != Quat::identity() ||
        n->localScale() != Vec3{1, 1, 1} || std::fabs(piece.startPosition.z - z) > 1e-4f)
      return false;
    const Vec3 lo = piece.startPosition + s.localMin();
    corners.push_back({lo.x * pixelsPerUnit, lo.y * pixelsPerUnit});
  }
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  places.resize(_pieces.size());
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    const Vec2 d = corners[i] - corners[0];
    const float rx = std::round(d.x), ry = std::round(d.y);
    if (std::fabs(d.x - rx) > 0.02f || std::fabs(d.y - ry) > 0.02f) {
      places.clear();
      return false;
    }
    const TextureImage& t = *spriteOf(_pieces[i])->sprite->texture;
    const int x = static_cast<int>(rx), y = static_cast<int>(ry);
    places[i] = {x, y};
    minX = i == 0 ? x : std::min(minX, x);
    minY = i == 0 ? y : std::min(minY, y);
    maxX = i == 0 ? x + t.width() : std::max(maxX, x + t.width());
    maxY = i == 0 ? y + t.height() : std::max(maxY, y + t.height());
  }
  width = maxX - minX;
  height = maxY - minY;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    places.clear();
    return false;
  }
  for (Place& p : places) {
    p.x -= minX;
    p.y -= minY;
  }
  origin = {(corners[0].x + static_cast<float>(minX)) / pixelsPerUnit,
            (corners[0].y + static_cast<float>(minY)) / pixelsPerUnit, z};

  // The colours once: where pieces overlap they carry the same picture, and the texels no piece covers
  // keep a picture colour too, so that filtering at the mosaic's outline blends with no dark fringe.
  picture = TextureImage::create(width, height);
  if (!picture) {
    places.clear();
    return false;
  }
  picture->filterMode = FilterMode::Bilinear;
  picture->wrapMode = WrapMode::Clamp;
  std::vector<std::uint8_t> best(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::vector<char> coloured(best.size(), 0);
  Rgba8* dst = picture->data();
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    const TextureImage& t = *spriteOf(_pieces[i])->sprite->texture;
    const Rgba8* src = t.data();
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const Rgba8 s = src[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + x];
        const std::size_t k = static_cast<std::size_t>(places[i].y + y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(places[i].x + x);
        if (!coloured[k] || s.a > best[k]) {
          dst[k] = {s.r, s.g, s.b, 0};
          best[k] = s.a;
          coloured[k] = 1;
        }
      }
  }
  laidOut = true;
  return true;
}

void PieceMosaic::compose(const std::vector<PuzzlePiece>& _pieces) {
  Rgba8* dst = picture->data();
  for (std::size_t k = 0; k < picture->pixelCount(); ++k) dst[k].a = 0;
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    if (!shown[i]) continue;
    const TextureImage& t = *spriteOf(_pieces[i])->sprite->texture;
    const Rgba8* src = t.data();
    for (int y = 0; y < t.height(); ++y) {
      Rgba8* row = dst + static_cast<std::size_t>(places[i].y + y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(places[i].x);
      const Rgba8* from = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width());
      // Neighbours' shares of a shared texel add up to the whole of it.
      for (int x = 0; x < t.width(); ++x) row[x].a = static_cast<std::uint8_t>(std::min(255, row[x].a + from[x].a));
    }
  }
  picture->apply();
}

void PieceMosaic::follow(const SceneNode& _root) {
  SceneNode* n = node.get();
  if (!n) return;
  n->setPosition(_root.transformPoint(origin));
  n->setRotation(_root.rotation());
  n->setLocalScale(_root.lossyScale());
}

void PieceMosaic::giveBack(std::vector<PuzzlePiece>& _pieces) {
  for (std::size_t i = 0; i < switchedOff.size() && i < _pieces.size(); ++i)
    if (switchedOff[i])
      if (Renderer* r = _pieces[i].renderer.get()) r->setEnabled(true);
  switchedOff.clear();
}

void PieceMosaic::Show(const SceneNode& _root, std::vector<PuzzlePiece>& _pieces, const std::vector<char>& _shown,
                       const MaterialPtr& _material) {
  if (!laidOut || _shown.size() != _pieces.size() || places.size() != _pieces.size()) return;
  const bool any = std::find(_shown.begin(), _shown.end(), 1) != _shown.end();
  if (!any) {
    Hide(_pieces);
    return;
  }
  if (!node) {
    SceneNode& made = const_cast<SceneNode&>(_root).scene().createNode(_root.name() + "_Placed");
    SpriteRenderer& r = made.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(picture, Vec2{0, 0}, pixelsPerUnit);
    node = &made;
    renderer = &r;
    shown.clear();
  }
  if (_shown != shown) {
    shown = _shown;
    compose(_pieces);
  }
  if (renderer->sharedMaterial() != _material) renderer->setSharedMaterial(_material);
  follow(_root);
  if (!node->activeSelf()) node->setActive(true);

  switchedOff.resize(_pieces.size(), 0);
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    Renderer* r = _pieces[i].renderer.get();
    if (!r) continue;
    if (shown[i] && r->enabled()) {
      r->setEnabled(false);
      switchedOff[i] = 1;
    } else if (!shown[i] && switchedOff[i]) {
      r->setEnabled(true);
      switchedOff[i] = 0;
    }
  }
}

void PieceMosaic::Hide(std::vector<PuzzlePiece>& _pieces) {
  giveBack(_pieces);
  if (SceneNode* n = node.get(); n && n->activeSelf()) n->setActive(false);
}

void PieceMosaic::Clear(std::vector<PuzzlePiece>& _pieces) {
  giveBack(_pieces);
  if (SceneNode* n = node.get()) n->destroy();
  node.reset();
  renderer.reset();
  shown.clear();
}

const SpriteRenderer* PieceMosaic::GetRenderer() const {
  const SceneNode* n = node.get();
  return n && n->activeSelf() ? renderer.get() : nullptr;
}

}  // namespace tess
