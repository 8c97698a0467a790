#pragma once

#include "server/RoomStore.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tess::server {

class Session;

/// The rooms this server has players of: each room's requests run one at a time, against the room as the
/// store last had it, and each room's events go to its players here in the room's order.
class RoomHub {
 public:
  struct Settings {
    std::chrono::milliseconds releaseAfter{3000};  ///< a dropped-out player's holds are let go this late
    std::chrono::seconds emptyRoomLife{600};       ///< an empty room lives at least this long
    std::chrono::milliseconds lease{5000};         ///< a server process's lease in a shared store
    std::chrono::milliseconds leaseCheck{1000};    ///< how often the leases of other server processes are looked at
  };

  RoomHub(boost::asio::io_context& io, RoomStore& store, Settings settings);

  void create(const std::shared_ptr<Session>& session, std::string puzzle, std::int32_t pieces);
  void join(const std::shared_ptr<Session>& session, const std::string& code);
  /// A request of a player in a room: pick, move, turn, drop, hint or sync.
  void request(const std::shared_ptr<Session>& session, const ClientMessage& message);
  /// The session's connection ended.
  void gone(const std::shared_ptr<Session>& session);
  /// The store is reachable again: every room is loaded afresh.
  void storeBack();
  std::size_t roomCount() const { return rooms_.size(); }
  /// The hub's thread: every call of the hub is made there.
  boost::asio::io_context::executor_type executor() { return io_.get_executor(); }

 private:
  using Change = std::function<RoomOutcome(Room&)>;
  using After = std::function<void(const RoomOutcome&, const Room&)>;
  struct Op {
    std::weak_ptr<Session> session;  ///< who asked (empty for the server's own timers)
    Change change;
    After after;
  };
  struct Batch {
    std::vector<Op> ops;
    std::vector<RoomOutcome> outs;
    std::vector<std::string> texts;  ///< their events, encoded
  };
  struct Slot {
    Room room;
    bool loaded = false, stale = false, busy = false;
    std::int64_t committing = 0;  ///< the last seq of the change on its way to the store
    std::deque<Op> queue;
    std::shared_ptr<Batch> rejected;  ///< a change the store turned down, already made on `room`
    std::set<std::shared_ptr<Session>> sessions;
    std::chrono::steady_clock::time_point emptySince = std::chrono::steady_clock::now();
  };

  void enterAfterWatch(const std::shared_ptr<Session>& session, const std::string& code);
  void queue(const std::string& code, Op op);
  void run(const std::string& code);
  /// At most this many requests of a room go into one change.
  static constexpr std::size_t kMaxBatch = 256;

  void finishAll(Slot& slot, Batch& batch);
  void reclaim(Slot& slot);
  void goOnAlone(const std::string& code, Slot& slot, Batch& batch);
  void finish(Op& op, const RoomOutcome& out, const Room& room);
  void fail(const std::string& code, std::uint16_t closeCode, const std::string& reason);
  void onEvent(const std::string& code, std::int64_t seq, const std::string& text);
  /// The events delivered since the last time are handed to the players' connections.
  void settle();
  void enter(const std::shared_ptr<Session>& session, const std::string& code, const RoomOutcome& out,
             const Room& room);
  void sweep();
  void releaseLater(const std::string& code, std::int32_t player);
  void checkLeases();

  boost::asio::io_context& io_;
  RoomStore& store_;
  Settings settings_;
  std::map<std::string, Slot> rooms_;
  std::vector<std::shared_ptr<Session>> waiting_;  ///< players with events delivered but not yet handed over
  boost::asio::steady_timer sweepTimer_, leaseTimer_;
  std::chrono::steady_clock::time_point storeBackAt_{};
};

}  // namespace tess::server
