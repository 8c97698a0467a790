// Scene files: JSON text read with line numbers, walked against the component registry.
#include "platform/services/SceneFile.h"

#include "core/FloatText.h"
#include "platform/ComponentRegistry.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <variant>

namespace tess {

namespace {

using json = nlohmann::json;
using object_t = json::object_t;

constexpr int kFormatVersion = 1;
constexpr const char* kFormatName = "tessarine-scene";
constexpr std::size_t kMaxDepth = 200;

// ---- Reading JSON with line numbers ----------------------------------------------------------------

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

// Counts the line feeds that the parser has read; the parser reads no further than the end of the
// token it reports, so the count is the line of that token.
struct LineCountingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  int* lineFeeds = nullptr;

  reference operator*() const { return *at; }
  LineCountingIterator& operator++() {
    if (*at == '\n') ++*lineFeeds;
    ++at;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const LineCountingIterator& o) const { return at == o.at; }
  bool operator!=(const LineCountingIterator& o) const { return at != o.at; }
};

// Builds the document like the library's own builder, and also fills the line table and refuses
// duplicate keys (the library would keep the last silently).
class LineSax {
 public:
  LineSax(json& root, LineTable& lines, const int& lineFeeds) : root_(root), lines_(lines), lineFeeds_(lineFeeds) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(json::number_integer_t v) { return put(v) != nullptr; }
  bool number_unsigned(json::number_unsigned_t v) { return put(v) != nullptr; }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v) != nullptr; }
  bool string(json::string_t& v) { return put(std::move(v)) != nullptr; }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))) != nullptr; }

  bool start_object(std::size_t) {
    json* o = put(json::object());
    if (!o) return false;
    lines_.objects[o->get_ptr<object_t*>()] = line();
    stack_.push_back(o);
    return depthOk();
  }
  bool key(json::string_t& k) {
    json& top = *stack_.back();
    if (top.contains(k)) {
      errorLine = line();
      error = "the key '" + k + "' appears twice in one object";
      return false;
    }
    lines_.keys[{top.get_ptr<object_t*>(), k}] = line();
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    json* a = put(json::array());
    if (!a) return false;
    stack_.push_back(a);
    return depthOk();
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& ex) {
    errorLine = line();
    // The library's text starts with its own code and position; the position is ours to give.
    std::string what = ex.what();
    if (auto p = what.find(": "); what.find("column") != std::string::npos && p != std::string::npos)
      what = what.substr(what.find(": ", what.find("column")) + 2);
    error = "the file is not valid JSON: " + what;
    return false;
  }

  std::string error;
  int errorLine = 0;

 private:
  int line() const { return lineFeeds_ + 1; }
  bool depthOk() {
    if (stack_.size() <= kMaxDepth) return true;
    errorLine = line();
    error = "the file nests objects and lists too deeply";
    return false;
  }
  template <class V>
  json* put(V&& v) {
    if (stack_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(json(std::forward<V>(v)));
      return &top.back();
    }
    json& slot = top[key_];
    slot = json(std::forward<V>(v));
    return &slot;
  }

  json& root_;
  LineTable& lines_;
  const int& lineFeeds_;
  std::vector<json*> stack_;
  std::string key_;
};

// ---- Paths -----------------------------------------------------------------------------------------

