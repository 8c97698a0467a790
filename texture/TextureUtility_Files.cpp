#include "texture/TextureUtility.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextureRequest.h"

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

namespace {

// A new texture, or null with a warning when the sizes are below 1 × 1 or the memory is not there: a huge
// target size from a caller must not end the game.
TexturePtr makeTexture(int w, int h) {
  try {
    return TextureImage::create(w, h);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Log::current().warning("Not enough memory for a texture of " + std::to_string(w) + "x" + std::to_string(h));
  return nullptr;
}

}  // namespace

void TextureUtility::SaveAsPNG(const TextureImage& _texture, const std::string& _filename) {
  Engine* engine = Engine::current();
  if (!engine) {
    Log::current().warning("SaveAsPNG needs a running engine for its data folder: " + _filename + ".png");
    return;
  }
  // The data folder refuses names that would leave it and reports encoding and write failures itself.
  engine->dataFolder().writePng(_filename + ".png", _texture);
}

TexturePtr TextureUtility::LoadTexture(const std::string& _path, std::int32_t _width, std::int32_t _height) {
  Engine* engine = Engine::current();
  std::unique_ptr<TextureRequest> request;
  if (engine) {
    request = engine->requests().getTexture(_path);
    request->wait();
  }
  if (!request || request->networkError() || request->httpError() || !request->texture()) {
    Log::current().warning("Probably this is wrong external source: " + _path);
    Log::current().message(
        "DON'T FORGET: the path should starts from 'http://'(for online image) or from 'file://'(for local)");
    Log::current().message(request ? request->errorText() : std::string("No engine is running"));
    return makeTexture(_width, _height);
  }
  return request->texture();
}

}  // namespace tess
