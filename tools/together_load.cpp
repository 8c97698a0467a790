// together_load: many rooms of simulated players moving pieces on a room server, to see that no event is
// lost or reordered and how long a move takes to reach the other players.
//   together_load [--server-binary PATH | --server HOST:PORT] [--rooms N] [--players N] [--seconds S]
//                 [--rate MOVES_PER_SECOND] [--threads N] [--redis HOST:PORT]
// With --server-binary it starts that server itself on a free port (with --redis if given) and reports
// the server's processor time and memory. It prints one line of figures and exits 1 when an event was
// lost or came out of order, or a move was refused.
#include "together/Protocol.h"

// g++ 12 sees a maybe-uninitialized optional inside Boost 1.74's HTTP response parser, which the
// handshake instantiates here; a false alarm of the library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;
using tess::together::Protocol;

struct Options {
  std::string host = "127.0.0.1", binary, redis;
  unsigned short port = 8470;
  // The game sends at most 30 moves and turns a second while a piece is dragged: the most a player can.
  int rooms = 250, players = 4, seconds = 60, rate = 30, threads = 4;
};

struct Stats {
  std::vector<double> latencies;  // ms, a move sent to its echo at another player
  long sent = 0, received = 0, gaps = 0, refused = 0, closed = 0;
};

struct RoomRun;

/// One simulated player: a WebSocket connection that holds piece `index` and moves it at a steady rate.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(boost::asio::io_context& io, RoomRun& room, int index) : ws_(io), timer_(io), room_(room), index_(index) {}
  void start(const Options& o, std::function<void()> entered);
  void send(std::string text);
  void beginMoving(const Options& o);
  void stop() { moving_ = false; }
  void close() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

  std::int64_t lastSeq = -1;
  std::map<int, long> movesSeen;  // moved events seen, by player number
  int number = 0;
  long movesSent = 0;

 private:
  void read();
  void write();
  void onMessage(const std::string& text);
  void tick(std::chrono::microseconds period);

  websocket::stream<beast::tcp_stream> ws_;
  boost::asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  bool writing_ = false, moving_ = false;
  RoomRun& room_;
  int index_;
  std::function<void()> entered_;
  Clock::time_point nextTick_;
};

struct RoomRun {
  std::string code;
  std::vector<std::shared_ptr<Player>> players;
  std::map<int, std::vector<Clock::time_point>> sentAt;  // player number → when each move was sent
  Stats* stats = nullptr;
};

void Player::start(const Options& o, std::function<void()> entered) {
  entered_ = std::move(entered);
  boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address(o.host), o.port);
  beast::get_lowest_layer(ws_).socket().connect(at);
  beast::get_lowest_layer(ws_).socket().set_option(boost::asio::ip::tcp::no_delay(true));
  ws_.handshake(o.host + ":" + std::to_string(o.port), "/together");
  ws_.text(true);
  char token[33];
  std::snprintf(token, sizeof token, "%016lx%016x", reinterpret_cast<unsigned long>(this), index_);
  send("hello v=1 name=P" + std::to_string(index_) + " token=" + token);
  send(index_ == 0 ? "create puzzle=load pieces=" + std::to_string(std::max(o.players, 8)) : "join room=" + room_.code);
  read();
}

void Player::send(std::string text) {
  outbox_.push_back(std::move(text));
  if (!writing_) write();
}

void Player::write() {
  if (outbox_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  ws_.async_write(boost::asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;
    self->outbox_.pop_front();
    self->write();
  });
}

void Player::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec != boost::asio::error::operation_aborted && ec != boost::asio::error::bad_descriptor)
        ++self->room_.stats->closed;
      return;
    }
    const std::string text = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    self->onMessage(text);
    self->read();
  });
}

