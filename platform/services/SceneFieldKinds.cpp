// Field values of each field kind: read from a scene file and written back.
#include "platform/services/detail/SceneReader.h"
#include "platform/services/detail/SceneWriter.h"

#include "core/FloatText.h"
#include "platform/SceneNode.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tess::scenefile {

// ---- Reading ---------------------------------------------------------------------------------------

bool SceneReader::wrongType(int line, const std::string& where, const char* expected) {
  return fail(line, where + " expects " + expected);
}

// The list must have exactly n entries, and out must have room for n floats in a row; applyValue
// passes the first member of a vector for this. Entries are stored as they are read, so [1, 2,
// "x"] leaves 1 and 2 in place before it fails.
bool SceneReader::readFloats(const json& v, float* out, std::size_t n, int line, const std::string& where) {
  if (!v.is_array() || v.size() != n)
    return wrongType(line, where,
                     n == 2   ? "a list of 2 numbers"
                     : n == 3 ? "a list of 3 numbers"
                              : "a list of 4 numbers");
  for (std::size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return wrongType(line, where, "numbers only");
    if (!readFloat(v[i], out[i], line, where)) return false;
  }
  return true;
}

// The length of the list chooses the meaning: three numbers are Euler angles in degrees, four are
// the quaternion's x, y, z and w, passed on as given. q changes only when the whole list could be
// read.
bool SceneReader::readQuat(const json& v, Quat& q, int line, const std::string& where) {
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

bool SceneReader::readColor(const json& v, Rgba& c, int line, const std::string& where) {
  if (v.is_string()) {
    const std::string s = v;
    // The length and every digit are checked first, so the stoi calls in channel cannot throw.
    // "#FF8000" gives 255/255 = 1.0, 128/255 = about 0.502 and 0, with alpha 1 because the text
    // has only 7 characters.
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!shapeOk) return wrongType(line, where, "a colour \"#RRGGBB\" or \"#RRGGBBAA\", or a list of 3 or 4 numbers");
    auto channel = [&](std::size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    c = Rgba{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
    return true;
  }
  // The preset 1 is the alpha of a three-number list, since readFloats then fills only the first
  // three places. Numbers from a list are not clamped to 0..1.
  float f[4] = {0, 0, 0, 1};
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    if (!readFloats(v, f, v.size(), line, where)) return false;
    c = Rgba{f[0], f[1], f[2], f[3]};
    return true;
  }
  return wrongType(line, where, "a colour \"#RRGGBB\" or \"#RRGGBBAA\", or a list of 3 or 4 numbers");
}

bool SceneReader::readInt(const json& v, std::int32_t& out, int line, const std::string& where) {
  // A number written with a fraction, even 3.0, is a floating-point value to the JSON library and
  // is refused here.
  if (!v.is_number_integer()) return wrongType(line, where, "a whole number");
  // Values stored as unsigned are compared as unsigned. Read as a signed 64-bit number,
  // 18446744073709551615 would turn into -1 and slip through the range check.
  if (v.is_number_unsigned()
          ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
          : (v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
             v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()))
    return fail(line, where + " is out of the range of a 32-bit whole number");
  out = static_cast<std::int32_t>(v.get<std::int64_t>());
  return true;
}

bool SceneReader::readFloat(const json& v, float& out, int line, const std::string& where) {
  if (!v.is_number()) return wrongType(line, where, "a number");
  const double d = v.get<double>();
  // The range is checked on the double, before the cast: converting a value such as 1e39, beyond
  // the float maximum of about 3.4e38, has no defined result in C++. Whole numbers are accepted as
  // well.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    return fail(line, where + " is out of the range of a 32-bit float");
  out = static_cast<float>(d);
  return true;
}

// A referenced node or component: by id first, then by a node name that only one node has.
const SceneReader::Target* SceneReader::lookup(const json& v, int line, const std::string& where) {
  // The comma operator records the failure and then returns nullptr, so callers only test the
  // pointer and return false without adding a text of their own.
  if (!v.is_string()) return wrongType(line, where, "null or the id of a node or component in this file"), nullptr;
  const std::string id = v;
  // Nothing is added to ids_ here, so a node or component must be entered before a value that
  // refers to it is read. The returned pointer leads into ids_ itself.
  auto it = ids_.find(id);
  if (it == ids_.end())
    return fail(line, where + " refers to the missing node or component '" + shown(id) + "'"), nullptr;
  if (it->second.ambiguous)
    return fail(line, where + " refers to '" + id + "', the name of several nodes; give the node an \"id\""), nullptr;
  return &it->second;
}

// T is one of the pointer types that an entry of assets_ can hold. The entry's stored type must
// match T exactly, apart from the sprite case below; null empties the field.
template <class T>
bool SceneReader::readAsset(const json& v, T& out, int line, const std::string& where, const char* expected) {
  if (v.is_null()) {
    out = nullptr;
    return true;
  }
  if (!v.is_string()) return wrongType(line, where, "null or the id of an asset");
  auto it = assets_.find(v.get<std::string>());
  if (it == assets_.end())
    return fail(line, where + " refers to the missing asset '" + shown(v.get<std::string>()) + "'");
  if (auto* a = std::get_if<T>(&it->second)) {
    out = *a;
    return true;
  }
  // This branch is compiled for sprites alone, because a sprite pointer could not be assigned to
  // the other types of out. The new sprite takes the asset's id as its name.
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

// Stores one JSON value in the field at addr and calls itself for list entries. addr must point to
// an object of the type that f.kind stands for: the casts from void* check nothing, so a wrong
// pairing corrupts memory. Values are written in place, and entries or members stored before a
// failure stay changed.
bool SceneReader::applyValue(const FieldInfo& f, void* addr, const json& v, int line, const std::string& where) {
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
      // A target with its component set was named by a component's id; it is refused instead of
      // being replaced by the node that carries it.
      if (t->component) return fail(line, where + " expects a node, but '" + v.get<std::string>() + "' is a component");
      *ref = Ref<SceneNode>(t->node);
      return true;
    }
    case FieldKind::ComponentRef: {
      if (v.is_null()) return f.setComponent(addr, nullptr);
      const Target* t = lookup(v, line, where);
      if (!t) return false;
      const ComponentTypeInfo* wanted = ComponentRegistry::instance().find(f.componentType);
      // The registry may not know the wanted class, so the failure text needs a wording that works
      // without a name.
      const std::string wantedName = wanted ? wanted->name : std::string("component of the field's class");
      if (t->component) {
        // setComponent doubles as the type check: a false result means that the component does not
        // fit the field.
        if (f.setComponent(addr, t->component)) return true;
        const ComponentTypeInfo* has = ComponentRegistry::instance().typeOf(*t->component);
        return fail(line, where + " expects a " + wantedName + ", but '" + v.get<std::string>() + "' is a " +
                              (has ? has->name : std::string("component of another class")));
      }
      // A node's id is accepted for a component field too and stands for the first of its
      // components that fits. If a node has two fitting ones, the second can be reached only by
      // its own id.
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
      // The list takes its final length before any entry is read, so listAt has a place for each
      // index and old surplus entries are gone. An empty JSON list empties the field.
      f.listResize(addr, v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        // Only objects are looked up in the line table; a plain entry such as a number is reported
        // at the line of the list.
        const int elementLine = v[i].is_object() ? lines_.of(v[i]) : line;
        if (!applyValue(*f.element, f.listAt(addr, i), v[i], elementLine, where + ", entry " + std::to_string(i)))
          return false;
      }
      return true;
    }
    case FieldKind::Struct:
      // The joined string is a temporary that lives until the call has returned, so passing its
      // c_str() is valid.
      if (!v.is_object()) return wrongType(line, where, ("an object with the fields of " + f.structName).c_str());
      return applyMembers(f.members, addr, v, f.structName + " in " + where);
  }
  // The switch has no default, so compilers can warn when a new FieldKind lacks a case; a value
  // outside the listed kinds ends here.
  return fail(line, where + " has a kind this loader does not know");
}

