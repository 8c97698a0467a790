#pragma once

#include "core/Mat4.h"
#include "core/Rgba.h"
#include "platform/TextureImage.h"
#include "platform/hosts/sdl/SpriteCompositor.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tess {
class Engine;
class Log;
class SceneNode;
class Camera;
}  // namespace tess

namespace tess::sdl {

class TextCache;
struct HostTexture;

/// The host's draw pass over SDL's 2D renderer: the world's sprites through the main camera, then the UI,
/// then (on request) the debug shapes. Sprites are drawn as textured, tinted quads and batched by texture;
/// small run-time textures such as generated pieces share atlas pages so that a whole puzzle takes a few
/// batches. On SDL's software renderer the world's upright sprites are painted into one picture in memory
/// instead and reach the screen in one copy. A picture gets a device texture only when something is drawn
/// from it through SDL, so what is painted in memory (pieces, the placed picture, the background) is held
/// once, by the game.
class SdlRenderer {
 public:
  struct Stats {
    int sprites = 0;               ///< sprites drawn in the last frame
    int batches = 0;               ///< geometry submissions for them
    int copies = 0;                ///< upright sprites blitted on their own (software renderer only)
    int uploads = 0;               ///< textures uploaded (first seen or changed) in the last frame
    long long uploadedTexels = 0;  ///< how many texels those uploads carried, borders included
    int atlasPages = 0;
    int composed = 0;           ///< sprites painted into the world picture in memory (software renderer only)
    int drawCalls = 0;          ///< drawing calls made to SDL in the last frame: clears, copies, geometry, lines
    int layered = 0;            ///< sprites shown from the still layer in the last frame
    int layerBuilds = 0;        ///< still layers drawn so far
    long long deviceBytes = 0;  ///< bytes of the device textures made for pictures so far (pages and own ones)
  };

  SdlRenderer(SDL_Renderer* renderer, Log& log);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  /// Draws the current scene of `engine` into the renderer's target (clear, world, UI, debug overlay).
  void draw(Engine& engine);

  bool debugOverlay = false;
  /// Upright sprites go through the renderer's blitter instead of its triangles: much faster on SDL's
  /// software renderer (where it starts on), no gain on a GPU. Tests switch it to reach both paths.
  bool blitUprightSprites = false;
  /// The world's upright, filtered sprites are painted in memory and copied to the screen at once, up to
  /// the first sprite that cannot be (a tilted one); the rest are drawn as usual. On where the renderer
  /// is SDL's software one; tests switch it to compare both.
  bool composeWorld = false;
  /// Where the world is not painted in memory: the leading run of the drawing order that stays as it was
  /// (the table under a gliding piece, the shadows under a held piece's) is drawn once into a layer as
  /// large as the screen, over the clear colour, and shown from it frame after frame, while the rest is
  /// drawn over it as usual. The layer is made once the view has stood still for two frames and those
  /// sprites for one, and dropped as soon as one of them changes or the view moves. Off at first: in the
  /// browser's WebGL a frame shown through the layer still differs from one drawn one by one in a few
  /// thousand pixels, which SDL's software renderer does not show.
  bool stillLayer = false;
  /// The fewest still sprites layers are made for; fewer are drawn one by one as fast.
  int stillLayerMinSprites = 3000;
  /// The fewest sprites in a row a layer holds, and how many more than the layers in use new ones must hold.
  int stillLayerMinRun = 256;
  /// Drops the still layer (its picture is lost when the device's render targets are reset).
  void forgetStillLayer();
  const Stats& stats() const { return stats_; }
  SDL_Renderer* sdl() const { return renderer_; }

  /// The SDL texture and the texel rectangle (SDL's row order, top first) that hold `texture`,
  /// uploading it when first seen or changed; null when it cannot be uploaded.
  SDL_Texture* resolve(const TextureImage& texture, SDL_FRect& texels, float& pageWidth, float& pageHeight);

  struct AtlasPage;
  struct Token {};

 private:
  struct DrawItem {
    int order;
    float depth;
    SDL_Texture* texture;
    float pageWidth, pageHeight;
    SDL_Vertex v[4];
    const TextureImage* image = nullptr;  // the picture, for painting it in memory
    HostTexture* host = nullptr;          // what this host keeps of it
    float texelX = 0, texelY = 0;         // where it lies in its SDL texture
    bool filtered = false;
    const void* who = nullptr;  // the renderer that asked for it
    std::uint64_t key = 0;      // what it shows and where: equal keys draw equal pixels
  };
  struct SortKey {
    int order;
    float depth;  // never NaN, so that the keys sort
    std::uint32_t index;
  };

