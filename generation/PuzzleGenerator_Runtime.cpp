#include "generation/PuzzleGenerator_Runtime.h"

#include "generation/CutRecord.h"
#include "generation/PieceMemory.h"
#include "generation/ThreadShares.h"
#include "generation/VariedKnobs.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureRequest.h"
#include "texture/TextureUtility.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tess {

TESS_COMPONENT(PuzzleGenerator_Runtime) {
  t.field("subElement", &PuzzleGenerator_Runtime::subElement);
  t.field("material", &PuzzleGenerator_Runtime::material);
  t.field("cols", &PuzzleGenerator_Runtime::cols);
  t.field("rows", &PuzzleGenerator_Runtime::rows);
  t.field("largestSide", &PuzzleGenerator_Runtime::largestSide);
  t.field("imageScale", &PuzzleGenerator_Runtime::imageScale);
  t.field("elementBaseSize", &PuzzleGenerator_Runtime::elementBaseSize);
  t.field("pixelsPerUnit", &PuzzleGenerator_Runtime::pixelsPerUnit);
  t.field("useShadows", &PuzzleGenerator_Runtime::useShadows);
  t.field("shadowOffset", &PuzzleGenerator_Runtime::shadowOffset);
  t.field("shadowColor", &PuzzleGenerator_Runtime::shadowColor);
  t.field("allowedDistance", &PuzzleGenerator_Runtime::allowedDistance);
  t.field("allowedRotation", &PuzzleGenerator_Runtime::allowedRotation);
  t.field("randomizeRotation", &PuzzleGenerator_Runtime::randomizeRotation);
  t.field("cutStyle", &PuzzleGenerator_Runtime::cutStyle);
  t.field("puzzleName", &PuzzleGenerator_Runtime::puzzleName);
  t.field("fixedSeed", &PuzzleGenerator_Runtime::fixedSeed);
  t.field("puzzle", &PuzzleGenerator_Runtime::puzzle);
}