bool isSafeRelative(const std::string& path) {
  if (path.empty()) return false;
  const std::filesystem::path p(path);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string stem(const std::string& path) {
  std::string s = std::filesystem::path(path).filename().string();
  const auto dot = s.find('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// ---- Where file assets came from, so that a saved scene can name them again ------------------------

class AssetOrigins {
 public:
  static AssetOrigins& instance() {
    static AssetOrigins origins;
    return origins;
  }
  void remember(const std::shared_ptr<void>& asset, std::string relativePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = paths_.begin(); it != paths_.end();) it = it->second.first.expired() ? paths_.erase(it) : ++it;
    paths_[asset.get()] = {asset, std::move(relativePath)};
  }
  /// The asset-folder path of a live asset that a scene file loaded, or empty.
  std::string pathOf(const void* asset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = paths_.find(asset);
    return it == paths_.end() || it->second.first.expired() ? std::string() : it->second.second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<const void*, std::pair<std::weak_ptr<void>, std::string>> paths_;
};

// ---- The loader ------------------------------------------------------------------------------------

using Asset = std::variant<TexturePtr, SpritePtr, AudioClipPtr, FontPtr, MaterialPtr>;

const char* assetKindName(std::size_t index) {
  static const char* names[] = {"texture", "sprite", "audio", "font", "material"};
  return names[index];
}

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

class Loader {
 public:
  Loader(const SceneFileSettings& settings, std::string file, const LineTable& lines, Scene& scene)
      : settings_(settings), file_(std::move(file)), lines_(lines), scene_(scene) {}

  bool load(const json& doc) {
    if (!doc.is_object()) return fail(lines_.of(doc), "a scene file is one JSON object");
    if (!onlyKeys(doc, {"format", "version", "assets", "nodes"}, "the scene")) return false;
    if (!doc.contains("format") || doc["format"] != kFormatName)
      return fail(lines_.of(doc, "format"),
                  std::string("the file is not a scene file: \"format\" must be \"") + kFormatName + "\"");
    if (!doc.contains("version") || !doc["version"].is_number_integer())
      return fail(lines_.of(doc, "version"), "the scene file has no whole-number \"version\"");
    const auto version = doc["version"].get<std::int64_t>();
    if (version < 1 || version > kFormatVersion)
      return fail(lines_.of(doc, "version"), "the scene file has format version " + std::to_string(version) +
                                                 "; this game reads version " + std::to_string(kFormatVersion));
    if (doc.contains("assets") && !loadAssets(doc, doc["assets"])) return false;
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
      return fail(lines_.of(doc, "nodes"), "the scene file has no \"nodes\" list");
    for (const json& n : doc["nodes"])
      if (!makeNode(doc["nodes"], n, nullptr, 0)) return false;
    for (const PendingComponent& p : pending_)
      if (p.fields && !applyFields(p)) return false;
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(int line, const std::string& text) {
    error_ = file_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text;
    return false;
  }

  bool onlyKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& what) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) return fail(lines_.of(object, it.key()), "unknown key '" + it.key() + "' in " + what);
    }
    return true;
  }

  // ---- Assets ----

  bool loadAssets(const json& doc, const json& assets) {
    if (!assets.is_object()) return fail(lines_.of(doc, "assets"), "\"assets\" must be an object of named assets");
    // Files first, then what is made from them (sprites and materials name textures).
    for (int pass = 0; pass < 2; ++pass) {
      for (auto it = assets.begin(); it != assets.end(); ++it) {
        const std::string& id = it.key();
        const json& a = it.value();
        const int line = lines_.of(assets, id);
        if (!a.is_object() || !a.contains("type") || !a["type"].is_string())
          return fail(line, "asset '" + id + "' needs a \"type\"");
        const std::string type = a["type"];
        const bool derived = type == "sprite" || type == "material";
        if ((pass == 1) != derived) continue;
        if (!loadAsset(id, type, a, line)) return false;
      }
    }
    return true;
  }

  bool assetPath(const std::string& id, const json& a, std::filesystem::path& out, std::string& relative) {
    if (!a.contains("path") || !a["path"].is_string()) return fail(lines_.of(a), "asset '" + id + "' needs a \"path\"");
    relative = a["path"].get<std::string>();
    if (!isSafeRelative(relative))
      return fail(lines_.of(a, "path"), "asset '" + id + "' has the path '" + relative +
                                            "'; asset paths are relative to the asset folder and stay inside it");
    out = settings_.assetRoot / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(out, ec))
      return fail(lines_.of(a, "path"), "asset '" + id + "' refers to the missing file '" + relative + "'");
    return true;
  }

  bool optionalName(const std::string& id, const json& a, std::string& name) {
    if (!a.contains("name")) return true;
    if (!a["name"].is_string())
      return fail(lines_.of(a, "name"), "the \"name\" of asset '" + id + "' must be a string");
    name = a["name"];
    return true;
  }

  bool loadAsset(const std::string& id, const std::string& type, const json& a, int line) {
    std::filesystem::path full;
    std::string relative;
    if (type == "texture") {
      if (!onlyKeys(a, {"type", "path", "name", "wrap", "filter"}, "texture '" + id + "'")) return false;
      if (!assetPath(id, a, full, relative)) return false;
      DecodeResult r = ImageCodec::decodeFile(full.string(), settings_.pictureLimits);
      if (!r.texture) return fail(lines_.of(a, "path"), "texture '" + id + "' cannot be used: " + r.error);
      r.texture->name = stem(relative);
      if (!optionalName(id, a, r.texture->name)) return false;
      if (a.contains("wrap")) {
        const json& w = a["wrap"];
        if (w == "clamp")
          r.texture->wrapMode = WrapMode::Clamp;
        else if (w == "repeat")
          r.texture->wrapMode = WrapMode::Repeat;
        else
          return fail(lines_.of(a, "wrap"), "texture '" + id + "': \"wrap\" is \"clamp\" or \"repeat\"");
      }
      if (a.contains("filter")) {
        const json& f = a["filter"];
        if (f == "point")
          r.texture->filterMode = FilterMode::Point;
        else if (f == "bilinear")
          r.texture->filterMode = FilterMode::Bilinear;
        else
          return fail(lines_.of(a, "filter"), "texture '" + id + "': \"filter\" is \"point\" or \"bilinear\"");
      }
      AssetOrigins::instance().remember(r.texture, relative);
      assets_[id] = r.texture;
    } else if (type == "audio") {
      if (!onlyKeys(a, {"type", "path", "name"}, "audio clip '" + id + "'")) return false;
      if (!assetPath(id, a, full, relative)) return false;
      auto clip = std::make_shared<AudioClip>();
      clip->name = stem(relative);
      clip->path = full.string();
      if (!optionalName(id, a, clip->name)) return false;
      AssetOrigins::instance().remember(clip, relative);
      assets_[id] = clip;
    } else if (type == "font") {
      if (!onlyKeys(a, {"type", "path", "name"}, "font '" + id + "'")) return false;
      if (!assetPath(id, a, full, relative)) return false;
      auto font = std::make_shared<Font>();
      font->name = stem(relative);
      font->path = full.string();
      if (!optionalName(id, a, font->name)) return false;
      AssetOrigins::instance().remember(font, relative);
      assets_[id] = font;
    } else if (type == "sprite") {
      return loadSprite(id, a);
    } else if (type == "material") {
      if (!onlyKeys(a, {"type", "name", "color", "texture"}, "material '" + id + "'")) return false;
      auto m = std::make_shared<Material>();
      m->name = id;
      if (!optionalName(id, a, m->name)) return false;
      const std::string where = "material '" + id + "'";
      if (a.contains("color") && !readColor(a["color"], m->color, lines_.of(a, "color"), where + ", key 'color'"))
        return false;
      if (a.contains("texture") && !a["texture"].is_null()) {
        const TexturePtr* t = textureAsset(a["texture"], lines_.of(a, "texture"), where);
        if (!t) return false;
        m->mainTexture = *t;
      }
      assets_[id] = m;
    } else {
      return fail(line,
                  "asset '" + id + "' has the unknown type '" + type + "' (texture, sprite, audio, font or material)");
    }
    return true;
  }

  const TexturePtr* textureAsset(const json& v, int line, const std::string& where) {
    if (!v.is_string()) return fail(line, where + ": a texture is named by its asset id"), nullptr;
    auto it = assets_.find(v.get<std::string>());
    if (it == assets_.end())
      return fail(line, where + " refers to the missing asset '" + v.get<std::string>() + "'"), nullptr;
    const TexturePtr* t = std::get_if<TexturePtr>(&it->second);
    if (!t) return fail(line, where + ": asset '" + it->first + "' is not a texture"), nullptr;
    return t;
  }

  bool loadSprite(const std::string& id, const json& a) {
    if (!onlyKeys(a, {"type", "name", "texture", "rect", "pivot", "pixelsPerUnit"}, "sprite '" + id + "'"))
      return false;
    const std::string where = "sprite '" + id + "'";
    if (!a.contains("texture")) return fail(lines_.of(a), where + " needs a \"texture\"");
    const TexturePtr* t = textureAsset(a["texture"], lines_.of(a, "texture"), where);
    if (!t) return false;
    const TexturePtr& texture = *t;
    RectF rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    if (a.contains("rect")) {
      float v[4];
      if (!readFloats(a["rect"], v, 4, lines_.of(a, "rect"), where + ", key 'rect'")) return false;
      rect = {v[0], v[1], v[2], v[3]};
      if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
          rect.x + rect.width > static_cast<float>(texture->width()) ||
          rect.y + rect.height > static_cast<float>(texture->height()))
        return fail(lines_.of(a, "rect"), where + ": the rectangle does not lie inside its texture of " +
                                              std::to_string(texture->width()) + " x " +
                                              std::to_string(texture->height()) + " pixels");
    }
    Vec2 pivot{0.5f, 0.5f};
    if (a.contains("pivot")) {
      float v[2];
      if (!readFloats(a["pivot"], v, 2, lines_.of(a, "pivot"), where + ", key 'pivot'")) return false;
      pivot = {v[0], v[1]};
    }
    float ppu = 100;
    if (a.contains("pixelsPerUnit")) {
      const json& p = a["pixelsPerUnit"];
      if (!p.is_number() || p.get<double>() <= 0)
        return fail(lines_.of(a, "pixelsPerUnit"), where + ": \"pixelsPerUnit\" must be a number above 0");
      ppu = p.get<float>();
    }
    SpritePtr s = Sprite::create(texture, rect, pivot, ppu);
    s->name = id;
    if (!optionalName(id, a, s->name)) return false;
    assets_[id] = s;
    return true;
  }

  // ---- Nodes and components ----

  bool registerId(const std::string& id, Target t, int line) {
    auto it = ids_.find(id);
    if (it == ids_.end()) {
      ids_[id] = t;
      return true;
    }
    if (t.named) {
      if (it->second.named) it->second.ambiguous = true;
      return true;  // an id outranks a name
    }
    if (!it->second.named) return fail(line, "the id '" + id + "' is given twice");
    it->second = t;
    return true;
  }

  bool makeNode(const json& list, const json& n, SceneNode* parent, std::size_t depth) {
    if (!n.is_object()) return fail(lines_.of(list), "a node is an object");
    const int line = lines_.of(n);
    if (!onlyKeys(n, {"name", "id", "active", "position", "rotation", "scale", "components", "children"}, "a node"))
      return false;
    if (!n.contains("name") || !n["name"].is_string()) return fail(line, "a node needs a \"name\"");
    const std::string name = n["name"];
    const std::string where = "node '" + name + "'";
    SceneNode& node = scene_.createNode(name, parent);

    if (n.contains("id")) {
      if (!n["id"].is_string()) return fail(lines_.of(n, "id"), where + ": \"id\" must be a string");
      if (!registerId(n["id"], Target{&node, nullptr, false, false}, lines_.of(n, "id"))) return false;
    }
    if (!registerId(name, Target{&node, nullptr, true, false}, line)) return false;

    if (n.contains("active")) {
      if (!n["active"].is_boolean()) return fail(lines_.of(n, "active"), where + ": \"active\" must be true or false");
      node.setActive(n["active"].get<bool>());
    }
    if (n.contains("position")) {
      Vec3 p;
      if (!readFloats(n["position"], &p.x, 3, lines_.of(n, "position"), where + ", key 'position'")) return false;
      node.setLocalPosition(p);
    }
    if (n.contains("rotation")) {
      Quat q;
      if (!readQuat(n["rotation"], q, lines_.of(n, "rotation"), where + ", key 'rotation'")) return false;
      node.setLocalRotation(q);
    }
    if (n.contains("scale")) {
      const json& s = n["scale"];
      Vec3 v;
      if (s.is_number()) {
        v = {s.get<float>(), s.get<float>(), s.get<float>()};
      } else if (!readFloats(s, &v.x, 3, lines_.of(n, "scale"), where + ", key 'scale'")) {
        return false;
      }
      node.setLocalScale(v);
    }
    if (n.contains("components")) {
      const json& cs = n["components"];
      if (!cs.is_array()) return fail(lines_.of(n, "components"), where + ": \"components\" must be a list");
      for (const json& c : cs)
        if (!makeComponent(c, node, n)) return false;
    }
    if (n.contains("children")) {
      const json& ch = n["children"];
      if (!ch.is_array()) return fail(lines_.of(n, "children"), where + ": \"children\" must be a list");
      if (depth + 1 > kMaxDepth) return fail(line, where + ": the node tree is too deep");
      for (const json& c : ch)
        if (!makeNode(ch, c, &node, depth + 1)) return false;
    }
    return true;
  }

  bool makeComponent(const json& c, SceneNode& node, const json& n) {
    const std::string onNode = " on node '" + node.name() + "'";
    if (!c.is_object()) return fail(lines_.of(n, "components"), "a component" + onNode + " is an object");
    const int line = lines_.of(c);
    if (!onlyKeys(c, {"type", "id", "enabled", "fields"}, "a component" + onNode)) return false;
    if (!c.contains("type") || !c["type"].is_string()) return fail(line, "a component" + onNode + " needs a \"type\"");
    const std::string type = c["type"];
    const ComponentTypeInfo* info = ComponentRegistry::instance().find(type);
    if (!info) return fail(lines_.of(c, "type"), "unknown component type '" + type + "'" + onNode);
    if (!info->create)
      return fail(lines_.of(c, "type"), "component type '" + type + "' cannot be made by a scene file");
    const std::string where = "component '" + type + "'" + onNode;
    Component& component = node.attach(info->create());
    if (c.contains("id")) {
      if (!c["id"].is_string()) return fail(lines_.of(c, "id"), where + ": \"id\" must be a string");
      if (!registerId(c["id"], Target{&node, &component, false, false}, lines_.of(c, "id"))) return false;
    }
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean())
        return fail(lines_.of(c, "enabled"), where + ": \"enabled\" must be true or false");
      component.setEnabled(c["enabled"].get<bool>());
    }
    const json* fields = nullptr;
    if (c.contains("fields")) {
      fields = &c["fields"];
      if (!fields->is_object()) return fail(lines_.of(c, "fields"), where + ": \"fields\" must be an object");
    }
    pending_.push_back({&component, info, fields, where});
    return true;
  }

  // ---- Field values ----

  bool applyFields(const PendingComponent& p) {
    // The registered class is the component's own class, so the most derived object is the owner.
    void* owner = dynamic_cast<void*>(p.component);
    return applyMembers(p.info->fields, owner, *p.fields, p.where);
  }

  bool applyMembers(const std::vector<FieldInfo>& members, void* owner, const json& object, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      const FieldInfo* f = nullptr;
      for (const FieldInfo& m : members)
        if (m.name == it.key()) f = &m;
      const int line = lines_.of(object, it.key());
      if (!f) return fail(line, "unknown field '" + it.key() + "' of " + where);
      if (!applyValue(*f, f->address(owner), it.value(), line, "field '" + it.key() + "' of " + where)) return false;
    }
    return true;
  }

  bool wrongType(int line, const std::string& where, const char* expected) {
    return fail(line, where + " expects " + expected);
  }

  bool readFloats(const json& v, float* out, std::size_t n, int line, const std::string& where) {
    if (!v.is_array() || v.size() != n)
      return wrongType(line, where,
                       n == 2   ? "a list of 2 numbers"
                       : n == 3 ? "a list of 3 numbers"
                                : "a list of 4 numbers");
    for (std::size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return wrongType(line, where, "numbers only");
      out[i] = v[i].get<float>();
    }
    return true;
  }

  bool readQuat(const json& v, Quat& q, int line, const std::string& where) {
    float f[4];
    if (v.is_array() && v.size() == 3) {
      if (!readFloats(v, f, 3, line, where)) return false;
      q = Quat::euler(f[0], f[1], f[2]);
      return true;
    }
    if (v.is_array() && v.size() == 4) {
      if (!readFloats(v, f, 4, line, where)) return false;
      q = Quat{f[0], f[1], f[2], f[3]};
      return true;
    }
    return wrongType(line, where, "3 Euler angles in degrees or a quaternion [x, y, z, w]");
  }

  bool readColor(const json& v, Rgba& c, int line, const std::string& where) {
    if (v.is_string()) {
      const std::string s = v;
      const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                           s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
      if (!shapeOk) return wrongType(line, where, "a colour \"#RRGGBB\" or \"#RRGGBBAA\", or a list of 3 or 4 numbers");
      auto channel = [&](std::size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
      c = Rgba{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
      return true;
    }
    float f[4] = {0, 0, 0, 1};
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      if (!readFloats(v, f, v.size(), line, where)) return false;
      c = Rgba{f[0], f[1], f[2], f[3]};
      return true;
    }
    return wrongType(line, where, "a colour \"#RRGGBB\" or \"#RRGGBBAA\", or a list of 3 or 4 numbers");
  }

  bool readInt(const json& v, std::int32_t& out, int line, const std::string& where) {
    if (!v.is_number_integer()) return wrongType(line, where, "a whole number");
    if (v.is_number_unsigned()
            ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
            : (v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
               v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()))
      return fail(line, where + " is out of the range of a 32-bit whole number");
    out = static_cast<std::int32_t>(v.get<std::int64_t>());
    return true;
  }

  bool readFloat(const json& v, float& out, int line, const std::string& where) {
    if (!v.is_number()) return wrongType(line, where, "a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return fail(line, where + " is out of the range of a 32-bit float");
    out = static_cast<float>(d);
    return true;
  }

  // A referenced node or component: by id first, then by a node name that only one node has.
  const Target* lookup(const json& v, int line, const std::string& where) {
    if (!v.is_string()) return wrongType(line, where, "null or the id of a node or component in this file"), nullptr;
    const std::string id = v;
    auto it = ids_.find(id);
    if (it == ids_.end()) return fail(line, where + " refers to the missing node or component '" + id + "'"), nullptr;
    if (it->second.ambiguous)
      return fail(line, where + " refers to '" + id + "', the name of several nodes; give the node an \"id\""), nullptr;
    return &it->second;
  }

  template <class T>
  bool readAsset(const json& v, T& out, int line, const std::string& where, const char* expected) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string()) return wrongType(line, where, "null or the id of an asset");
    auto it = assets_.find(v.get<std::string>());
    if (it == assets_.end()) return fail(line, where + " refers to the missing asset '" + v.get<std::string>() + "'");
    if (auto* a = std::get_if<T>(&it->second)) {
      out = *a;
      return true;
    }
    if constexpr (std::is_same_v<T, SpritePtr>) {
      // A texture where a sprite is expected stands for the whole texture.
      if (auto* t = std::get_if<TexturePtr>(&it->second)) {
        out = Sprite::create(*t);
        out->name = it->first;
        return true;
      }
    }
    return fail(line, where + " expects " + expected + ", but asset '" + it->first + "' is a " +
                          assetKindName(it->second.index()));
  }

  bool applyValue(const FieldInfo& f, void* addr, const json& v, int line, const std::string& where) {
    switch (f.kind) {
      case FieldKind::Bool:
        if (!v.is_boolean()) return wrongType(line, where, "true or false");
        *static_cast<bool*>(addr) = v.get<bool>();
        return true;
      case FieldKind::Int:
        return readInt(v, *static_cast<std::int32_t*>(addr), line, where);
      case FieldKind::Float:
        return readFloat(v, *static_cast<float*>(addr), line, where);
      case FieldKind::String:
        if (!v.is_string()) return wrongType(line, where, "a string");
        *static_cast<std::string*>(addr) = v.get<std::string>();
        return true;
      case FieldKind::Vec2:
        return readFloats(v, &static_cast<Vec2*>(addr)->x, 2, line, where);
      case FieldKind::Vec3:
        return readFloats(v, &static_cast<Vec3*>(addr)->x, 3, line, where);
      case FieldKind::Vec4:
        return readFloats(v, &static_cast<Vec4*>(addr)->x, 4, line, where);
      case FieldKind::Quat:
        return readQuat(v, *static_cast<Quat*>(addr), line, where);
      case FieldKind::Rgba:
        return readColor(v, *static_cast<Rgba*>(addr), line, where);
      case FieldKind::NodeRef: {
        auto* ref = static_cast<Ref<SceneNode>*>(addr);
        if (v.is_null()) {
          ref->reset();
          return true;
        }
        const Target* t = lookup(v, line, where);
        if (!t) return false;
        if (t->component)
          return fail(line, where + " expects a node, but '" + v.get<std::string>() + "' is a component");
        *ref = Ref<SceneNode>(t->node);
        return true;
      }
      case FieldKind::ComponentRef: {
        if (v.is_null()) return f.setComponent(addr, nullptr);
        const Target* t = lookup(v, line, where);
        if (!t) return false;
        const ComponentTypeInfo* wanted = ComponentRegistry::instance().find(f.componentType);
        const std::string wantedName = wanted ? wanted->name : std::string("component of the field's class");
        if (t->component) {
          if (f.setComponent(addr, t->component)) return true;
          const ComponentTypeInfo* has = ComponentRegistry::instance().typeOf(*t->component);
          return fail(line, where + " expects a " + wantedName + ", but '" + v.get<std::string>() + "' is a " +
                                (has ? has->name : std::string("component of another class")));
        }
        for (const auto& c : t->node->components())
          if (f.setComponent(addr, c.get())) return true;
        return fail(line, where + " expects a " + wantedName + ", but node '" + v.get<std::string>() + "' has none");
      }
      case FieldKind::Texture:
        return readAsset(v, *static_cast<TexturePtr*>(addr), line, where, "a texture");
      case FieldKind::Sprite:
        return readAsset(v, *static_cast<SpritePtr*>(addr), line, where, "a sprite");
      case FieldKind::AudioClip:
        return readAsset(v, *static_cast<AudioClipPtr*>(addr), line, where, "an audio clip");
      case FieldKind::Material:
        return readAsset(v, *static_cast<MaterialPtr*>(addr), line, where, "a material");
      case FieldKind::Font:
        return readAsset(v, *static_cast<FontPtr*>(addr), line, where, "a font");
      case FieldKind::Event:
        return readEvent(*static_cast<UIEvent*>(addr), v, line, where);
      case FieldKind::List: {
        if (!v.is_array()) return wrongType(line, where, "a list");
        f.listResize(addr, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
          const int elementLine = v[i].is_object() ? lines_.of(v[i]) : line;
          if (!applyValue(*f.element, f.listAt(addr, i), v[i], elementLine, where + ", entry " + std::to_string(i)))
            return false;
        }
        return true;
      }
      case FieldKind::Struct:
        if (!v.is_object()) return wrongType(line, where, ("an object with the fields of " + f.structName).c_str());
        return applyMembers(f.members, addr, v, f.structName + " in " + where);
    }
    return fail(line, where + " has a kind this loader does not know");
  }

  bool readArgument(const json& v, ArgKind kind, Argument& out, int line, const std::string& where) {
    switch (kind) {
      case ArgKind::None:
        return fail(line, where + " takes no argument");
      case ArgKind::Bool:
        if (!v.is_boolean()) return wrongType(line, where, "the argument true or false");
        out = v.get<bool>();
        return true;
      case ArgKind::Int: {
        std::int32_t i = 0;
        if (!readInt(v, i, line, where)) return false;
        out = i;
        return true;
      }
      case ArgKind::Float: {
        float x = 0;
        if (!readFloat(v, x, line, where)) return false;
        out = x;
        return true;
      }
      case ArgKind::String:
        if (!v.is_string()) return wrongType(line, where, "a string argument");
        out = v.get<std::string>();
        return true;
    }
    return false;
  }

  bool readEvent(UIEvent& event, const json& v, int line, const std::string& where) {
    if (!v.is_array()) return wrongType(line, where, "a list of bindings");
    event.bindings.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& b = v[i];
      const std::string bw = where + ", binding " + std::to_string(i);
      if (!b.is_object()) return wrongType(line, bw, "an object with \"target\" and \"operation\"");
      const int bl = lines_.of(b);
      if (!onlyKeys(b, {"target", "operation", "argument", "widgetValue"}, bw)) return false;
      if (!b.contains("target") || !b.contains("operation") || !b["operation"].is_string())
        return fail(bl, bw + " needs a \"target\" and an \"operation\"");
      const Target* t = lookup(b["target"], lines_.of(b, "target"), bw);
      if (!t) return false;
      const std::string op = b["operation"];
      const auto& registry = ComponentRegistry::instance();
      Component* target = nullptr;
      const OperationInfo* info = nullptr;
      if (t->component) {
        const ComponentTypeInfo* type = registry.typeOf(*t->component);
        info = type ? type->operation(op) : nullptr;
        target = t->component;
      } else {
        for (const auto& c : t->node->components()) {
          const ComponentTypeInfo* type = registry.typeOf(*c);
          if (const OperationInfo* o = type ? type->operation(op) : nullptr) {
            info = o;
            target = c.get();
            break;
          }
        }
      }
      if (!info)
        return fail(lines_.of(b, "operation"),
                    bw + ": '" + b["target"].get<std::string>() + "' has no operation '" + op + "'");
      UIEvent::Binding binding;
      binding.target = Ref<Component>(target);
      binding.operation = op;
      if (b.contains("widgetValue")) {
        if (!b["widgetValue"].is_boolean())
          return fail(lines_.of(b, "widgetValue"), bw + ": \"widgetValue\" must be true or false");
        binding.useWidgetValue = b["widgetValue"].get<bool>();
      }
      const std::string opWhere = bw + ": operation '" + op + "'";
      if (binding.useWidgetValue) {
        if (b.contains("argument"))
          return fail(lines_.of(b, "argument"), opWhere + " gets the widget's value; it takes no fixed argument too");
        if (info->argument == ArgKind::None) return fail(lines_.of(b, "widgetValue"), opWhere + " takes no argument");
      } else if (b.contains("argument")) {
        if (!readArgument(b["argument"], info->argument, binding.argument, lines_.of(b, "argument"), opWhere))
          return false;
      } else if (info->argument != ArgKind::None) {
        return fail(bl, opWhere + " needs an \"argument\" (or \"widgetValue\": true)");
      }
      event.bindings.push_back(std::move(binding));
    }
    return true;
  }

  const SceneFileSettings& settings_;
  std::string file_;
  const LineTable& lines_;
  Scene& scene_;
  std::string error_;
  std::map<std::string, Asset, std::less<>> assets_;
  std::map<std::string, Target, std::less<>> ids_;
  std::vector<PendingComponent> pending_;
};

