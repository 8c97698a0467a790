#include "server/RoomHub.h"

#include "server/Log.h"
#include "server/RoomCodeSource.h"
#include "server/Session.h"
#include "together/Protocol.h"

#include <algorithm>
#include <utility>

namespace tess::server {

RoomHub::RoomHub(boost::asio::io_context& io, RoomStore& store, Settings settings)
    : io_(io), store_(store), settings_(settings), sweepTimer_(io) {
  store_.setSink(
      [this](const std::string& code, std::int64_t seq, const std::string& text) { onEvent(code, seq, text); });
  sweep();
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
  const std::string tokenHash = session->tokenHash, name = session->name;
  queue(code, {session, [tokenHash, name](Room& room) { return room.join(tokenHash, name); },
               [this, session, code](const RoomOutcome& out, const Room& room) {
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
  if (slot.sessions.empty()) store_.watch(code);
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
      if (room) {
        s.room = std::move(*room);
        s.loaded = true;
        s.stale = false;
      } else if (available) {
        return fail(code, 4404, "no such room");
      } else if (!s.loaded) {
        return fail(code, 1013, "the room store is away: try again");
      } else {
        s.stale = false;  // the store is away: the room goes on as this server has it
      }
      run(code);
    });
    return;
  }
  Op op = std::move(slot.queue.front());
  slot.queue.pop_front();
  Room changed = slot.room;
  changed.dirty.clear();
  const std::int64_t baseSeq = slot.room.seq;
  RoomOutcome out = op.change(changed);
  if (out.events.empty()) {
    slot.busy = false;
    finish(op, out, slot.room);
    return run(code);
  }
  std::vector<std::string> texts;
  texts.reserve(out.events.size());
  for (const ServerMessage& e : out.events) texts.push_back(Protocol::encode(e));
  slot.committing = changed.seq;
  auto shared = std::make_shared<std::pair<Room, Op>>(std::move(changed), std::move(op));
  store_.commit(shared->first, baseSeq, texts,
                [this, code, shared, out = std::move(out), texts](CommitStatus status) mutable {
                  const auto found = rooms_.find(code);
                  if (found == rooms_.end()) return;
                  Slot& s = found->second;
                  s.busy = false;
                  switch (status) {
                    case CommitStatus::Done:
                      s.room = std::move(shared->first);
                      s.room.dirty.clear();
                      finish(shared->second, out, s.room);
                      break;
                    case CommitStatus::Conflict:
                      s.stale = true;
                      s.committing = 0;
                      s.queue.push_front(std::move(shared->second));
                      break;
                    case CommitStatus::Missing:
                      return fail(code, 4404, "no such room");
                    case CommitStatus::Unavailable:
                      // Serve the room from here until the store is back; its players see no difference.
                      s.room = std::move(shared->first);
                      finish(shared->second, out, s.room);
                      for (std::size_t i = 0; i < texts.size(); ++i)
                        onEvent(code, s.room.seq - static_cast<std::int64_t>(texts.size() - 1 - i), texts[i]);
                      break;
                  }
                  run(code);
                });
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
  for (const auto& session : slot.sessions) session->deliver(seq, shared);
}

void RoomHub::storeBack() {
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
