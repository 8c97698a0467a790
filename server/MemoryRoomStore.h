/*
 * Keeps the rooms in a map and hands each answer to the io_context, so a callback does not run
 * inside the call that asked for it. A commit passes its events to sink_ just before its own
 * answer, in one posted step.
 */
#pragma once

#include "server/RoomStore.h"

#include <boost/asio/io_context.hpp>

#include <map>

namespace tess::server {

/// Rooms in this process only: the default of a single server.
class MemoryRoomStore : public RoomStore {
 public:
  explicit MemoryRoomStore(boost::asio::io_context& io) : io_(io) {}

  void setSink(EventSink sink) override { sink_ = std::move(sink); }
  void create(const Room& room, std::function<void(CommitStatus)> done) override;
  void load(const std::string& code, std::function<void(std::optional<Room>, bool)> done) override;
  void commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
              std::function<void(CommitStatus)> done) override;
  void watch(const std::string&, std::function<void()> ready) override;
  // Events reach sink_ whether or not a room is watched, so there is nothing to undo.
  void unwatch(const std::string&) override {}
  void keep(const std::string&) override {}
  // Without a lifetime here, a room stays until this erases it.
  void end(const std::string& code) override { rooms_.erase(code); }
  void leasesGone(const std::set<std::string>&, std::function<void(std::set<std::string>)> done) override;

 private:
  boost::asio::io_context& io_;
  EventSink sink_;
  std::map<std::string, Room> rooms_;
};

}  // namespace tess::server