namespace {

std::int32_t clampStored(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

/// Nearest integer, halves to the even neighbour; sizes beyond any texture collapse to 0 so that the
/// scaling refuses them instead of overflowing.
std::int32_t roundHalfEven(float v) {
  const float r = std::nearbyint(v);
  if (!(r > -1e9f && r < 1e9f)) return 0;
  return static_cast<std::int32_t>(r);
}

TexturePtr scaled(const TextureImage& picture, float factor) {
  return TextureUtility::Scale(picture, roundHalfEven(factor * static_cast<float>(picture.width())),
                               roundHalfEven(factor * static_cast<float>(picture.height())));
}

void logFailure(Log& log, const char* what) { log.warning(std::string("SOMETHING WENT WRONG! \n") + what); }

}  // namespace

PuzzleController* PuzzleGenerator_Runtime::CreatePuzzleFromImage(TexturePtr _image) {
  // A picture given now supersedes one still on its way, which would otherwise be cut later into a
  // second puzzle that nobody removes; it also ends a cut still under way.
  if (!cuttingFetched && attached()) stopAllTasks();
  ++generation;
  cutState.reset();
  Log& log = engine().log();
  try {
    if (imageScale != 1 && _image) _image = scaled(*_image, imageScale);
  } catch (const std::exception& e) {  // a scale beyond memory
    logFailure(log, e.what());
    _image = nullptr;
  }
  puzzle.reset();
  image = _image;

  // Nothing can be cut without a knob shape; leave the scene untouched.
  if (!subElement) {
    log.error("PuzzleGenerator_Runtime on " + node().name() +
              " has no knob-shape image in subElement; no puzzle was generated");
    return nullptr;
  }

  const std::int32_t kw = subElement->width();
  // A hole is cut as deep as the knob image is tall, so the cell must hold the knob's height as well.
  const std::int32_t smallestCell = std::max(2 * kw, subElement->height());
  elementBaseSize = clampStored(elementBaseSize, smallestCell, std::max(4 * kw, smallestCell));
  pixelsPerUnit = clampStored(pixelsPerUnit, 10, 1024);
  largestSide = SideLimit();
  cols = ClampSide(cols);
  rows = ClampSide(rows);

  // A puzzle with saved progress is cut as it was when saved: its placed and loose pieces must keep the
  // knobs and holes they had. Any other cut is new, and its record goes beside the progress to come.
  // A seed asked for (a shared puzzle) comes before the kept one: the progress of another cut of this
  // picture and grid would lay its pieces on knobs they do not have.
  const std::int32_t asked = nextSeed;
  nextSeed = -1;
  cutSeed = asked >= 0 ? asked : (fixedSeed >= 0 ? fixedSeed : engine().clock().millisecond());
  styleInUse = cutStyleOf(cutStyle);
  if (image && !forSharedTable) {
    PrefsStore& prefs = engine().prefs();
    const std::string name = PuzzleName();
    if (const std::optional<CutRecord> kept = CutRecord::keptFor(prefs, name)) {
      if (asked < 0) {
        cutSeed = kept->seed;
        styleInUse = kept->style;
      } else if (kept->seed != asked || kept->style != styleInUse) {
        prefs.deleteKey(name);
        prefs.deleteKey(name + "_Positions");
      }
    }
    prefs.setString(name + std::string(CutRecord::kKeySuffix), CutRecord{cutSeed, styleInUse}.text());
  }
  engine().random().seed(cutSeed);

  puzzleGrid.clear();
  puzzleGrid.shrink_to_fit();  // the old grid's masks and pieces go now, not at the end of this one

  const bool overFrames = cutAcrossFrames && attached();
  try {
    if (overFrames)
      BuildElements(cols, rows, subElement, elementBaseSize, image);
    else
      GeneratePuzzlePieces(cols, rows, subElement, elementBaseSize, image);
  } catch (const std::exception& e) {
    cutState.reset();
    logFailure(log, e.what());
    return nullptr;
  }
  if (overFrames)
    startTask(CutAcrossFrames(generation));  // its first share is cut now: a small puzzle is done at once
  else
    FinishPuzzle();
  return puzzle.get();
}

std::int32_t PuzzleGenerator_Runtime::SideLimit() const { return clampStored(largestSide, kLeastSide, kMostSide); }

std::int32_t PuzzleGenerator_Runtime::ClampSide(std::int32_t _side) const {
  return clampStored(_side, kLeastSide, SideLimit());
}

void PuzzleGenerator_Runtime::FinishPuzzle() {
  cutState.reset();
  try {
    SceneNode& root = CreateSceneObjects();
    PuzzleController& controller = root.addComponent<PuzzleController>();
    puzzle = Ref<PuzzleController>(&controller);
    controller.Prepare();
  } catch (const std::exception& e) {
    logFailure(engine().log(), e.what());
  }

  if (PuzzleController* p = puzzle.get()) {
    p->allowedDistance = allowedDistance;
    p->allowedRotation = allowedRotation;
    p->randomizeRotation = randomizeRotation;
    if (scatterFromSeed) p->scatterSeed = cutSeed;
  }
}

float PuzzleGenerator_Runtime::cutProgress() const {
  if (!cutState || puzzleGrid.empty()) return 1;
  return static_cast<float>(cutState->next) / static_cast<float>(puzzleGrid.size());
}

FrameTask PuzzleGenerator_Runtime::CutAcrossFrames(std::uint64_t _generation) {
  using SteadyClock = std::chrono::steady_clock;
  const auto budget = std::chrono::duration<double>(cutFrameBudget > 0 ? cutFrameBudget : 0);
  while (cutState && cutState->next < puzzleGrid.size()) {
    const SteadyClock::time_point start = SteadyClock::now();
    // At least one piece a frame, however small the budget.
    do {
      const std::size_t i = cutState->next;
      try {
        CutPiece(i);
      } catch (const std::exception& e) {
        KeepGridUpTo(i);
        cutState.reset();
        logFailure(engine().log(), e.what());
        co_return;
      }
      cutState->next = i + 1;
    } while (cutState->next < puzzleGrid.size() && SteadyClock::now() - start < budget);
    if (cutState->next < puzzleGrid.size()) {
      co_await NextFrame{};
      // A newer generation has replaced this grid (its call stops this task too; this is only a guard).
      if (generation != _generation) co_return;
    }
  }
  if (!cutState) co_return;
  FinishPuzzle();
}

Vec2 PuzzleGenerator_Runtime::GeneratePuzzlePieces(std::int32_t _cols, std::int32_t _rows,
                                                   const TexturePtr& _subElement, std::int32_t _elementBaseSize,
                                                   const TexturePtr& _image) {
  BuildElements(_cols, _rows, _subElement, _elementBaseSize, _image);
  const float W = static_cast<float>(_image->width());
  const float H = static_cast<float>(_image->height());
  const float rx = W / static_cast<float>(_cols) / static_cast<float>(elementBaseSize);
  const float ry = H / static_cast<float>(_rows) / static_cast<float>(_elementBaseSize);
  CutPieces();
  cutState.reset();
  return Vec2{rx, ry};
}

void PuzzleGenerator_Runtime::BuildElements(std::int32_t _cols, std::int32_t _rows, const TexturePtr& _subElement,
                                            std::int32_t _elementBaseSize, const TexturePtr& _image) {
  if (!_image) throw std::runtime_error("There is no picture to cut");
  const int kw = _subElement->width(), kh = _subElement->height();
  const PixelArray topPixels = _subElement->getPixels();
  const PixelArray leftPixels = TextureUtility::Rotate90(topPixels, kw, kh, false);
  if (leftPixels.size() != topPixels.size()) throw std::runtime_error("The knob-shape image could not be turned");

  PuzzleElement::MaskCache masks;
  Random& random = engine().random();
  const auto knobDirection = [&random] { return 2 * random.range(-1, 1) + 1; };
  // Every piece samples its mask by the same pixel-to-unit stretch, so that at any picture size a knob
  // and the neighbour's hole meet on the same pixels and add up to full cover.
  const PictureUnits units{_image->width(), _image->height(), _cols, _rows, _elementBaseSize};

  const std::size_t cells = static_cast<std::size_t>(_cols) * static_cast<std::size_t>(_rows);
  std::vector<PuzzleElement::Sides> sides(cells);
  const CutStyle style = styleInUse;
  for (std::int32_t y = 0; y < _rows && style != CutStyle::Squares; ++y) {
    for (std::int32_t x = 0; x < _cols; ++x) {
      const std::size_t here = static_cast<std::size_t>(y) * _cols + x;
      PuzzleElement::Sides& s = sides[here];
      s.top = y == 0 ? 0 : -sides[here - static_cast<std::size_t>(_cols)].bottom;
      s.left = x == 0 ? 0 : -sides[here - 1].right;
      s.bottom = y == _rows - 1 ? 0 : knobDirection();
      s.right = x == _cols - 1 ? 0 : knobDirection();
    }
  }
  if (style == CutStyle::Varied) {
    // Every edge its own knob: the shapes are made on the cut's threads, and each piece's mask is laid out
    // from them as the piece is cut.
    const std::vector<PuzzleElement::SideKnobs> knobs =
        VariedKnobs::Make(sides, _cols, _rows, _elementBaseSize, topPixels, kw, kh, cutSeed, cutThreads());
    puzzleGrid = PuzzleElement::MakeShaped(sides, knobs, _elementBaseSize);
  } else {
    // The few different masks first, side by side; the elements then only share them.
    PuzzleElement::PrepareMasks(sides, _elementBaseSize, *_subElement, topPixels, leftPixels, masks, cutThreads());
    puzzleGrid.reserve(cells);
    for (const PuzzleElement::Sides& s : sides)
      puzzleGrid.emplace_back(s.top, s.left, s.bottom, s.right, _elementBaseSize, *_subElement, topPixels, leftPixels,
                              masks);
  }

  // All pieces' pixels in one block, each piece's rows starting on a 64-byte boundary. A piece whose block
  // holds no pixel takes no room: its cut fails before it writes.
  constexpr std::size_t kAlign = 64 / sizeof(Rgba8);
  CutState state{_image, units, nullptr, std::vector<std::size_t>(puzzleGrid.size()), 0};
  std::size_t total = 0;
  for (std::size_t i = 0; i < puzzleGrid.size(); ++i) {
    const PuzzleElement& e = puzzleGrid[i];
    const Block b = e.BlockOn(units, static_cast<int>(i % static_cast<std::size_t>(_cols)),
                              static_cast<int>(i / static_cast<std::size_t>(_cols)));
    state.offsets[i] = total;
    if (b.width > 0 && b.height > 0)
      total += (static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) + kAlign - 1) / kAlign * kAlign;
  }
  state.memory = PieceMemory::obtainPixels(total);
  if (!state.memory) throw std::runtime_error("There is not enough memory for the pieces of this puzzle");
  cutState = std::move(state);
}

