#pragma once

#include "platform/Argument.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

/// A UI event list: bindings to public operations of components (set up by scene files) and listeners
/// added from code. Invoking calls each in order.
class UIEvent {
 public:
  struct Binding {
    Ref<Component> target;
    std::string operation;
    Argument argument;            ///< the fixed argument, when `useWidgetValue` is false
    bool useWidgetValue = false;  ///< pass the widget's own value (a toggle's state, a slider's float)
  };

  std::vector<Binding> bindings;

  void addListener(std::function<void(const Argument&)> listener) { listeners_.push_back(std::move(listener)); }
  void bind(Component& target, std::string operation, Argument argument = {}) {
    bindings.push_back({Ref<Component>(&target), std::move(operation), std::move(argument), false});
  }
  void bindWidgetValue(Component& target, std::string operation) {
    bindings.push_back({Ref<Component>(&target), std::move(operation), {}, true});
  }
  /// Calls every live binding and listener; a binding whose target has gone is skipped.
  void invoke(const Argument& widgetValue = {}) const;
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::function<void(const Argument&)>> listeners_;
};

}  // namespace tess
