// Scene files: a parsed document walked against the component registry.
#include "platform/services/detail/SceneReader.h"

#include "platform/SceneNode.h"
#include "platform/services/PathInside.h"
#include "platform/services/detail/AssetOrigins.h"

#include <algorithm>
#include <system_error>

namespace tess::scenefile {

// `index` is not checked: it must be 0 to 4, and the order of the names has to agree with the
// numbering the callers use.
const char* SceneReader::assetKindName(std::size_t index) {
  static const char* names[] = {"texture", "sprite", "audio", "font", "material"};
  return names[index];
}

// Works in a fixed order: header, assets, nodes with their components, and field values last. The
// fields wait in pending_ until the whole tree stands, so that by then ids_ holds the ids and
// names of nodes that come later in the file too. The first failure ends the load, with its
// message in error_.
bool SceneReader::load(const json& doc) {
  if (!doc.is_object()) return fail(lines_.of(doc), "a scene file is one JSON object");
  if (!onlyKeys(doc, {"format", "version", "assets", "nodes"}, "the scene")) return false;
  // `doc` is const, and operator[] on a const object must not be given a missing key, so contains
  // comes first here and in the checks below. A "format" that is not a string simply compares
  // unequal.
  if (!doc.contains("format") || doc["format"] != kFormatName)
    return fail(lines_.of(doc, "format"),
                std::string("the file is not a scene file: \"format\" must be \"") + kFormatName + "\"");
  if (!doc.contains("version") || !doc["version"].is_number_integer())
    return fail(lines_.of(doc, "version"), "the scene file has no whole-number \"version\"");
  const json& v = doc["version"];
  // A version beyond the signed range is still a version number, not a negative one.
  const std::string version =
      v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>()) : std::to_string(v.get<std::int64_t>());
  if (v.is_number_unsigned() ? v.get<std::uint64_t>() > kFormatVersion
                             : (v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > kFormatVersion))
    return fail(lines_.of(doc, "version"), "the scene file has format version " + version +
                                               "; this game reads version " + std::to_string(kFormatVersion));
  if (doc.contains("assets") && !loadAssets(doc, doc["assets"])) return false;
  if (!doc.contains("nodes") || !doc["nodes"].is_array())
    return fail(lines_.of(doc, "nodes"), "the scene file has no \"nodes\" list");
  for (const json& n : doc["nodes"])
    if (!makeNode(doc["nodes"], n, nullptr, 0)) return false;
  // A component without "fields" is in the list with a null pointer and keeps the values it was
  // created with.
  for (const PendingComponent& p : pending_)
    if (p.fields && !applyFields(p)) return false;
  return true;
}

// Returns false in every case, so a check can record its message and leave in one statement. A
// line of 0 or less means that no line is known, and the message then carries the file name alone.
bool SceneReader::fail(int line, const std::string& text) {
  // Names in messages are cut where they are quoted; this bounds what any message can echo.
  constexpr std::size_t kLongest = 1024;
  error_ = file_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
           (text.size() > kLongest ? shown(text.substr(0, kLongest)) : text);
  return false;
}

// Refusing unknown keys turns a misspelled optional key into an error; otherwise "postion" would
// be skipped silently and the node would stay at its default place.
bool SceneReader::onlyKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& what) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) return fail(lines_.of(object, it.key()), "unknown key '" + shown(it.key()) + "' in " + what);
  }
  return true;
}

// Assets are visited twice, so a sprite may stand before its texture in the file. Sprites and
// materials refer to textures but not to each other, which is why two passes are enough.
bool SceneReader::loadAssets(const json& doc, const json& assets) {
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
      // Pass 0 takes whatever is not derived and pass 1 only sprites and materials, so each asset
      // is loaded once. An unknown type counts as not derived and fails in pass 0, through
      // loadAsset.
      if ((pass == 1) != derived) continue;
      if (!loadAsset(id, type, a, line)) return false;
    }
  }
  return true;
}

// On success `out` is the full path for opening the file and `relative` is the path as the scene
// file spells it, which the callers need for default names, the texture key and AssetOrigins.
bool SceneReader::assetPath(const std::string& id, const json& a, std::filesystem::path& out, std::string& relative) {
  if (!a.contains("path") || !a["path"].is_string()) return fail(lines_.of(a), "asset '" + id + "' needs a \"path\"");
  relative = a["path"].get<std::string>();
  if (!isSafeRelative(relative) || !resolvesInside(settings_.assetRoot, settings_.assetRoot / relative))
    return fail(lines_.of(a, "path"), "asset '" + id + "' has the path '" + shown(relative) +
                                          "'; asset paths are relative to the asset folder and stay inside it");
  out = settings_.assetRoot / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(out, ec))
    return fail(lines_.of(a, "path"), "asset '" + id + "' refers to the missing file '" + relative + "'");
  return true;
}

