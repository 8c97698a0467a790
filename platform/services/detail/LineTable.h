#pragma once

#include "platform/services/detail/SceneJson.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace tess::scenefile {

// Where each object and each key of an object stood in the text. Objects are known by the address of
// their key map, which stays put while the surrounding values move.
struct LineTable {
  std::unordered_map<const object_t*, int> objects;
  std::map<std::pair<const object_t*, std::string>, int> keys;

  int of(const json& object) const {
    const auto* o = object.get_ptr<const object_t*>();
    auto it = objects.find(o);
    return it == objects.end() ? 0 : it->second;
  }
  int of(const json& object, const std::string& key) const {
    const auto* o = object.get_ptr<const object_t*>();
    auto it = keys.find({o, key});
    return it == keys.end() ? of(object) : it->second;
  }
};

/// Parses scene-file JSON and notes where each object and key stood; refuses duplicate keys, too deep
/// nesting and more than `maxValues` values. False with "<file>:<line>: <what>" in `error`.
bool parseWithLines(const std::string& text, const std::string& fileName, std::size_t maxValues, json& doc,
                    LineTable& lines, std::string& error);

}  // namespace tess::scenefile
