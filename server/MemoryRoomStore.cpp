#include "server/MemoryRoomStore.h"

#include <boost/asio/post.hpp>

namespace tess::server {

void MemoryRoomStore::create(const Room& room, std::function<void(CommitStatus)> done) {
  const bool created = rooms_.emplace(room.code, room).second;
  if (created) rooms_.at(room.code).dirty.clear();
  boost::asio::post(io_,
                    [done = std::move(done), created] { done(created ? CommitStatus::Done : CommitStatus::Conflict); });
}

void MemoryRoomStore::load(const std::string& code, std::function<void(std::optional<Room>, bool)> done) {
  const auto it = rooms_.find(code);
  std::optional<Room> room;
  if (it != rooms_.end()) room = it->second;
  boost::asio::post(io_, [done = std::move(done), room = std::move(room)]() mutable { done(std::move(room), true); });
}

void MemoryRoomStore::commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
                             std::function<void(CommitStatus)> done) {
  const auto it = rooms_.find(room.code);
  CommitStatus status = CommitStatus::Done;
  if (it == rooms_.end()) {
    status = CommitStatus::Missing;
  } else if (it->second.seq != baseSeq) {
    status = CommitStatus::Conflict;
  } else {
    it->second = room;
    it->second.dirty.clear();
  }
  // The events go out before the answer, as a shared store's would come back to every server.
  if (status == CommitStatus::Done)
    boost::asio::post(io_, [this, code = room.code, baseSeq, events] {
      for (std::size_t i = 0; i < events.size(); ++i)
        if (sink_) sink_(code, baseSeq + 1 + static_cast<std::int64_t>(i), events[i]);
    });
  boost::asio::post(io_, [done = std::move(done), status] { done(status); });
}

}  // namespace tess::server