void PuzzleGenerator_Runtime::CutPiece(std::size_t _index) {
  const CutState& c = *cutState;
  PuzzleElement& element = puzzleGrid[_index];
  const int x = static_cast<int>(_index % static_cast<std::size_t>(c.units.cols));
  const int y = static_cast<int>(_index / static_cast<std::size_t>(c.units.cols));
  element.texture = ExtractFromImage(*c.picture, element, x, y, c.units,
                                     std::shared_ptr<Rgba8>(c.memory, c.memory.get() + c.offsets[_index]));
  element.pivot = PivotOf(element.BlockOn(c.units, x, y), x, y, c.units);
}

void PuzzleGenerator_Runtime::KeepGridUpTo(std::size_t _failed) {
  // As a cut in grid order leaves it: the grid up to the failed piece, which has no texture.
  puzzleGrid.erase(puzzleGrid.begin() + static_cast<std::ptrdiff_t>(_failed) + 1, puzzleGrid.end());
  puzzleGrid[_failed].texture = nullptr;
  puzzleGrid[_failed].pivot = {};
}

std::size_t PuzzleGenerator_Runtime::cutThreads() const {
  if (kSingleThreaded || cutAcrossFrames) return 1;
  constexpr std::size_t kMaxThreads = 8;
  if (cuttingThreads > 0) return static_cast<std::size_t>(cuttingThreads);
  return std::min<std::size_t>(kMaxThreads, ThreadShares::processors());
}