void Player::onMessage(const std::string& text) {
  const auto decoded = Protocol::decodeServer(text);
  if (!decoded) return;
  const auto& m = *decoded.message;
  if (const auto* c = std::get_if<tess::together::Created>(&m)) room_.code = c->room;
  if (const auto* w = std::get_if<tess::together::Welcome>(&m)) number = w->player;
  if (const auto* t = std::get_if<tess::together::Table>(&m)) {
    lastSeq = t->seq;
    if (entered_) std::exchange(entered_, nullptr)();
    return;
  }
  if (std::holds_alternative<tess::together::Refused>(m)) ++room_.stats->refused;
  const std::int64_t seq = std::visit(
      [](const auto& e) -> std::int64_t {
        if constexpr (requires { e.seq; })
          return e.seq;
        else
          return -1;
      },
      m);
  if (seq < 0) return;
  if (lastSeq >= 0 && seq != lastSeq + 1 && ++room_.stats->gaps <= 5)
    std::fprintf(stderr, "together_load: room %s, player %d: after seq %lld came %s\n", room_.code.c_str(), number,
                 static_cast<long long>(lastSeq), text.c_str());
  lastSeq = seq;
  if (const auto* mv = std::get_if<tess::together::Moved>(&m)) {
    ++movesSeen[mv->player];
    ++room_.stats->received;
    if (mv->player == number) return;
    const auto& sent = room_.sentAt[mv->player];
    const auto n = static_cast<std::size_t>(mv->x);
    if (n >= 1 && n <= sent.size())
      room_.stats->latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent[n - 1]).count());
  }
}

void Player::beginMoving(const Options& o) {
  send("pick piece=" + std::to_string(index_) + " x=0 y=0 turn=0");
  moving_ = true;
  const auto period = std::chrono::microseconds(1000000 / o.rate);
  // Spread the players' ticks over one period, as real players' would be.
  nextTick_ = Clock::now() + std::chrono::microseconds(std::rand() % period.count());
  tick(period);
}

void Player::tick(std::chrono::microseconds period) {
  timer_.expires_at(nextTick_);
  timer_.async_wait([self = shared_from_this(), period](beast::error_code ec) {
    if (ec || !self->moving_) return;
    const long n = ++self->movesSent;
    // Each move carries its own number as x, so that the others can find when it was sent.
    self->room_.sentAt[self->number].push_back(Clock::now());
    ++self->room_.stats->sent;
    self->send("move piece=" + std::to_string(self->index_) + " x=" + std::to_string(n) + " y=1");
    self->nextTick_ += period;
    self->tick(period);
  });
}

struct ServerRun {
  int pid = -1;
  unsigned short port = 0;
};

ServerRun startServer(const Options& o) {
  ServerRun run;
  const std::string out = "/tmp/together_load_" + std::to_string(getpid()) + ".out";
  std::vector<std::string> argv = {o.binary, "--port", "0"};
  if (!o.redis.empty()) argv.insert(argv.end(), {"--redis", o.redis});
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);  // a line for every room made
  if (posix_spawn(&run.pid, cargv[0], &files, nullptr, cargv.data(), environ) != 0) return {};
  posix_spawn_file_actions_destroy(&files);
  for (int i = 0; i < 500 && run.port == 0; ++i) {
    std::ifstream in(out);
    std::string line;
    if (std::getline(in, line) && line.rfind("Listening on ", 0) == 0)
      run.port = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(':') + 1)));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::remove(out.c_str());
  return run;
}

