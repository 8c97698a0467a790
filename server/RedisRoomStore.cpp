/*
 * Keeps each room as a Redis hash and carries its events between servers on a channel of the same
 * name. Creating, restoring and committing go through scripts, which Redis runs as one step, so no
 * other server can come between the check of the seq and the writes. The link commands_ carries
 * these and the lease, while channels_ carries the subscriptions and what they push. A committed
 * event thus reaches sink_ through onPush, also in the server that made the change if it watches
 * the room. When commands_ comes up again after a loss, onBack tells the owner.
 */
#include "server/RedisRoomStore.h"

#include "server/Log.h"
#include "server/RoomCodeSource.h"

#include <hiredis/hiredis.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tess::server {
namespace {

const std::string kPrefix = "tessarine:room:";
const std::string kLeasePrefix = "tessarine:lease:";

// KEYS[1] the room, KEYS[2] its channel; ARGV: the seq the change was made from, the number of fields,
// field and value pairs (an empty value removes the field), the room's lifetime, then the events.
// Answers 0 when kept, -1 when the room is gone, -2 when another server changed it first.
const char* kCommit = R"(
local s = redis.call('HGET', KEYS[1], 's')
if not s then return -1 end
if s ~= ARGV[1] then return -2 end
local n = tonumber(ARGV[2])
local i = 3
for k = 1, n do
  if ARGV[i + 1] == '' then redis.call('HDEL', KEYS[1], ARGV[i]) else redis.call('HSET', KEYS[1], ARGV[i], ARGV[i + 1]) end
  i = i + 2
end
redis.call('EXPIRE', KEYS[1], ARGV[i])
for k = i + 1, #ARGV do redis.call('PUBLISH', KEYS[2], ARGV[k]) end
return 0
)";

// KEYS[1] the room; ARGV: whether to write only a new room (1) or also over an older one (0), the seq, the
// lifetime, then field and value pairs. Answers 1 when written.
const char* kWrite = R"(
local s = redis.call('HGET', KEYS[1], 's')
if s and (ARGV[1] == '1' or tonumber(s) >= tonumber(ARGV[2])) then return 0 end
redis.call('DEL', KEYS[1])
for i = 4, #ARGV, 2 do redis.call('HSET', KEYS[1], ARGV[i], ARGV[i + 1]) end
redis.call('EXPIRE', KEYS[1], ARGV[3])
return 1
)";

// The script reads these by place: after the key come the flag, the seq and the lifetime, so the
// field pairs start at ARGV[4]. It deletes the old hash first, so the pairs must be the whole
// room, as fields() gives it.
std::vector<std::string> writeArgs(const Room& room, bool onlyNew) {
  std::vector<std::string> args = {"EVAL",
                                   kWrite,
                                   "1",
                                   kPrefix + room.code,
                                   onlyNew ? "1" : "0",
                                   std::to_string(room.seq),
                                   std::to_string(RedisRoomStore::kRoomSeconds)};
  for (auto& [name, value] : room.fields()) {
    args.push_back(name);
    args.push_back(value);
  }
  return args;
}

}  // namespace

