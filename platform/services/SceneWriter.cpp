// Writing a live scene as a scene file.
#include "platform/services/detail/SceneWriter.h"

#include "platform/SceneNode.h"
#include "platform/services/SceneFile.h"
#include "platform/services/detail/AssetOrigins.h"

namespace tess {

namespace scenefile {

// Builds the document twice. The first result is thrown away: it only fills wanted_, since a
// reference may point to a node that was written before the reference was met. The second build
// then has the ids ready.
std::string SceneWriter::run() {
  // First pass: find what is referred to, so that those nodes and components get ids.
  collecting_ = true;
  build();
  assignIds();
  collecting_ = false;
  return build().dump(2) + "\n";
}

ojson SceneWriter::build() {
  // Both passes must start with empty asset tables. Ids kept from the first would make asset()
  // return early and leave the descriptions out of the file.
  assets_ = ojson::object();
  assetIds_.clear();
  usedAssetIds_.clear();
  ojson nodes = ojson::array();
  // Writing the nodes fills assets_, so this must come before assets_ is put into the document,
  // although "assets" stands first there.
  for (std::size_t i = 0; i < scene_.rootCount(); ++i) nodes.push_back(node(*scene_.root(i)));
  ojson doc = ojson::object();
  doc["format"] = kFormatName;
  doc["version"] = kFormatVersion;
  if (!assets_.empty()) doc["assets"] = assets_;
  doc["nodes"] = std::move(nodes);
  return doc;
}

// Gives ids only to what the first pass saw referred to. Three such nodes named "Door" get "Door",
// "Door#2" and "Door#3". The first may equal the name of another node: on loading, an id outranks
// a name.
void SceneWriter::assignIds() {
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

ojson SceneWriter::idOf(const Object* o) {
  // The first pass only notes the target; the empty text goes into a document that is thrown away.
  if (collecting_) {
    wanted_.insert(o);
    return "";
  }
  auto it = ids_.find(o);
  // Ids were given to this scene's nodes and components only, so a target elsewhere becomes null.
  return it == ids_.end() ? ojson(nullptr) : ojson(it->second);
}

ojson SceneWriter::node(const SceneNode& n) {
  ojson j = ojson::object();
  j["name"] = n.name();
  if (!collecting_ && ids_.count(&n)) j["id"] = ids_[&n];
  // Values left out here and below must be the ones a newly made node has, as the reader sets
  // nothing for a missing key.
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
      // Worked out before the comparison with the default, so the first pass also sees references
      // in fields that are then left out.
      ojson v = value(f, f.address(dynamic_cast<void*>(c.get())));
      // Without a create function there is nothing to compare with, and all fields are written.
      if (fresh) {
        // Keeps the default component's assets out of the file: asset() then gives "" for a set
        // asset and null for none. Real ids are not empty, so a set asset differs from the default
        // and is written, while null on both sides is left out.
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

// Assets: each live asset once, under an id made from its name.
std::string SceneWriter::newAssetId(const std::string& name) {
  // An id must not be empty, as asset() uses empty text as its mark in quiet mode.
  const std::string base = name.empty() ? std::string("asset") : name;
  std::string id = base;
  for (int k = 2; usedAssetIds_.count(id); ++k) id = base + "#" + std::to_string(k);
  usedAssetIds_.insert(id);
  return id;
}

// `key` is the asset's address, so an asset used by many fields is described once and later uses
// get the same id.
template <class F>
ojson SceneWriter::asset(const void* key, const std::string& name, F describe) {
  if (quiet_) return key ? ojson("") : ojson(nullptr);
  if (auto it = assetIds_.find(key); it != assetIds_.end()) return it->second;
  // Described before the id is taken: a null result then uses up no id, and a sprite's texture
  // enters assets_ ahead of the sprite.
  ojson description = describe();
  if (description.is_null()) return nullptr;  // made while the game ran: no file to name
  const std::string id = newAssetId(name);
  assetIds_[key] = id;
  assets_[id] = std::move(description);
  return id;
}

// A file asset's description, or null for one that no scene file loaded.
ojson SceneWriter::fileDescription(const void* a, const char* type, const std::string& name) {
  const std::string path = AssetOrigins::instance().pathOf(a);
  if (path.empty()) return nullptr;
  ojson j = ojson::object();
  j["type"] = type;
  j["path"] = path;
  // The reader takes the stem when "name" is missing, so "ui/logo.png" named "logo" needs no key.
  if (name != stem(path)) j["name"] = name;
  return j;
}

ojson SceneWriter::fileAsset(const void* a, const char* type, const std::string& name) {
  return asset(a, name, [&] { return fileDescription(a, type, name); });
}

ojson SceneWriter::textureId(const TexturePtr& t) {
  if (!t) return nullptr;
  return asset(t.get(), t->name, [&] {
    ojson j = fileDescription(t.get(), "texture", t->name);
    // The null test is needed: setting a key on a null value would turn it into an object, and a
    // texture without a file would seem to have a description.
    if (!j.is_null() && t->wrapMode == WrapMode::Repeat) j["wrap"] = "repeat";
    if (!j.is_null() && t->filterMode == FilterMode::Point) j["filter"] = "point";
    return j;
  });
}

ojson SceneWriter::spriteId(const SpritePtr& s) {
  if (!s) return nullptr;
  return asset(s.get(), s->name, [&]() -> ojson {
    const ojson texture = textureId(s->texture);
    // The reader refuses a sprite without a texture, so a sprite whose texture has no file is
    // written as null.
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

ojson SceneWriter::materialId(const MaterialPtr& m) {
  if (!m) return nullptr;
  return asset(m.get(), m->name, [&]() -> ojson {
    ojson j = ojson::object();
    j["type"] = "material";
    j["color"] = floats(&m->color.r, 4);
    if (m->mainTexture) {
      const ojson texture = textureId(m->mainTexture);
      // Unlike a sprite, a material can do without its texture, so it is still written, with the
      // key left out.
      if (!texture.is_null()) j["texture"] = texture;
    }
    return j;
  });
}

}  // namespace scenefile

// A new writer for each call, so that ids and asset tables do not carry over from one save to the
// next.
std::string saveSceneText(const Scene& scene) { return scenefile::SceneWriter(scene).run(); }

}  // namespace tess