/// Processor seconds (user and system) and peak resident memory (kB) of a process.
std::pair<double, long> usage(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(s.substr(s.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long hwm = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
  return {ticks / static_cast<double>(sysconf(_SC_CLK_TCK)), hwm};
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--server") {
      o.host = v.substr(0, v.rfind(':'));
      o.port = static_cast<unsigned short>(std::stoi(v.substr(v.rfind(':') + 1)));
    } else if (k == "--server-binary") {
      o.binary = v;
    } else if (k == "--redis") {
      o.redis = v;
    } else if (k == "--rooms") {
      o.rooms = std::stoi(v);
    } else if (k == "--players") {
      o.players = std::stoi(v);
    } else if (k == "--seconds") {
      o.seconds = std::stoi(v);
    } else if (k == "--rate") {
      o.rate = std::stoi(v);
    } else if (k == "--threads") {
      o.threads = std::stoi(v);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.rooms > 0 && o.players > 1 && o.players <= 8 && o.rate > 0 && o.threads > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: see the top of tools/together_load.cpp\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  ServerRun server;
  if (!o.binary.empty()) {
    server = startServer(o);
    if (server.port == 0) {
      std::fprintf(stderr, "together_load: the server does not start\n");
      return 1;
    }
    o.port = server.port;
  }
  std::vector<std::unique_ptr<boost::asio::io_context>> ios;
  std::vector<Stats> stats(static_cast<std::size_t>(o.threads));
  std::vector<std::unique_ptr<RoomRun>> rooms;
  for (int t = 0; t < o.threads; ++t) ios.push_back(std::make_unique<boost::asio::io_context>());
  // Every room made and filled before the clock starts.
  for (int r = 0; r < o.rooms; ++r) {
    auto& io = *ios[static_cast<std::size_t>(r % o.threads)];
    auto room = std::make_unique<RoomRun>();
    room->stats = &stats[static_cast<std::size_t>(r % o.threads)];
    for (int p = 0; p < o.players; ++p) {
      auto player = std::make_shared<Player>(io, *room, p);
      bool entered = false;
      player->start(o, [&entered] { entered = true; });
      while (!entered && io.run_one_for(std::chrono::seconds(5)) > 0) {
      }
      if (!entered) {
        std::fprintf(stderr, "together_load: player %d of room %d was not let in\n", p, r);
        return 1;
      }
      room->players.push_back(player);
    }
    rooms.push_back(std::move(room));
  }
  const auto before = server.pid > 0 ? usage(server.pid) : std::pair<double, long>{0, 0};
  for (auto& room : rooms)
    for (auto& p : room->players) p->beginMoving(o);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (auto& io : ios) threads.emplace_back([&io, &o] { io->run_for(std::chrono::seconds(o.seconds)); });
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const auto after = server.pid > 0 ? usage(server.pid) : std::pair<double, long>{0, 0};
  // The moves still on their way arrive; then every player must have seen every move of the room.
  for (auto& room : rooms)
    for (auto& p : room->players) p->stop();
  threads.clear();
  for (auto& io : ios) {
    io->restart();
    threads.emplace_back([&io] { io->run_for(std::chrono::seconds(3)); });
  }
  for (auto& t : threads) t.join();
  Stats all;
  for (const Stats& s : stats) {
    all.latencies.insert(all.latencies.end(), s.latencies.begin(), s.latencies.end());
    all.sent += s.sent;
    all.received += s.received;
    all.gaps += s.gaps;
    all.refused += s.refused;
    all.closed += s.closed;
  }
  long missing = 0;
  for (auto& room : rooms)
    for (auto& seer : room->players)
      for (auto& mover : room->players) missing += mover->movesSent - seer->movesSeen[mover->number];
  std::sort(all.latencies.begin(), all.latencies.end());
  auto at = [&](double q) {
    return all.latencies.empty()
               ? 0.0
               : all.latencies[static_cast<std::size_t>(q * static_cast<double>(all.latencies.size() - 1))];
  };
  std::printf(
      "%d rooms x %d players, %d moves/s each, %.1f s: %ld moves sent, %ld move events received, "
      "%ld missing, %ld out of order, %ld refused, %ld connections lost; move to another player's echo "
      "p50 %.2f ms, p99 %.2f ms, max %.2f ms",
      o.rooms, o.players, o.rate, elapsed, all.sent, all.received, missing, all.gaps, all.refused, all.closed, at(0.5),
      at(0.99), all.latencies.empty() ? 0.0 : all.latencies.back());
  if (server.pid > 0)
    std::printf("; server: %.1f%% of one processor, peak memory %.1f MB", 100 * (after.first - before.first) / elapsed,
                static_cast<double>(after.second) / 1024);
  std::printf("\n");
  for (auto& room : rooms)
    for (auto& p : room->players) p->close();
  if (server.pid > 0) {
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
  }
  return missing == 0 && all.gaps == 0 && all.refused == 0 && all.closed == 0 ? 0 : 1;
}
