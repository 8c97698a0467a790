/*
 * Keeps the descriptions that TESS_COMPONENT blocks add during static initialisation and finds
 * them by name or C++ type. The type map holds only names, so a lookup by type ends in the name
 * map.
 */
#include "platform/ComponentRegistry.h"

#include "platform/Log.h"

namespace tess {

const FieldInfo* ComponentTypeInfo::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* ComponentTypeInfo::operation(std::string_view opName) const {
  for (const auto& o : operations)
    if (o.name == opName) return &o;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
  // Built on first use, so static initialisers in other source files can register in any order.
  static ComponentRegistry registry;
  return registry;
}

bool ComponentRegistry::insert(ComponentTypeInfo info) {
  byType_[info.type] = info.name;
  const std::string name = info.name;
  byName_[name] = std::move(info);
  // Constant: it gives the macro's static variable a value to be initialised with.
  return true;
}

const ComponentTypeInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  // Map entries keep their address, so the pointer stays valid as more classes are added.
  return it == byName_.end() ? nullptr : &it->second;
}

const ComponentTypeInfo* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : find(it->second);
}

std::vector<const ComponentTypeInfo*> ComponentRegistry::all() const {
  std::vector<const ComponentTypeInfo*> out;
  for (const auto& [name, info] : byName_) out.push_back(&info);
  return out;
}

bool ComponentRegistry::invoke(Component& target, std::string_view operation, const Argument& argument) const {
  // Looks up the exact runtime class: an unregistered subclass is not found through its base.
  const ComponentTypeInfo* info = typeOf(target);
  const OperationInfo* op = info ? info->operation(operation) : nullptr;
  if (!op) {
    Log::current().error("No operation '" + std::string(operation) + "' on " +
                         (info ? info->name : std::string("an unregistered component")));
    return false;
  }
  op->invoke(target, argument);
  return true;
}

}  // namespace tess