// ---- Writing a live scene --------------------------------------------------------------------------

using ojson = nlohmann::ordered_json;

// The shortest text that reads back as the same float, so that 0.1f is written as 0.1.
ojson number(float f) {
  if (std::isnan(f)) f = 0;
  if (std::isinf(f)) f = f > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  return ojson::parse(FloatText::shortest(f));
}

class Writer {
 public:
  explicit Writer(const Scene& scene) : scene_(scene) {}

  std::string run() {
    // First pass: find what is referred to, so that those nodes and components get ids.
    collecting_ = true;
    build();
    assignIds();
    collecting_ = false;
    return build().dump(2) + "\n";
  }

 private:
  ojson build() {
    assets_ = ojson::object();
    assetIds_.clear();
    usedAssetIds_.clear();
    ojson nodes = ojson::array();
    for (std::size_t i = 0; i < scene_.rootCount(); ++i) nodes.push_back(node(*scene_.root(i)));
    ojson doc = ojson::object();
    doc["format"] = kFormatName;
    doc["version"] = kFormatVersion;
    if (!assets_.empty()) doc["assets"] = assets_;
    doc["nodes"] = std::move(nodes);
    return doc;
  }

  void assignIds() {
    std::set<std::string> used;
    auto unique = [&](std::string base) {
      std::string id = base;
      for (int k = 2; used.count(id); ++k) id = base + "#" + std::to_string(k);
      used.insert(id);
      return id;
    };
    scene_.forEachNode([&](SceneNode& n) {
      if (wanted_.count(&n)) ids_[&n] = unique(n.name());
      for (const auto& c : n.components())
        if (wanted_.count(c.get())) {
          const ComponentTypeInfo* info = ComponentRegistry::instance().typeOf(*c);
          ids_[c.get()] = unique(n.name() + "." + (info ? info->name : std::string("Component")));
        }
    });
  }