  void collect(SceneNode& node, bool underUI);
  void drawWorld(Engine& engine);
  void drawUI(Engine& engine);
  void drawDebug(Engine& engine);
  void flush(SDL_Texture* texture);
  /// Draws the sprites at [from, to) of the drawing order into the current target.
  void drawItems(std::size_t from, std::size_t to);
  struct View;
  struct Span {
    std::size_t from, to;  // in the drawing order
  };
  /// Draws the world's sprites through the still layers (made or made again first where they should be)
  /// and the rest one by one; false (nothing drawn) when no layer is in use.
  bool drawThroughLayers(SDL_Color clear);
  /// Where the layers' sprites lie in this frame's drawing order; how many they are, 0 when a layer no
  /// longer shows what it should.
  std::size_t findLayers(std::vector<Span>& spans) const;
  /// The runs of sprites that stood still since the last frame that new layers would hold; how many.
  std::size_t planLayers(std::vector<Span>& spans) const;
  bool drawLayers(const std::vector<Span>& spans, SDL_Color clear, const View& view);
  static bool uprightRects(const DrawItem& item, SDL_Rect& src, SDL_FRect& dst);
  bool copyUpright(const DrawItem& item);
  /// Paints the leading sprites that it can into the world picture and copies that to the screen;
  /// false (nothing drawn) when the picture cannot be had.
  bool compose(SDL_Color clear, std::size_t& drawn);
  void quad(SDL_Texture* texture, const SDL_FPoint (&corners)[4], const SDL_FPoint (&uv)[4], SDL_Color color);
  void solidRect(float x, float y, float w, float h, Rgba color);  // y from the top
  void outlineRect(float x, float y, float w, float h, float thickness, Rgba color);
  void uiImage(SceneNode& node, float x, float y, float w, float h, Rgba tint);
  /// Where `texture` lies (its atlas page or a texture of its own), decided when first seen; null when
  /// it is too large to show. No device texture is made here.
  HostTexture* place(const TextureImage& texture);
  static void placement(const HostTexture& host, SDL_FRect& texels, float& pageWidth, float& pageHeight);
  /// The device texture that holds `texture`, made and brought up to date; null when it cannot be made.
  SDL_Texture* onDevice(const TextureImage& texture, HostTexture& host);
  SDL_Texture* upload(const TextureImage& texture, HostTexture& host);

  SDL_Renderer* renderer_;
  Log& log_;
  std::shared_ptr<Token> life_ = std::make_shared<Token>();
  std::vector<std::shared_ptr<AtlasPage>> pages_;
  int maxTextureSize_ = 4096;
  std::unique_ptr<TextCache> text_;
  std::set<const TextureImage*> tooLarge_;  // reported once each
  SDL_Texture* frame_ = nullptr;            // the world picture painted in memory
  int frameW_ = 0, frameH_ = 0;
  SpriteCompositor compositor_;
  std::uint64_t frameCount_ = 0;
  long long deviceBytes_ = 0;
  std::vector<Rgba8> uploadBand_;  // rows on their way to the device

  // Per frame.
  const Camera* camera_ = nullptr;
  float camX_ = 0, camY_ = 0, camZ_ = 0, halfW_ = 1, halfH_ = 1;
  int width_ = 1, height_ = 1;
  std::vector<DrawItem> items_;
  std::vector<SortKey> order_;  // items_ in drawing order

  // The still layer, the view it was drawn for, and what it holds: the leading sprites of the drawing
  // order, by renderer and key.
  struct View {
    float camX = 0, camY = 0, camZ = 0, halfH = 0;
    int width = 0, height = 0;
    std::uint32_t clear = 0;
    bool operator==(const View& o) const {
      return camX == o.camX && camY == o.camY && camZ == o.camZ && halfH == o.halfH && width == o.width &&
             height == o.height && clear == o.clear;
    }
  };
  struct Shown {
    const void* who;
    std::uint64_t key;
    bool operator==(const Shown& o) const { return who == o.who && key == o.key; }
  };
  struct Layer {
    SDL_Texture* texture = nullptr;
    std::vector<Shown> holds;
    SDL_Rect rect{};  // the part of the screen its sprites cover
  };
  std::vector<Layer> layers_;
  View layerView_;
  std::vector<Span> spans_;
  View lastView_;                 // the view of the last frame drawn
  std::vector<Shown> lastShown_;  // the last frame's sprites, in drawing order
  std::vector<Shown> shownNow_;
  bool lastDrawnValid_ = false;
  int layerBuilds_ = 0;
  int viewStill_ = 0;  // frames drawn in a row in the same view
  std::vector<SceneNode*> uiNodes_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  Stats stats_;
};

}  // namespace tess::sdl