// Leaves `name` alone when the key is absent, so callers put the default in first: the stem of the
// path for files, the asset id for sprites and materials.
bool SceneReader::optionalName(const std::string& id, const json& a, std::string& name) {
  if (!a.contains("name")) return true;
  if (!a["name"].is_string()) return fail(lines_.of(a, "name"), "the \"name\" of asset '" + id + "' must be a string");
  name = a["name"];
  return true;
}

// Each branch stores its asset under `id` only after its checks have passed. Audio clips and fonts
// are not opened here beyond the test that the file exists; they just carry its path, whereas a
// texture is decoded at once.
bool SceneReader::loadAsset(const std::string& id, const std::string& type, const json& a, int line) {
  std::filesystem::path full;
  std::string relative;
  if (type == "texture") {
    if (!onlyKeys(a, {"type", "path", "name", "wrap", "filter"}, "texture '" + id + "'")) return false;
    if (!assetPath(id, a, full, relative)) return false;
    std::string name = stem(relative);
    if (!optionalName(id, a, name)) return false;
    WrapMode wrap = WrapMode::Clamp;
    FilterMode filter = FilterMode::Bilinear;
    if (a.contains("wrap")) {
      const json& w = a["wrap"];
      if (w == "clamp")
        wrap = WrapMode::Clamp;
      else if (w == "repeat")
        wrap = WrapMode::Repeat;
      else
        return fail(lines_.of(a, "wrap"), "texture '" + id + "': \"wrap\" is \"clamp\" or \"repeat\"");
    }
    if (a.contains("filter")) {
      const json& f = a["filter"];
      if (f == "point")
        filter = FilterMode::Point;
      else if (f == "bilinear")
        filter = FilterMode::Bilinear;
      else
        return fail(lines_.of(a, "filter"), "texture '" + id + "': \"filter\" is \"point\" or \"bilinear\"");
    }
    // One picture named by many assets is decoded once; assets that differ only in their id share it.
    const std::string key = std::filesystem::path(relative).lexically_normal().string() + '\n' + name + '\n' +
                            (wrap == WrapMode::Repeat ? "r" : "c") + (filter == FilterMode::Point ? "p" : "b");
    // The key holds everything that is stored on the texture object: the normalized path, the
    // name, the wrap mode and the filter. "ui/./a.png" and "ui/a.png" therefore share one texture,
    // but the same picture under another "name" or with "repeat" is decoded again, since changing
    // a shared object would alter the other asset too. A hit returns before the memory count, so
    // sharing costs nothing.
    if (auto it = textures_.find(key); it != textures_.end()) {
      assets_[id] = it->second;
      return true;
    }
    DecodeResult r = ImageCodec::decodeFile(full.string(), settings_.pictureLimits);
    if (!r.texture) return fail(lines_.of(a, "path"), "texture '" + id + "' cannot be used: " + r.error);
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // the narrower type of the dimensions.
    const std::size_t bytes = static_cast<std::size_t>(r.texture->width()) * r.texture->height() * 4;
    // Compares with what is left instead of adding, so the sum cannot overflow, and the min keeps
    // the subtraction from going below zero. With a limit of 512 MB and 500 MB used, 12 MB are
    // left: a texture of 1024 x 1024 (4 MB) fits, one of 2048 x 2048 (16 MB) is refused.
    if (bytes > settings_.maxTextureBytes - std::min(textureBytes_, settings_.maxTextureBytes))
      return fail(lines_.of(a, "path"), "texture '" + id +
                                            "' cannot be used: the scene's textures would take more than its " +
                                            std::to_string(settings_.maxTextureBytes >> 20) + " MB of memory");
    textureBytes_ += bytes;
    r.texture->name = std::move(name);
    r.texture->wrapMode = wrap;
    r.texture->filterMode = filter;
    AssetOrigins::instance().remember(r.texture, relative);
    textures_[key] = r.texture;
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
    // A material has no file to take a name from, so its id serves as the default.
    m->name = id;
    if (!optionalName(id, a, m->name)) return false;
    const std::string where = "material '" + id + "'";
    if (a.contains("color") && !readColor(a["color"], m->color, lines_.of(a, "color"), where + ", key 'color'"))
      return false;
    // A null texture is allowed and leaves mainTexture as the new material has it, the same as
    // leaving out the key.
    if (a.contains("texture") && !a["texture"].is_null()) {
      const TexturePtr* t = textureAsset(a["texture"], lines_.of(a, "texture"), where);
      if (!t) return false;
      m->mainTexture = *t;
    }
    assets_[id] = m;
  } else {
    return fail(line, "asset '" + id + "' has the unknown type '" + shown(type) +
                          "' (texture, sprite, audio, font or material)");
  }
  return true;
}

