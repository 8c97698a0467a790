/*
 * Stands in for a connection that could not be made: the object reports Closed from the start,
 * drops what is sent, yields no frames and hands back the reason it was given.
 */
#include "platform/SocketService.h"

namespace tess {

namespace {

class ClosedSocket : public SocketConnection {
 public:
  explicit ClosedSocket(std::string reason) : reason_(std::move(reason)) {}
  State state() const override { return State::Closed; }
  void send(const std::string&) override {}
  std::vector<std::string> receive() override { return {}; }
  std::string closeReason() const override { return reason_; }
  void close() override {}

 private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<SocketConnection> closedSocket(std::string reason) {
  return std::make_unique<ClosedSocket>(std::move(reason));
}

}  // namespace tess