  ojson idOf(const Object* o) {
    if (collecting_) {
      wanted_.insert(o);
      return "";
    }
    auto it = ids_.find(o);
    return it == ids_.end() ? ojson(nullptr) : ojson(it->second);
  }

  static ojson floats(const float* v, std::size_t n) {
    ojson a = ojson::array();
    for (std::size_t i = 0; i < n; ++i) a.push_back(number(v[i]));
    return a;
  }

  ojson node(const SceneNode& n) {
    ojson j = ojson::object();
    j["name"] = n.name();
    if (!collecting_ && ids_.count(&n)) j["id"] = ids_[&n];
    if (!n.activeSelf()) j["active"] = false;
    const Vec3 p = n.localPosition();
    if (!(p == Vec3{})) j["position"] = floats(&p.x, 3);
    const Quat q = n.localRotation();
    if (!(q == Quat::identity())) j["rotation"] = floats(&q.x, 4);
    const Vec3 s = n.localScale();
    if (!(s == Vec3{1, 1, 1})) j["scale"] = floats(&s.x, 3);

    ojson components = ojson::array();
    for (const auto& c : n.components()) {
      const ComponentTypeInfo* info = ComponentRegistry::instance().typeOf(*c);
      if (!info) continue;  // a class that never registered cannot be named in a file
      ojson cj = ojson::object();
      cj["type"] = info->name;
      if (!collecting_ && ids_.count(c.get())) cj["id"] = ids_[c.get()];
      if (!c->enabled()) cj["enabled"] = false;
      // Only what differs from a new component, so that files stay short and follow changed defaults.
      const std::unique_ptr<Component> fresh = info->create ? info->create() : nullptr;
      ojson fields = ojson::object();
      for (const FieldInfo& f : info->fields) {
        ojson v = value(f, f.address(dynamic_cast<void*>(c.get())));
        if (fresh) {
          quiet_ = true;
          const ojson d = value(f, f.address(dynamic_cast<void*>(fresh.get())));
          quiet_ = false;
          if (d == v) continue;
        }
        fields[f.name] = std::move(v);
      }
      if (!fields.empty()) cj["fields"] = std::move(fields);
      components.push_back(std::move(cj));
    }
    if (!components.empty()) j["components"] = std::move(components);

    if (n.childCount() > 0) {
      ojson children = ojson::array();
      for (std::size_t i = 0; i < n.childCount(); ++i) children.push_back(node(*n.child(i)));
      j["children"] = std::move(children);
    }
    return j;
  }