// Returns null after recording the failure; the comma operator drops the false from fail and
// yields nullptr. The result points into assets_, and both callers finish with it before they add
// their own entry. Textures are in place by then because sprites and materials load in the second
// pass.
const TexturePtr* SceneReader::textureAsset(const json& v, int line, const std::string& where) {
  if (!v.is_string()) return fail(line, where + ": a texture is named by its asset id"), nullptr;
  auto it = assets_.find(v.get<std::string>());
  if (it == assets_.end())
    return fail(line, where + " refers to the missing asset '" + v.get<std::string>() + "'"), nullptr;
  const TexturePtr* t = std::get_if<TexturePtr>(&it->second);
  if (!t) return fail(line, where + ": asset '" + it->first + "' is not a texture"), nullptr;
  return t;
}

bool SceneReader::loadSprite(const std::string& id, const json& a) {
  if (!onlyKeys(a, {"type", "name", "texture", "rect", "pivot", "pixelsPerUnit"}, "sprite '" + id + "'")) return false;
  const std::string where = "sprite '" + id + "'";
  if (!a.contains("texture")) return fail(lines_.of(a), where + " needs a \"texture\"");
  const TexturePtr* t = textureAsset(a["texture"], lines_.of(a, "texture"), where);
  if (!t) return false;
  const TexturePtr& texture = *t;
  // Without a "rect" the sprite covers the whole texture.
  RectF rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  if (a.contains("rect")) {
    float v[4];
    if (!readFloats(a["rect"], v, 4, lines_.of(a, "rect"), where + ", key 'rect'")) return false;
    rect = {v[0], v[1], v[2], v[3]};
    // The far edge may touch the border of the texture but not pass it: on a texture 128 wide, x
    // 64 with width 64 ends at 128 and is accepted, x 96 with width 64 ends at 160 and is refused.
    // Empty rectangles are refused as well.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > static_cast<float>(texture->width()) ||
        rect.y + rect.height > static_cast<float>(texture->height()))
      return fail(lines_.of(a, "rect"), where + ": the rectangle does not lie inside its texture of " +
                                            std::to_string(texture->width()) + " x " +
                                            std::to_string(texture->height()) + " pixels");
  }
  // The default pivot is the middle. A given pivot is not held to the range 0 to 1, so it may lie
  // outside the rectangle.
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
    if (!readFloat(p, ppu, lines_.of(a, "pixelsPerUnit"), where + ", key 'pixelsPerUnit'")) return false;
  }
  SpritePtr s = Sprite::create(texture, rect, pivot, ppu);
  s->name = id;
  if (!optionalName(id, a, s->name)) return false;
  assets_[id] = s;
  return true;
}

// Ids and node names share one table, and `named` tells them apart. Ids must be unique; names may
// repeat. Two nodes called "Button" leave the first one in the table, marked ambiguous, and a
// third changes nothing more. If some object then has the id "Button", it takes over the entry,
// whichever comes first in the file.
bool SceneReader::registerId(const std::string& id, Target t, int line) {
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
  // Replaces the whole entry, so the mark that the name was ambiguous goes with it: the id names
  // one object.
  it->second = t;
  return true;
}

