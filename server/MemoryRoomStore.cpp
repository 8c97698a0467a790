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
    // Only what changed is copied: a room of many pieces is not copied whole for every move.
    it->second.takeChanges(room);
  }
  // The events go out before the answer, as a shared store's would come back to every server.
  std::vector<std::string> sent;
  if (status == CommitStatus::Done) sent = events;
  boost::asio::post(io_, [this, code = room.code, baseSeq, sent = std::move(sent), done = std::move(done), status] {
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (sink_) sink_(code, baseSeq + 1 + static_cast<std::int64_t>(i), sent[i]);
    done(status);
  });
}

void MemoryRoomStore::watch(const std::string&, std::function<void()> ready) {
  if (ready) boost::asio::post(io_, std::move(ready));
}

void MemoryRoomStore::leasesGone(const std::set<std::string>&, std::function<void(std::set<std::string>)> done) {
  // Every player here is on this process: no lease of another can run out.
  boost::asio::post(io_, [done = std::move(done)] { done({}); });
}

}  // namespace tess::server