  bool inScene(const SceneNode* n) const { return n && &n->scene() == &scene_; }

  ojson reference(const Object* o) { return quiet_ ? ojson("") : idOf(o); }

  ojson value(const FieldInfo& f, void* addr) {
    switch (f.kind) {
      case FieldKind::Bool:
        return *static_cast<bool*>(addr);
      case FieldKind::Int:
        return *static_cast<std::int32_t*>(addr);
      case FieldKind::Float:
        return number(*static_cast<float*>(addr));
      case FieldKind::String:
        return *static_cast<std::string*>(addr);
      case FieldKind::Vec2:
        return floats(&static_cast<Vec2*>(addr)->x, 2);
      case FieldKind::Vec3:
        return floats(&static_cast<Vec3*>(addr)->x, 3);
      case FieldKind::Vec4:
        return floats(&static_cast<Vec4*>(addr)->x, 4);
      case FieldKind::Quat:
        return floats(&static_cast<Quat*>(addr)->x, 4);
      case FieldKind::Rgba:
        return floats(&static_cast<Rgba*>(addr)->r, 4);
      case FieldKind::NodeRef: {
        SceneNode* n = static_cast<Ref<SceneNode>*>(addr)->get();
        return inScene(n) ? reference(n) : ojson(nullptr);
      }
      case FieldKind::ComponentRef: {
        Component* c = f.getComponent(addr);
        return c && c->attached() && inScene(&c->node()) ? reference(c) : ojson(nullptr);
      }
      case FieldKind::Texture:
        return textureId(*static_cast<TexturePtr*>(addr));
      case FieldKind::Sprite:
        return spriteId(*static_cast<SpritePtr*>(addr));
      case FieldKind::AudioClip: {
        const AudioClipPtr& clip = *static_cast<AudioClipPtr*>(addr);
        return clip ? fileAsset(clip.get(), "audio", clip->name) : ojson(nullptr);
      }
      case FieldKind::Font: {
        const FontPtr& font = *static_cast<FontPtr*>(addr);
        return font ? fileAsset(font.get(), "font", font->name) : ojson(nullptr);
      }
      case FieldKind::Material:
        return materialId(*static_cast<MaterialPtr*>(addr));
      case FieldKind::Event:
        return event(*static_cast<UIEvent*>(addr));
      case FieldKind::List: {
        ojson a = ojson::array();
        const std::size_t n = f.listSize(addr);
        for (std::size_t i = 0; i < n; ++i) a.push_back(value(*f.element, f.listAt(addr, i)));
        return a;
      }
      case FieldKind::Struct: {
        ojson o = ojson::object();
        for (const FieldInfo& m : f.members) o[m.name] = value(m, m.address(addr));
        return o;
      }
    }
    return nullptr;
  }