void PuzzleGenerator_Runtime::CutPieces() {
  const std::size_t count = puzzleGrid.size();
  // Each piece reads only the picture and its own (now read-only) mask and writes only its own element and
  // its own stretch of the pixel block, so the pieces are cut on several threads, each taking every n-th
  // piece. A failed piece is remembered and reported after all threads are done: the first one in grid
  // order, as a cut on one thread reports it.
  std::vector<std::exception_ptr> failures(count);
  std::atomic<std::size_t> firstFailure{count};
  const auto cutEvery = [&](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < count && i < firstFailure.load(std::memory_order_relaxed); i += step) {
      try {
        CutPiece(i);
      } catch (...) {
        failures[i] = std::current_exception();
        std::size_t seen = firstFailure.load();
        while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };

  constexpr std::size_t kPiecesPerThread = 16;  // below this, starting a thread costs more than it saves
  ThreadShares::run(std::max<std::size_t>(1, std::min(cutThreads(), count / kPiecesPerThread)), cutEvery);

  const std::size_t failed = firstFailure.load();
  if (failed == count) return;
  KeepGridUpTo(failed);
  std::rethrow_exception(failures[failed]);
}

Vec2 PuzzleGenerator_Runtime::PivotOf(const Block& _block, int _x, int _y, const PictureUnits& _units) {
  // The cell's top-left corner lies at picture pixel (x · W / C, y · H / R from the top), generally between
  // pixels; the pivot puts it at the piece's position so that every picture pixel lands at the same world
  // place whichever piece shows it. Numerators and denominators are whole numbers: one rounding each.
  const long long acrossPixels =
      static_cast<long long>(_x) * _units.width - static_cast<long long>(_units.cols) * _block.x;
  const long long topRow = _units.height - (_block.y + _block.height);
  const long long downPixels =
      static_cast<long long>(_y) * _units.height - static_cast<long long>(_units.rows) * topRow;
  return Vec2{
      static_cast<float>(acrossPixels) / static_cast<float>(static_cast<long long>(_units.cols) * _block.width),
      1 - static_cast<float>(downPixels) / static_cast<float>(static_cast<long long>(_units.rows) * _block.height)};
}

TexturePtr PuzzleGenerator_Runtime::ExtractFromImage(const TextureImage& _image, const PuzzleElement& _puzzlElement,
                                                     std::int32_t _x, std::int32_t _y, const PictureUnits& _units,
                                                     std::shared_ptr<Rgba8> _pixels) {
  const Block b = _puzzlElement.BlockOn(_units, _x, _y);
  const std::string where = "piece_" + std::to_string(_x) + "x" + std::to_string(_y);
  if (b.width < 1 || b.height < 1)
    throw std::runtime_error("The picture is too small for this grid: " + where + " would be " +
                             std::to_string(b.width) + "x" + std::to_string(b.height) + " pixels");
  if (b.x < 0 || b.y < 0 || b.x + b.width > _image.width() || b.y + b.height > _image.height())
    throw std::runtime_error("The block of " + where + " lies outside the picture");

  TexturePtr texture = _puzzlElement.CutFromPicture(_image, _units, _x, _y, std::move(_pixels));
  if (!texture) throw std::runtime_error("No texture could be made for " + where);
  texture->wrapMode = WrapMode::Clamp;
  return texture;
}

std::string PuzzleGenerator_Runtime::PuzzleName() const {
  if (!puzzleName.empty()) return puzzleName;
  return "Puzzle_" + (image ? image->name : std::string()) + "_" + std::to_string(cols) + "x" + std::to_string(rows);
}

SceneNode& PuzzleGenerator_Runtime::CreateSceneObjects() {
  const float ppu = static_cast<float>(pixelsPerUnit);
  const float sx = static_cast<float>(image->width()) / static_cast<float>(cols) / ppu;
  const float sy = static_cast<float>(image->height()) / static_cast<float>(rows) / ppu;

  Scene& s = scene();
  SceneNode& root = s.createNode(PuzzleName());
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < cols; ++x) {
      const PuzzleElement& element = puzzleGrid[static_cast<std::size_t>(y) * cols + x];
      SceneNode& piece = s.createNode("piece_" + std::to_string(x) + "x" + std::to_string(y), &root);
      piece.setPosition(Vec3{sx * static_cast<float>(x), -sy * static_cast<float>(y), 0});

      SpriteRenderer& renderer = piece.addComponent<SpriteRenderer>();
      const RectF whole{0, 0, static_cast<float>(element.texture->width()),
                        static_cast<float>(element.texture->height())};
      renderer.sprite = Sprite::create(element.texture, whole, element.pivot, ppu);

      if (useShadows) {
        SceneNode& shadow = s.instantiate(piece, &piece);
        shadow.setLocalPosition(shadowOffset);
        shadow.setName(piece.name() + "_Shadow");
        if (SpriteRenderer* shade = shadow.getComponent<SpriteRenderer>()) {
          shade->color = shadowColor;
          shade->sortingOrder = -1;
        }
      }
      if (material) renderer.setSharedMaterial(material);
    }
  }
  return root;
}

