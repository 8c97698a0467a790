#pragma once

#include "server/RedisLink.h"
#include "server/RoomStore.h"

#include <boost/asio/io_context.hpp>

#include <set>

namespace tess::server {

/// Rooms in Redis, shared by every server process that names the same Redis: a room is one hash (its
/// fields as `Room::fields` writes them), its events go out on the room's channel, and a change is kept
/// only if the room's seq is still the one it was made from, so that seq rises by one across processes.
/// While Redis cannot be reached, the rooms go on in the processes that have them and are written back
/// once it is there again.
class RedisRoomStore : public RoomStore {
 public:
  /// A room nobody changed nor kept for this long ends.
  static constexpr int kRoomSeconds = 900;

  RedisRoomStore(boost::asio::io_context& io, const std::string& host, unsigned short port);

  void setSink(EventSink sink) override { sink_ = std::move(sink); }
  /// Called when Redis is there again after it was lost.
  std::function<void()> onBack;

  void create(const Room& room, std::function<void(CommitStatus)> done) override;
  void load(const std::string& code, std::function<void(std::optional<Room>, bool)> done) override;
  void commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
              std::function<void(CommitStatus)> done) override;
  void watch(const std::string& code) override;
  void unwatch(const std::string& code) override;
  void keep(const std::string& code) override;
  void end(const std::string&) override {}  // a room ends by itself in Redis, unless another server keeps it
  /// Writes a room this server went on with while Redis was away, unless Redis has it at a later seq.
  void restore(const Room& room) override;

 private:
  boost::asio::io_context& io_;
  RedisLink commands_, channels_;
  EventSink sink_;
  std::set<std::string> watched_;
  bool lostSaid_ = false;
};

}  // namespace tess::server
