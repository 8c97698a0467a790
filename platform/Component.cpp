/*
 * Passes a component's requests on to the engine of its scene, which keeps the tasks and delayed
 * calls. Without a node the requests are dropped, while scene() and engine() need one.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"

namespace tess {

Component::~Component() = default;

Scene& Component::scene() const { return node_->scene(); }

Engine& Component::engine() const { return node_->scene().engine(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (node_) node_->refreshLiveness();
}

void Component::startTask(FrameTask task) {
  if (!node_) return;
  engine().startTask(*this, std::move(task));
}

void Component::stopAllTasks() {
  if (node_) engine().stopTasks(*this);
}

void Component::invokeLater(std::string name, float seconds, std::function<void()> call) {
  if (!node_) return;
  engine().invokeLater(*this, std::move(name), seconds, std::move(call));
}

void FrameTask::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight to learn its type; it is logged here and not passed on to
    // whoever resumed the task.
    throw;
  } catch (const std::exception& e) {
    Log::current().error(std::string("A frame task failed: ") + e.what());
  } catch (...) {
    Log::current().error("A frame task failed");
  }
}

}  // namespace tess