  ojson event(const UIEvent& e) {
    ojson a = ojson::array();
    for (const UIEvent::Binding& b : e.bindings) {
      Component* target = b.target.get();
      if (!target || !target->attached() || !inScene(&target->node())) continue;
      ojson j = ojson::object();
      j["target"] = reference(target);
      j["operation"] = b.operation;
      if (b.useWidgetValue) {
        j["widgetValue"] = true;
      } else if (const auto* v = std::get_if<bool>(&b.argument)) {
        j["argument"] = *v;
      } else if (const auto* i = std::get_if<std::int32_t>(&b.argument)) {
        j["argument"] = *i;
      } else if (const auto* x = std::get_if<float>(&b.argument)) {
        j["argument"] = number(*x);
      } else if (const auto* t = std::get_if<std::string>(&b.argument)) {
        j["argument"] = *t;
      }
      a.push_back(std::move(j));
    }
    return a;
  }

  // Assets: each live asset once, under an id made from its name.
  std::string newAssetId(const std::string& name) {
    const std::string base = name.empty() ? std::string("asset") : name;
    std::string id = base;
    for (int k = 2; usedAssetIds_.count(id); ++k) id = base + "#" + std::to_string(k);
    usedAssetIds_.insert(id);
    return id;
  }

  template <class F>
  ojson asset(const void* key, const std::string& name, F describe) {
    if (quiet_) return key ? ojson("") : ojson(nullptr);
    if (auto it = assetIds_.find(key); it != assetIds_.end()) return it->second;
    ojson description = describe();
    if (description.is_null()) return nullptr;  // made while the game ran: no file to name
    const std::string id = newAssetId(name);
    assetIds_[key] = id;
    assets_[id] = std::move(description);
    return id;
  }

