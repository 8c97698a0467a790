#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tess {

/// An argument for an operation bound to UI: none, a bool (a toggle's state), an int, a float (a slider's
/// value) or a string.
using Argument = std::variant<std::monostate, bool, std::int32_t, float, std::string>;

enum class ArgKind { None, Bool, Int, Float, String };

}  // namespace tess