// The operation's declared kind decides how v is read, not the look of the JSON value: 1 becomes a
// float for ArgKind::Float and an integer for ArgKind::Int. out is assigned only after a
// successful read, and the type it then holds is what SceneWriter::event goes by.
bool SceneReader::readArgument(const json& v, ArgKind kind, Argument& out, int line, const std::string& where) {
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

bool SceneReader::readEvent(UIEvent& event, const json& v, int line, const std::string& where) {
  if (!v.is_array()) return wrongType(line, where, "a list of bindings");
  // The file's list replaces the present bindings instead of adding to them. After a failure the
  // event keeps the bindings read up to that point.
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
    // A component's id asks that component alone. A node's id asks its components in order and
    // takes the first whose registered type has the operation; components unknown to the registry
    // are passed over.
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
    // The binding holds the component that was found, even if the file named its node.
    binding.target = Ref<Component>(target);
    binding.operation = op;
    if (b.contains("widgetValue")) {
      if (!b["widgetValue"].is_boolean())
        return fail(lines_.of(b, "widgetValue"), bw + ": \"widgetValue\" must be true or false");
      binding.useWidgetValue = b["widgetValue"].get<bool>();
    }
    const std::string opWhere = bw + ": operation '" + op + "'";
    // An operation with an argument needs exactly one source for it: for a float, either
    // "argument": 0.5 or "widgetValue": true, and both or neither fail. An operation without one
    // accepts neither. "widgetValue": false counts the same as leaving the key out.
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

// ---- Writing ---------------------------------------------------------------------------------------

// The shortest text that reads back as the same float, so that 0.1f is written as 0.1.
ojson number(float f) {
  // JSON has no text for NaN or infinity. NaN becomes 0 and the infinities become the largest
  // finite floats, which readFloat still accepts because it refuses only values above that
  // maximum.
  if (std::isnan(f)) f = 0;
  if (std::isinf(f)) f = f > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  // The number goes through its short text because a direct conversion would widen 0.1f to the
  // double 0.10000000149011612 and write all those digits.
  return ojson::parse(FloatText::shortest(f));
}

ojson SceneWriter::floats(const float* v, std::size_t n) {
  ojson a = ojson::array();
  for (std::size_t i = 0; i < n; ++i) a.push_back(number(v[i]));
  return a;
}

// The counterpart of SceneReader::applyValue, with the same demand that addr fits f.kind.
// Rotations and colours come out as four numbers, so Euler angles or "#RRGGBB" from a file are not
// restored in that form, though the reader takes both.
ojson SceneWriter::value(const FieldInfo& f, void* addr) {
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
      // A node outside the written scene becomes null, since the reader would fail on an id that
      // the file does not define.
      return inScene(n) ? reference(n) : ojson(nullptr);
    }
    case FieldKind::ComponentRef: {
      Component* c = f.getComponent(addr);
      // attached() is tested before node() is called, so a component without a node is written as
      // null and never asked for one.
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

ojson SceneWriter::event(const UIEvent& e) {
  ojson a = ojson::array();
  for (const UIEvent::Binding& b : e.bindings) {
    Component* target = b.target.get();
    // The whole binding is left out here, not written with a null target, because readEvent
    // refuses a target that is not the id of a node or component in the file.
    if (!target || !target->attached() || !inScene(&target->node())) continue;
    ojson j = ojson::object();
    j["target"] = reference(target);
    j["operation"] = b.operation;
    // The widget's value goes first and hides any stored argument, as readEvent rejects a binding
    // with both keys. If the argument holds none of the four types, no key is written, which suits
    // an operation that takes none.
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

}  // namespace tess::scenefile