  // A file asset's description, or null for one that no scene file loaded.
  static ojson fileDescription(const void* a, const char* type, const std::string& name) {
    const std::string path = AssetOrigins::instance().pathOf(a);
    if (path.empty()) return nullptr;
    ojson j = ojson::object();
    j["type"] = type;
    j["path"] = path;
    if (name != stem(path)) j["name"] = name;
    return j;
  }

  ojson fileAsset(const void* a, const char* type, const std::string& name) {
    return asset(a, name, [&] { return fileDescription(a, type, name); });
  }

  ojson textureId(const TexturePtr& t) {
    if (!t) return nullptr;
    return asset(t.get(), t->name, [&] {
      ojson j = fileDescription(t.get(), "texture", t->name);
      if (!j.is_null() && t->wrapMode == WrapMode::Repeat) j["wrap"] = "repeat";
      if (!j.is_null() && t->filterMode == FilterMode::Point) j["filter"] = "point";
      return j;
    });
  }

  ojson spriteId(const SpritePtr& s) {
    if (!s) return nullptr;
    return asset(s.get(), s->name, [&]() -> ojson {
      const ojson texture = textureId(s->texture);
      if (texture.is_null()) return nullptr;
      ojson j = ojson::object();
      j["type"] = "sprite";
      j["texture"] = texture;
      j["rect"] = floats(&s->rect.x, 4);
      j["pivot"] = floats(&s->pivot.x, 2);
      j["pixelsPerUnit"] = number(s->pixelsPerUnit);
      return j;
    });
  }