// Makes the node, then its components, then its children by recursion, so pending_ lists a
// parent's components before those of its descendants. The node joins the scene before its
// remaining keys are checked, because the ids, transform setters and components all need the live
// object.
bool SceneReader::makeNode(const json& list, const json& n, SceneNode* parent, std::size_t depth) {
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
  // The id goes in before the name, but the order does not decide: a node whose id equals its own
  // name keeps the id entry, as registerId lets an id win either way.
  if (!registerId(name, Target{&node, nullptr, true, false}, line)) return false;

  if (n.contains("active")) {
    if (!n["active"].is_boolean()) return fail(lines_.of(n, "active"), where + ": \"active\" must be true or false");
    node.setActive(n["active"].get<bool>());
  }
  if (n.contains("position")) {
    Vec3 p;
    // Reads three floats starting at p.x, which relies on x, y and z lying next to each other in
    // Vec3; the scale below does the same.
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
    // A single number is a uniform scale: 2 gives {2, 2, 2}.
    if (s.is_number()) {
      float f = 0;
      if (!readFloat(s, f, lines_.of(n, "scale"), where + ", key 'scale'")) return false;
      v = {f, f, f};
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
    // Roots have depth 0. The bound keeps a deeply nested file from exhausting the call stack
    // through this recursion. It is tested before the list is walked, so a node at the deepest
    // level may not even have an empty "children" list.
    if (depth + 1 > kMaxDepth) return fail(line, where + ": the node tree is too deep");
    for (const json& c : ch)
      if (!makeNode(ch, c, &node, depth + 1)) return false;
  }
  return true;
}

// Creates and attaches the component but leaves its field values for later, as they may refer to
// objects that are not made yet. Only the shape of "fields" is checked here; its names and values
// are checked in applyMembers.
bool SceneReader::makeComponent(const json& c, SceneNode& node, const json& n) {
  const std::string onNode = " on node '" + node.name() + "'";
  if (!c.is_object()) return fail(lines_.of(n, "components"), "a component" + onNode + " is an object");
  const int line = lines_.of(c);
  if (!onlyKeys(c, {"type", "id", "enabled", "fields"}, "a component" + onNode)) return false;
  if (!c.contains("type") || !c["type"].is_string()) return fail(line, "a component" + onNode + " needs a \"type\"");
  const std::string type = c["type"];
  const ComponentTypeInfo* info = ComponentRegistry::instance().find(type);
  if (!info) return fail(lines_.of(c, "type"), "unknown component type '" + shown(type) + "'" + onNode);
  // A class can be registered without a create function; it is then known by name but cannot be
  // made from a file.
  if (!info->create) return fail(lines_.of(c, "type"), "component type '" + type + "' cannot be made by a scene file");
  const std::string where = "component '" + type + "'" + onNode;
  Component& component = node.attach(info->create());
  if (c.contains("id")) {
    if (!c["id"].is_string()) return fail(lines_.of(c, "id"), where + ": \"id\" must be a string");
    if (!registerId(c["id"], Target{&node, &component, false, false}, lines_.of(c, "id"))) return false;
  }
  if (c.contains("enabled")) {
    if (!c["enabled"].is_boolean()) return fail(lines_.of(c, "enabled"), where + ": \"enabled\" must be true or false");
    component.setEnabled(c["enabled"].get<bool>());
  }
  const json* fields = nullptr;
  if (c.contains("fields")) {
    fields = &c["fields"];
    if (!fields->is_object()) return fail(lines_.of(c, "fields"), where + ": \"fields\" must be an object");
  }
  // `fields` points into the parsed document and is not a copy, so the document must stay
  // unchanged until load has applied the fields.
  pending_.push_back({&component, info, fields, where});
  return true;
}

// `p.fields` must not be null; load checks that before calling. dynamic_cast to void* yields the
// address of the complete object, which can differ from that of its Component part under multiple
// inheritance, and the field addresses are worked out from this one.
bool SceneReader::applyFields(const PendingComponent& p) {
  // The registered class is the component's own class, so the most derived object is the owner.
  void* owner = dynamic_cast<void*>(p.component);
  return applyMembers(p.info->fields, owner, *p.fields, p.where);
}

// Walks the keys of the file and not the registered members, so a member the file leaves out keeps
// its default and a key without a member is an error. Values are written as they are read: those
// before a failing one are already set in the object.
bool SceneReader::applyMembers(const std::vector<FieldInfo>& members, void* owner, const json& object,
                               const std::string& where) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const FieldInfo* f = nullptr;
    for (const FieldInfo& m : members)
      if (m.name == it.key()) f = &m;
    const int line = lines_.of(object, it.key());
    if (!f) return fail(line, "unknown field '" + shown(it.key()) + "' of " + where);
    // The description grows with the path to the value, for example "field 'speed' of component
    // 'Mover' on node 'Lift'", so an error deep in the file still names its place.
    if (!applyValue(*f, f->address(owner), it.value(), line, "field '" + it.key() + "' of " + where)) return false;
  }
  return true;
}

}  // namespace tess::scenefile
