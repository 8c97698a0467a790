#pragma once

// What the scene-file reader and writer share: the document's names and the path rules.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>

namespace tess::scenefile {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;  // written files keep their keys in a readable order
using object_t = json::object_t;

inline constexpr int kFormatVersion = 1;
inline constexpr const char* kFormatName = "tessarine-scene";
inline constexpr std::size_t kMaxDepth = 200;

/// A path that names something inside its folder: relative, with no "..".
bool isSafeRelative(const std::string& path);
/// A name from a file as messages show it: long ones are cut, so that a huge key cannot flood the log.
std::string shown(const std::string& name);
/// The file name up to its first dot: the default name of an asset.
std::string stem(const std::string& path);
/// Reads a whole file of at most `maxBytes`; false with a text naming the file when it cannot.
bool readText(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& error);

}  // namespace tess::scenefile
