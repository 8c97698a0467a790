#pragma once

#include "server/RedisLink.h"
#include "server/RoomStore.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

  /// The process's lease is renewed several times within `lease`; it runs out that long after the
  /// process stopped renewing it.
  RedisRoomStore(boost::asio::io_context& io, const std::string& host, unsigned short port,
                 std::chrono::milliseconds lease = std::chrono::milliseconds(5000));

  void setSink(EventSink sink) override { sink_ = std::move(sink); }
  /// Called when Redis is there again after it was lost.
  std::function<void()> onBack;

  void create(const Room& room, std::function<void(CommitStatus)> done) override;
  void load(const std::string& code, std::function<void(std::optional<Room>, bool)> done) override;
  void commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
              std::function<void(CommitStatus)> done) override;
  void watch(const std::string& code, std::function<void()> ready) override;
  void unwatch(const std::string& code) override;
  void keep(const std::string& code) override;
  void end(const std::string&) override {}  // a room ends by itself in Redis, unless another server keeps it
  /// Writes a room this server went on with while Redis was away, unless Redis has it at a later seq.
  void restore(const Room& room) override;
  std::string process() const override { return process_; }
  void leasesGone(const std::set<std::string>& processes, std::function<void(std::set<std::string>)> done) override;

 private:
  /// Sends a change; one Redis no longer knows the script of goes again with the script itself.
  void send(std::vector<std::string> args, std::function<void(CommitStatus)> done);
  void renew();

  boost::asio::io_context& io_;
  RedisLink commands_, channels_;
  EventSink sink_;
  std::set<std::string> watched_;
  /// Rooms whose subscription Redis has not confirmed yet, with who waits for it.
  std::map<std::string, std::shared_ptr<std::vector<std::function<void()>>>> subscribing_;
  std::string process_;
  std::chrono::milliseconds lease_;
  boost::asio::steady_timer renewTimer_;
  std::string commitDigest_;  ///< the change script's digest, once Redis has it
  bool lostSaid_ = false;
};

}  // namespace tess::server