  ojson materialId(const MaterialPtr& m) {
    if (!m) return nullptr;
    return asset(m.get(), m->name, [&]() -> ojson {
      ojson j = ojson::object();
      j["type"] = "material";
      j["color"] = floats(&m->color.r, 4);
      if (m->mainTexture) {
        const ojson texture = textureId(m->mainTexture);
        if (!texture.is_null()) j["texture"] = texture;
      }
      return j;
    });
  }

  const Scene& scene_;
  bool collecting_ = false;
  bool quiet_ = false;  // describing a new component's defaults: no ids, no assets
  std::set<const Object*> wanted_;
  std::map<const Object*, std::string> ids_;
  ojson assets_;
  std::map<const void*, std::string> assetIds_;
  std::set<std::string> usedAssetIds_;
};

bool parseWithLines(const std::string& text, const std::string& fileName, json& doc, LineTable& lines,
                    std::string& error) {
  int lineFeeds = 0;
  LineSax sax(doc, lines, lineFeeds);
  LineCountingIterator first{text.data(), &lineFeeds};
  LineCountingIterator last{text.data() + text.size(), &lineFeeds};
  bool ok = false;
  try {
    ok = json::sax_parse(first, last, &sax);
  } catch (const std::exception& e) {
    sax.error = std::string("the file cannot be read: ") + e.what();
  }
  if (ok) return true;
  error = fileName + (sax.errorLine > 0 ? ":" + std::to_string(sax.errorLine) : std::string()) + ": " +
          (sax.error.empty() ? std::string("the file is not valid JSON") : sax.error);
  return false;
}

bool readText(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": the file cannot be read: " + ec.message();
    return false;
  }
  if (size > maxBytes) {
    error = file.string() + ": the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) {
    error = file.string() + ": the file cannot be read";
    return false;
  }
  text = s.str();
  return true;
}

}  // namespace

// ---- SceneFileSource -------------------------------------------------------------------------------

SceneFileSource::SceneFileSource(SceneFileSettings settings) : settings_(std::move(settings)) {}

std::optional<std::filesystem::path> SceneFileSource::fileFor(const std::string& path) const {
  if (!isSafeRelative(path)) return std::nullopt;
  const bool hasExtension = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  return settings_.sceneRoot / (hasExtension ? path : path + settings_.extension);
}

bool SceneFileSource::canLoad(const std::string& path) const {
  const auto file = fileFor(path);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

bool SceneFileSource::build(const std::string& path, Scene& scene, std::string& error) {
  const auto file = fileFor(path);
  if (!file) {
    error = "Scene '" + path + "' couldn't be loaded: scene paths are relative and stay inside the scene folder";
    return false;
  }
  std::string text;
  if (!readText(*file, settings_.maxFileBytes, text, error)) return false;
  return buildFromText(text, file->string(), scene, error);
}

bool SceneFileSource::buildFromText(const std::string& text, const std::string& fileName, Scene& scene,
                                    std::string& error) {
  json doc;
  LineTable lines;
  if (!parseWithLines(text, fileName, doc, lines, error)) return false;
  Loader loader(settings_, fileName, lines, scene);
  bool ok = false;
  try {
    ok = loader.load(doc);
  } catch (const std::exception& e) {  // out of memory in a huge list, or a value the checks let through
    error = fileName + ": the file cannot be used: " + e.what();
    return false;
  }
  if (!ok) error = loader.error();
  return ok;
}

// ---- Build list ------------------------------------------------------------------------------------

bool readBuildList(const std::filesystem::path& file, std::vector<std::string>& paths, std::string& error) {
  std::string text;
  if (!readText(file, 1u << 20, text, error)) return false;
  json doc;
  LineTable lines;
  if (!parseWithLines(text, file.string(), doc, lines, error)) return false;
  if (!doc.is_array()) {
    error = file.string() + ":1: a build list is a JSON list of scene paths";
    return false;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (!doc[i].is_string() || !isSafeRelative(doc[i].get<std::string>())) {
      error = file.string() + ": entry " + std::to_string(i) +
              " of the build list is not a relative scene path inside the scene folder";
      return false;
    }
    out.push_back(doc[i].get<std::string>());
  }
  paths = std::move(out);
  return true;
}

bool loadBuildList(Engine& engine, const std::filesystem::path& file) {
  std::vector<std::string> paths;
  std::string error;
  if (!readBuildList(file, paths, error)) {
    engine.log().error("The build list couldn't be read: " + error);
    return false;
  }
  engine.setBuildList(std::move(paths));
  return true;
}

// ---- Saving ----------------------------------------------------------------------------------------

std::string saveSceneText(const Scene& scene) { return Writer(scene).run(); }

}  // namespace tess