void PuzzleGenerator_Runtime::CreateFromExternalImage(const std::string& imagePath) {
  stopAllTasks();  // only the latest address is fetched; an earlier download is cancelled
  puzzle.reset();
  image = TextureImage::create(1, 1);
  path = imagePath;
  startTask(LoadTextureFromWeb());
}

FrameTask PuzzleGenerator_Runtime::LoadTextureFromWeb() {
  // Owned by this task: released when it ends or is stopped, which also cancels a transfer under way.
  std::unique_ptr<TextureRequest> request = engine().requests().getTexture(path);
  co_await waitFor(*request);

  TexturePtr downloaded = request->texture();
  if (request->networkError() || request->httpError() || !downloaded) {
    Log& log = engine().log();
    log.warning("Probably this is wrong external source: " + path);
    log.message("DON'T FORGET: the path should starts from 'http://'(for online image) or from 'file://'(for local)");
    log.message(request->errorText());
    co_return;
  }

  image = std::move(downloaded);
  if (imageScale != 1) {
    try {
      image = scaled(*image, imageScale);
    } catch (const std::exception& e) {
      logFailure(engine().log(), e.what());
      image = nullptr;
    }
  }
  cuttingFetched = true;
  CreatePuzzleFromImage(image);
  cuttingFetched = false;
  request.reset();
}

}  // namespace tess