RedisRoomStore::RedisRoomStore(boost::asio::io_context& io, const std::string& host, unsigned short port,
                               std::chrono::milliseconds lease)
    : io_(io),
      commands_(io, host, port),
      channels_(io, host, port),
      process_(RoomCodeSource::next()),
      lease_(lease),
      renewTimer_(io) {
  // The link cannot be up yet, so this only starts the timer; onUp below writes the first lease.
  renew();
  commands_.onDown = [this] {
    // Said once for each outage; the flag also tells onUp a return from the first connection.
    if (lostSaid_) return;
    lostSaid_ = true;
    Log::line("Lost the room store (Redis at " + commands_.where() + "): rooms go on in this server");
  };
  commands_.onUp = [this] {
    // The change script is sent once a connection and named by its digest after that.
    commands_.command({"SCRIPT", "LOAD", kCommit}, [this](const redisReply* r) {
      if (r && r->type == REDIS_REPLY_STRING) commitDigest_.assign(r->str, r->len);
    });
    // The lease may have run out while the link was down, so it is set now and not at the next
    // turn of the timer.
    commands_.command({"SET", kLeasePrefix + process_, "1", "PX", std::to_string(lease_.count())}, {});
    if (!lostSaid_) return Log::line("Rooms kept in Redis at " + commands_.where());
    lostSaid_ = false;
    Log::line("The room store is back (Redis at " + commands_.where() + ")");
    if (onBack) onBack();
  };
  channels_.onUp = [this] {
    // A new connection has no subscriptions, so every watched room is asked for again.
    for (const std::string& code : watched_) channels_.command({"SUBSCRIBE", kPrefix + code}, {});
  };
  // A pushed message has three parts: the word message, the channel and the text. Texts without a
  // seq are passed over, as are channels outside the prefix.
  channels_.onPush = [this](const redisReply* r) {
    const std::string channel(r->element[1]->str, r->element[1]->len);
    if (channel.rfind(kPrefix, 0) != 0 || r->element[2]->type != REDIS_REPLY_STRING) return;
    const std::string text(r->element[2]->str, r->element[2]->len);
    const std::size_t at = text.find(" seq=");
    std::int64_t seq = 0;
    if (at == std::string::npos) return;
    // The five characters of the mark are skipped and reading stops at the first character that is
    // no digit: " seq=42 x" gives 42.
    std::from_chars(text.data() + at + 5, text.data() + text.size(), seq);
    if (sink_) sink_(channel.substr(kPrefix.size()), seq, text);
  };
}

// The script answers 0 when the code is already in use, which becomes Conflict. No reply or an
// error becomes Unavailable, so the caller can tell a taken code from a store it cannot reach.
void RedisRoomStore::create(const Room& room, std::function<void(CommitStatus)> done) {
  commands_.command(writeArgs(room, true), [done = std::move(done)](const redisReply* r) {
    if (!r || r->type != REDIS_REPLY_INTEGER) return done(CommitStatus::Unavailable);
    done(r->integer == 1 ? CommitStatus::Done : CommitStatus::Conflict);
  });
}

// With the stored room at seq 41, a room at 43 replaces it; with the stored one at 43 or later,
// nothing is written. The answer is not waited for.
void RedisRoomStore::restore(const Room& room) { commands_.command(writeArgs(room, false), {}); }

// The flag in the answer says whether Redis was heard. For a key that does not exist HGETALL gives
// an empty array, so fromFields() finds no room and the answer is no room with true; a lost link
// gives no room with false.
void RedisRoomStore::load(const std::string& code, std::function<void(std::optional<Room>, bool)> done) {
  commands_.command({"HGETALL", kPrefix + code}, [code, done = std::move(done)](const redisReply* r) {
    if (!r || r->type != REDIS_REPLY_ARRAY) return done(std::nullopt, false);
    std::map<std::string, std::string> fields;
    for (std::size_t i = 0; i + 1 < r->elements; i += 2)
      fields[std::string(r->element[i]->str, r->element[i]->len)] =
          std::string(r->element[i + 1]->str, r->element[i + 1]->len);
    done(Room::fromFields(code, fields), true);
  });
}

// Sends only the fields named in dirty. The count before them lets the script find the end of the
// pairs: with two fields they fill ARGV[3] to ARGV[6], the lifetime is ARGV[7] and the events
// start at ARGV[8]. A field whose text is empty is deleted from the hash.
void RedisRoomStore::commit(const Room& room, std::int64_t baseSeq, const std::vector<std::string>& events,
                            std::function<void(CommitStatus)> done) {
  std::vector<std::string> args = {commitDigest_.empty() ? "EVAL" : "EVALSHA",
                                   commitDigest_.empty() ? kCommit : commitDigest_,
                                   "2",
                                   kPrefix + room.code,
                                   kPrefix + room.code,
                                   std::to_string(baseSeq),
                                   std::to_string(room.dirty.size())};
  for (const std::string& name : room.dirty) {
    args.push_back(name);
    args.push_back(room.field(name));
  }
  args.push_back(std::to_string(kRoomSeconds));
  args.insert(args.end(), events.begin(), events.end());
  send(std::move(args), std::move(done));
}

