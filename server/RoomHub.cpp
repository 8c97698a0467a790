#include "server/RoomHub.h"

#include "server/Log.h"
#include "server/RoomCodeSource.h"
#include "server/Session.h"
#include "together/Protocol.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

namespace tess::server {
namespace {

/// A player joins, or comes back, on a connection of this process (named when the store is shared).
std::function<RoomOutcome(Room&)> joining(std::string tokenHash, std::string name, std::string process) {
  return [tokenHash = std::move(tokenHash), name = std::move(name), process = std::move(process)](Room& room) {
    RoomOutcome out = room.join(tokenHash, name);
    if (out.close.empty() && !process.empty()) room.connectVia(out.player, process);
    return out;
  };
}

}  // namespace

RoomHub::RoomHub(boost::asio::io_context& io, RoomStore& store, Settings settings)
    : io_(io), store_(store), settings_(settings), sweepTimer_(io), leaseTimer_(io) {
  store_.setSink(
      [this](const std::string& code, std::int64_t seq, const std::string& text) { onEvent(code, seq, text); });
  sweep();
  if (!store_.process().empty()) checkLeases();
}

void RoomHub::create(const std::shared_ptr<Session>& session, std::string puzzle, std::int32_t pieces) {
  const std::string code = RoomCodeSource::next();
  Room room = Room::make(code, puzzle, pieces);
  store_.create(room, [this, session, code, room, puzzle = std::move(puzzle), pieces](CommitStatus status) mutable {
    if (status == CommitStatus::Conflict) return create(session, std::move(puzzle), pieces);  // taken: another
    if (status == CommitStatus::Unavailable) {
      // The store is away: the room starts here and is written there once it is back.
      Slot& slot = rooms_[code];
      slot.room = room;
      slot.loaded = true;
    }
    Log::line("Room " + code + " made for " + std::to_string(pieces) + " pieces");
    session->send(Created{code});
    join(session, code);
  });
}

void RoomHub::join(const std::shared_ptr<Session>& session, const std::string& code) {
  // The room's events must reach this server before the player is in it.
  store_.watch(code, [this, session, code] { enterAfterWatch(session, code); });
}

void RoomHub::enterAfterWatch(const std::shared_ptr<Session>& session, const std::string& code) {
  const std::string tokenHash = session->tokenHash, name = session->name, process = store_.process();
  queue(code,
        {session, joining(tokenHash, name, process), [this, session, code](const RoomOutcome& out, const Room& room) {
           if (out.close.empty()) enter(session, code, out, room);
         }});
}

void RoomHub::enter(const std::shared_ptr<Session>& session, const std::string& code, const RoomOutcome& out,
                    const Room& room) {
  Slot& slot = rooms_.at(code);
  if (session->ended()) {  // gone before the room took it in
    const std::int32_t player = out.player;
    queue(code, {{}, [player](Room& r) { return r.leave(player); }, {}});
    return;
  }
  // The same player on a new connection: the old one is closed, and its end changes nothing.
  for (const auto& other : std::set<std::shared_ptr<Session>>(slot.sessions))
    if (other->player == out.player) {
      slot.sessions.erase(other);
      other->room.clear();
      other->closeWith(4000, "joined again on another connection");
    }
  if (slot.sessions.empty()) store_.watch(code, {});
  slot.sessions.insert(session);
  session->room = code;
  session->player = out.player;
  session->entered();
  session->send(Welcome{out.player, room.players.at(out.player).colour, code});
  session->send(room.table());
  session->lastSeq = room.seq;
}

void RoomHub::request(const std::shared_ptr<Session>& session, const ClientMessage& message) {
  const std::int32_t player = session->player;
  const std::string code = session->room;
  if (std::holds_alternative<Sync>(message)) {
    queue(code, {session, [](Room&) { return RoomOutcome{}; },
                 [session](const RoomOutcome&, const Room& room) {
                   session->send(room.table());
                   session->lastSeq = room.seq;
                 }});
    return;
  }
  queue(code, {session,
               [player, message](Room& room) {
                 RoomOutcome out;
                 const std::int32_t piece = std::visit(
                     [](const auto& m) -> std::int32_t {
                       if constexpr (requires { m.piece; })
                         return m.piece;
                       else
                         return 0;
                     },
                     message);
                 if (piece >= static_cast<std::int32_t>(room.pieces.size())) {
                   out.close = "piece out of range";
                   return out;
                 }
                 if (const auto* m = std::get_if<Pick>(&message)) return room.pick(player, *m);
                 if (const auto* m = std::get_if<Move>(&message)) return room.move(player, *m);
                 if (const auto* m = std::get_if<Turn>(&message)) return room.turn(player, *m);
                 if (const auto* m = std::get_if<Drop>(&message)) return room.drop(player, *m);
                 if (const auto* m = std::get_if<Hint>(&message)) return room.hint(player, *m);
                 out.close = "malformed message";
                 return out;
               },
               {}});
}

void RoomHub::gone(const std::shared_ptr<Session>& session) {
  const std::string code = session->room;
  const auto it = rooms_.find(code);
  if (code.empty() || it == rooms_.end() || !it->second.sessions.erase(session)) return;
  if (it->second.sessions.empty()) {
    it->second.emptySince = std::chrono::steady_clock::now();
    store_.unwatch(code);
  }
  const std::int32_t player = session->player;
  queue(code, {{}, [player](Room& room) { return room.leave(player); }, {}});
  releaseLater(code, player);
}

void RoomHub::releaseLater(const std::string& code, std::int32_t player) {
  // A player who does not come back within a few seconds lets go of what they held.
  auto timer = std::make_shared<boost::asio::steady_timer>(io_, settings_.releaseAfter);
  timer->async_wait([this, timer, code, player](const boost::system::error_code& ec) {
    if (ec || !rooms_.count(code)) return;
    queue(code, {{},
                 [player](Room& room) {
                   const auto p = room.players.find(player);
                   return p != room.players.end() && !p->second.online ? room.release(player) : RoomOutcome{};
                 },
                 {}});
  });
}

void RoomHub::checkLeases() {
  // Players on a server process that stopped renewing its lease (killed, or cut off) are gone: nobody
  // else would ever say so. The rooms that changed elsewhere are read again first, so that the next
  // look sees who came in through which process.
  std::set<std::string> others;
  for (auto& [code, slot] : rooms_) {
    if (slot.sessions.empty() || !slot.loaded) continue;
    if (slot.stale && !slot.busy && slot.queue.empty()) queue(code, {{}, [](Room&) { return RoomOutcome{}; }, {}});
    for (const auto& [player, process] : slot.room.via)
      if (process != store_.process()) others.insert(process);
  }
  store_.leasesGone(others, [this](std::set<std::string> gone) {
    // A store that was away and came back empty holds no lease until each process has renewed its own.
    if (std::chrono::steady_clock::now() - storeBackAt_ < settings_.lease) gone.clear();
    // Gathered first: a request queued here may run at once and change the room being looked at.
    std::vector<std::tuple<std::string, std::int32_t, std::string>> strays;
    for (auto& [code, slot] : rooms_)
      if (!slot.sessions.empty())
        for (const auto& [player, process] : slot.room.via)
          if (gone.count(process)) strays.emplace_back(code, player, process);
    for (const auto& [code, player, process] : strays) {
      Log::line("Room " + code + ": player " + std::to_string(player) + " was on a server that is gone");
      queue(code, {{},
                   [player = player, process = process](Room& room) {
                     const auto at = room.via.find(player);
                     return at != room.via.end() && at->second == process ? room.leave(player) : RoomOutcome{};
                   },
                   {}});
      releaseLater(code, player);
    }
    leaseTimer_.expires_after(settings_.leaseCheck);
    leaseTimer_.async_wait([this](const boost::system::error_code& ec) {
      if (!ec) checkLeases();
    });
  });
}

void RoomHub::queue(const std::string& code, Op op) {
  rooms_[code].queue.push_back(std::move(op));
  run(code);
}

void RoomHub::run(const std::string& code) {
  const auto it = rooms_.find(code);
  if (it == rooms_.end()) return;
  Slot& slot = it->second;
  if (slot.busy || slot.queue.empty()) return;
  slot.busy = true;
  if (!slot.loaded || slot.stale) {
    store_.load(code, [this, code](std::optional<Room> room, bool available) {
      const auto found = rooms_.find(code);
      if (found == rooms_.end()) return;
      Slot& s = found->second;
      s.busy = false;
      std::shared_ptr<Batch> rejected = std::move(s.rejected);
      if (rejected && (room || available)) {
        // Asked again, in the same order, of the room as the store has it now.
        for (auto op = rejected->ops.rbegin(); op != rejected->ops.rend(); ++op) s.queue.push_front(std::move(*op));
        rejected.reset();
      }
      if (room) {
        s.room = std::move(*room);
        s.loaded = true;
        s.stale = false;
        reclaim(s);
      } else if (available) {
        return fail(code, 4404, "no such room");
      } else if (!s.loaded) {
        return fail(code, 1013, "the room store is away: try again");
      } else {
        s.stale = false;  // the store is away: the room goes on as this server has it
        if (rejected) {
          // That room already holds the change the store turned down: it stands, as when the store is away.
          s.busy = true;
          goOnAlone(code, s, *rejected);
          s.busy = false;
        }
      }
      run(code);
    });
    return;
  }
  // Every request waiting for the room goes into one change, made on the room itself: one write to the
  // store and one message to each server of the room however many players moved meanwhile, so that a
  // busy room catches up, and no copy of the room however many pieces it has.
  auto batch = std::make_shared<Batch>();
  const std::int64_t baseSeq = slot.room.seq;
  while (!slot.queue.empty() && batch->ops.size() < kMaxBatch) {
    batch->ops.push_back(std::move(slot.queue.front()));
    slot.queue.pop_front();
    batch->outs.push_back(batch->ops.back().change(slot.room));
    for (const ServerMessage& e : batch->outs.back().events) batch->texts.push_back(Protocol::encode(e));
  }
  if (batch->texts.empty()) {
    slot.busy = false;
    finishAll(slot, *batch);
    return run(code);
  }
  slot.committing = slot.room.seq;
  store_.commit(slot.room, baseSeq, batch->texts, [this, code, batch](CommitStatus status) {
    const auto found = rooms_.find(code);
    if (found == rooms_.end()) return;
    Slot& s = found->second;
    switch (status) {
      case CommitStatus::Done:
        s.room.dirty.clear();
        finishAll(s, *batch);
        break;
      case CommitStatus::Conflict:
        // Another server changed the room first: it is read again and the requests made once more.
        s.stale = true;
        s.committing = 0;
        s.rejected = batch;
        break;
      case CommitStatus::Missing:
        return fail(code, 4404, "no such room");
      case CommitStatus::Unavailable:
        goOnAlone(code, s, *batch);
        break;
    }
    s.busy = false;
    run(code);
  });
}

void RoomHub::reclaim(Slot& slot) {
  // Players connected here whom the room takes for gone (this process was cut off from the store for
  // longer than its lease, and another let them go) are back, before anything else they ask.
  const std::string process = store_.process();
  if (process.empty()) return;
  for (const auto& session : slot.sessions) {
    const auto p = slot.room.players.find(session->player);
    const auto v = slot.room.via.find(session->player);
    if (p != slot.room.players.end() && p->second.online && v != slot.room.via.end() && v->second == process) continue;
    slot.queue.push_front({{}, joining(session->tokenHash, session->name, process), {}});
  }
}

void RoomHub::goOnAlone(const std::string& code, Slot& slot, Batch& batch) {
  // Serve the room from here until the store is back; its players see no difference.
  const auto last = slot.room.seq, count = static_cast<std::int64_t>(batch.texts.size());
  finishAll(slot, batch);
  for (std::int64_t i = 0; i < count; ++i)
    onEvent(code, last - count + 1 + i, batch.texts[static_cast<std::size_t>(i)]);
}

void RoomHub::finishAll(Slot& slot, Batch& batch) {
  // The room stays busy meanwhile: a request these answers queue waits for the next change.
  for (std::size_t i = 0; i < batch.ops.size(); ++i) finish(batch.ops[i], batch.outs[i], slot.room);
}

void RoomHub::finish(Op& op, const RoomOutcome& out, const Room& room) {
  const auto session = op.session.lock();
  if (!session) return;
  if (!out.close.empty()) return session->closeWith(out.closeCode, out.close);
  if (out.refused) session->send(Refused{*out.refused});
  if (op.after) op.after(out, room);
}

void RoomHub::fail(const std::string& code, std::uint16_t closeCode, const std::string& reason) {
  const auto it = rooms_.find(code);
  if (it == rooms_.end()) return;
  Slot slot = std::move(it->second);
  rooms_.erase(it);
  store_.unwatch(code);
  for (Op& op : slot.queue)
    if (const auto session = op.session.lock()) session->closeWith(closeCode, reason);
  for (const auto& session : slot.sessions) {
    session->room.clear();
    session->closeWith(closeCode, reason);
  }
}

void RoomHub::onEvent(const std::string& code, std::int64_t seq, const std::string& text) {
  const auto it = rooms_.find(code);
  if (it == rooms_.end()) return;
  Slot& slot = it->second;
  // An event this server did not make: the room changed elsewhere, load it before the next request.
  if (seq > std::max(slot.room.seq, slot.committing)) slot.stale = true;
  const auto shared = std::make_shared<const std::string>(text);
  for (const auto& session : slot.sessions)
    if (session->deliver(seq, shared)) {
      if (waiting_.empty()) boost::asio::post(io_, [this] { settle(); });
      waiting_.push_back(session);
    }
}

void RoomHub::settle() {
  // The events of every room that changed meanwhile go out together: one hand-over to each thread of
  // the connections, not one per player and event.
  std::vector<Session::Handover> handovers;
  for (const auto& session : waiting_) session->handOver(handovers);
  waiting_.clear();
  for (auto& h : handovers) Session::sendAll(std::move(h));
}

void RoomHub::storeBack() {
  storeBackAt_ = std::chrono::steady_clock::now();
  // What went on here while the store was away is written back, and every room is read again before its
  // next request, in case another server had it further on.
  for (auto& [code, slot] : rooms_)
    if (slot.loaded) {
      store_.restore(slot.room);
      slot.stale = true;
    }
}

void RoomHub::sweep() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    Slot& slot = it->second;
    if (!slot.sessions.empty()) {
      store_.keep(it->first);
    } else if (!slot.busy && slot.queue.empty() && now - slot.emptySince >= settings_.emptyRoomLife) {
      if (slot.room.onlineCount() == 0) store_.end(it->first);
      store_.unwatch(it->first);  // a join refused here may have left the room watched
      it = rooms_.erase(it);
      continue;
    }
    ++it;
  }
  sweepTimer_.expires_after(std::chrono::seconds(10));
  sweepTimer_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec) sweep();
  });
}

}  // namespace tess::server
