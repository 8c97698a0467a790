#pragma once

#include "platform/ComponentRegistry.h"
#include "platform/Scene.h"
#include "platform/services/SceneFile.h"
#include "platform/services/detail/LineTable.h"
#include "platform/services/detail/SceneJson.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tess::scenefile {

/// Builds a scene from a parsed scene file: assets, then nodes and components, then every component's
/// field values (references may point forward). Stops at the first fault with "<file>:<line>: <what>".
class SceneReader {
 public:
  SceneReader(const SceneFileSettings& settings, std::string file, const LineTable& lines, Scene& scene)
      : settings_(settings), file_(std::move(file)), lines_(lines), scene_(scene) {}

  bool load(const json& doc);
  const std::string& error() const { return error_; }

 private:
  using Asset = std::variant<TexturePtr, SpritePtr, AudioClipPtr, FontPtr, MaterialPtr>;

  struct Target {
    SceneNode* node = nullptr;
    Component* component = nullptr;
    bool named = false;      // known by its name, not by an id
    bool ambiguous = false;  // several nodes share that name
  };

  struct PendingComponent {
    Component* component;
    const ComponentTypeInfo* info;
    const json* fields;  // null when none are given
    std::string where;   // for messages: "component 'X' on node 'Y'"
  };

  static const char* assetKindName(std::size_t index);

  bool fail(int line, const std::string& text);
  bool onlyKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& what);

  // Assets.
  bool loadAssets(const json& doc, const json& assets);
  bool assetPath(const std::string& id, const json& a, std::filesystem::path& out, std::string& relative);
  bool optionalName(const std::string& id, const json& a, std::string& name);
  bool loadAsset(const std::string& id, const std::string& type, const json& a, int line);
  const TexturePtr* textureAsset(const json& v, int line, const std::string& where);
  bool loadSprite(const std::string& id, const json& a);

  // Nodes and components.
  bool registerId(const std::string& id, Target t, int line);
  bool makeNode(const json& list, const json& n, SceneNode* parent, std::size_t depth);
  bool makeComponent(const json& c, SceneNode& node, const json& n);
  bool applyFields(const PendingComponent& p);
  bool applyMembers(const std::vector<FieldInfo>& members, void* owner, const json& object, const std::string& where);

  // Field values, by field kind.
  bool wrongType(int line, const std::string& where, const char* expected);
  bool readFloats(const json& v, float* out, std::size_t n, int line, const std::string& where);
  bool readQuat(const json& v, Quat& q, int line, const std::string& where);
  bool readColor(const json& v, Rgba& c, int line, const std::string& where);
  bool readInt(const json& v, std::int32_t& out, int line, const std::string& where);
  bool readFloat(const json& v, float& out, int line, const std::string& where);
  const Target* lookup(const json& v, int line, const std::string& where);
  template <class T>
  bool readAsset(const json& v, T& out, int line, const std::string& where, const char* expected);
  bool applyValue(const FieldInfo& f, void* addr, const json& v, int line, const std::string& where);
  bool readArgument(const json& v, ArgKind kind, Argument& out, int line, const std::string& where);
  bool readEvent(UIEvent& event, const json& v, int line, const std::string& where);

  const SceneFileSettings& settings_;
  std::string file_;
  const LineTable& lines_;
  Scene& scene_;
  std::string error_;
  std::map<std::string, Asset, std::less<>> assets_;
  std::map<std::string, Target, std::less<>> ids_;
  std::map<std::string, TexturePtr> textures_;  // by file and settings: each decoded once
  std::size_t textureBytes_ = 0;
  std::vector<PendingComponent> pending_;
};

}  // namespace tess::scenefile