void RedisRoomStore::send(std::vector<std::string> args, std::function<void(CommitStatus)> done) {
  // The arguments are kept until the answer comes, since a change may have to be sent a second
  // time.
  auto kept = std::make_shared<std::vector<std::string>>(std::move(args));
  commands_.command(*kept, [this, kept, done = std::move(done)](const redisReply* r) mutable {
    std::vector<std::string>& again = *kept;
    if (r && r->type == REDIS_REPLY_ERROR && again[0] == "EVALSHA" &&
        std::string_view(r->str, r->len).starts_with("NOSCRIPT")) {
      // Redis forgot the script (flushed): the change goes again with the script itself.
      commitDigest_.clear();
      // As the command is now EVAL, the test above cannot match again and the change is repeated
      // once at most.
      again[0] = "EVAL";
      again[1] = kCommit;
      return send(std::move(again), std::move(done));
    }
    if (r && r->type == REDIS_REPLY_ERROR) Log::line("The room store refused a change: " + std::string(r->str, r->len));
    if (!r || r->type != REDIS_REPLY_INTEGER) return done(CommitStatus::Unavailable);
    // The script's -1 is a missing room; what is left, -2, is a seq that has moved on.
    done(r->integer == 0 ? CommitStatus::Done : r->integer == -1 ? CommitStatus::Missing : CommitStatus::Conflict);
  });
}

void RedisRoomStore::renew() {
  // The lease says that this process lives: while it runs, its players stay theirs; once it has run
  // out, another process lets go of what they held.
  if (commands_.up())
    commands_.command({"SET", kLeasePrefix + process_, "1", "PX", std::to_string(lease_.count())}, {});
  // A lease of 5000 ms is renewed every 1250 ms, so a late turn or two does not lose it. The floor
  // of 10 ms keeps a very short lease from spinning the timer.
  renewTimer_.expires_after(std::max(lease_ / 4, std::chrono::milliseconds(10)));
  renewTimer_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec) renew();
  });
}

// Finds which of the given processes no longer have a lease. MGET answers in the order of its
// keys, which is the order of the set, so the two are walked side by side.
void RedisRoomStore::leasesGone(const std::set<std::string>& processes,
                                std::function<void(std::set<std::string>)> done) {
  std::vector<std::string> args = {"MGET"};
  for (const std::string& p : processes) args.push_back(kLeasePrefix + p);
  // MGET without a key is an error in Redis, so an empty set is answered here.
  if (processes.empty()) return boost::asio::post(io_, [done = std::move(done)] { done({}); });
  commands_.command(args, [processes, done = std::move(done)](const redisReply* r) {
    std::set<std::string> gone;
    // Without a full answer nobody is reported gone: a lost link must not make living processes
    // look dead.
    if (r && r->type == REDIS_REPLY_ARRAY && r->elements == processes.size()) {
      auto p = processes.begin();
      for (std::size_t i = 0; i < r->elements; ++i, ++p)
        if (r->element[i]->type == REDIS_REPLY_NIL) gone.insert(*p);
    }
    done(std::move(gone));
  });
}

// Runs ready once the subscription is answered, or soon after the call if it was answered before.
// The first watcher of a room subscribes; those who come before the answer join the same list.
void RedisRoomStore::watch(const std::string& code, std::function<void()> ready) {
  // A change made before Redis has the subscription would publish its events to nobody here: who joins
  // waits for the subscription's answer.
  if (watched_.insert(code).second) {
    auto readies = std::make_shared<std::vector<std::function<void()>>>();
    subscribing_[code] = readies;
    channels_.command({"SUBSCRIBE", kPrefix + code}, [this, code, readies](const redisReply*) {
      // After unwatch() and a new watch() the map may hold a newer list, which this older answer
      // must leave alone.
      if (const auto it = subscribing_.find(code); it != subscribing_.end() && it->second == readies)
        subscribing_.erase(it);
      // They run without a reply too, when the link is down or lost; onUp subscribes to the room
      // once it is back.
      for (auto& r : *readies) r();
    });
  }
  if (!ready) return;
  if (const auto waiting = subscribing_.find(code); waiting != subscribing_.end())
    waiting->second->push_back(std::move(ready));
  else
    boost::asio::post(io_, std::move(ready));
}

void RedisRoomStore::unwatch(const std::string& code) {
  if (watched_.erase(code)) channels_.command({"UNSUBSCRIBE", kPrefix + code}, {});
}

void RedisRoomStore::keep(const std::string& code) {
  commands_.command({"EXPIRE", kPrefix + code, std::to_string(kRoomSeconds)}, {});
}

}  // namespace tess::server
