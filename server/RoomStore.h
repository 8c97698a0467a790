#pragma once

#include "server/Room.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tess::server {

enum class CommitStatus {
  Done,        ///< kept, and its events passed on to every server of the room
  Conflict,    ///< another server changed the room first: load it again and retry
  Missing,     ///< the room has ended
  Unavailable  ///< the store cannot be reached: the caller serves the room from what it has
};

/// Where rooms live: in this process (`MemoryRoomStore`) or shared by several servers (`RedisRoomStore`).
/// Every call answers through its callback on the server's own thread, later, never inside the call.
class RoomStore {
 public:
  /// Receives every event of the rooms watched, in each room's order.
  using EventSink = std::function<void(const std::string& code, std::int64_t seq, const std::string& text)>;

  virtual ~RoomStore() = default;
  virtual void setSink(EventSink sink) = 0;
  /// Keeps a new room: Done, Conflict when its code is taken, or Unavailable.
  virtual void create(const Room& room, std::function<void(CommitStatus)> done) = 0;
  /// The room, or nothing (with `available` false when the store could not be asked).
  virtual void load(const std::string& code, std::function<void(std::optional<Room>, bool available)> done) = 0;
  /// Keeps the fields `room` changed and passes on its events (`events`, encoded, seq baseSeq + 1 on), if
  /// the kept room is still at `baseSeq`.
  virtual void commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
                      std::function<void(CommitStatus)> done) = 0;
  /// Events of the room reach the sink from now on; `ready` (if given) once the store has it in hand, so
  /// that no event of a change made after that is missed.
  virtual void watch(const std::string& code, std::function<void()> ready) = 0;
  virtual void unwatch(const std::string& code) = 0;
  /// The room is still in use here (players connected): it must not end.
  virtual void keep(const std::string& code) = 0;
  /// Nobody has been in the room for the empty room's lifetime: it ends.
  virtual void end(const std::string& code) = 0;
  /// This server process's name in a shared store, where it keeps a lease on it while it lives; empty for
  /// a store of this process alone.
  virtual std::string process() const { return {}; }
  /// Those of `processes` whose lease has run out (none when the store cannot be asked).
  virtual void leasesGone(const std::set<std::string>& processes, std::function<void(std::set<std::string>)> done) = 0;
  /// Writes back a room this server went on with while the store was away (unless the store has it at a
  /// later seq).
  virtual void restore(const Room&) {}
};

}  // namespace tess::server
