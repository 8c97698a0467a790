// tessarine-server: the room server of play together.
//   tessarine-server [--port N] [--bind ADDRESS] [--redis HOST:PORT] [--release-ms N] [--threads N]
//                    [--lease-ms N]
// Rooms live in this process unless --redis names a Redis server that several server processes share.
// Once it listens it prints "Listening on ADDRESS:PORT" on the standard output.
#include "server/Listener.h"
#include "server/Log.h"
#include "server/MemoryRoomStore.h"
#include "server/RedisRoomStore.h"
#include "server/RoomHub.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool readNumber(std::string_view text, long& out, long lo, long hi) {
  long v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: tessarine-server [--port N] [--bind ADDRESS] [--redis HOST:PORT] [--release-ms N] "
               "[--threads N] [--lease-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 8470, releaseMs = 3000, leaseMs = 5000;
  // The rooms run on one thread; the connections' reading and writing on these.
  long threads = std::clamp(static_cast<long>(std::thread::hardware_concurrency()) - 1, 1L, 4L);
  std::string bind = "127.0.0.1", redis;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      if (!readNumber(argv[++i], port, 0, 65535)) return usage();
    } else if (arg == "--bind" && hasValue) {
      bind = argv[++i];
    } else if (arg == "--redis" && hasValue) {
      redis = argv[++i];
    } else if (arg == "--threads" && hasValue) {
      if (!readNumber(argv[++i], threads, 1, 64)) return usage();
    } else if (arg == "--lease-ms" && hasValue) {
      if (!readNumber(argv[++i], leaseMs, 100, 600000)) return usage();
    } else if (arg == "--release-ms" && hasValue) {
      if (!readNumber(argv[++i], releaseMs, 0, 600000)) return usage();
    } else {
      return usage();
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The connections' contexts are made first so that they go last: the rooms, the listener and the hub's
  // context hold sessions and sockets of theirs until they end.
  std::vector<std::unique_ptr<boost::asio::io_context>> pool;
  boost::asio::io_context io(1);
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(bind, ec);
  if (ec) {
    std::fprintf(stderr, "tessarine-server: not an address: %s\n", bind.c_str());
    return 2;
  }
  std::unique_ptr<tess::server::RoomStore> store;
  tess::server::RedisRoomStore* redisStore = nullptr;
  if (redis.empty()) {
    store = std::make_unique<tess::server::MemoryRoomStore>(io);
  } else {
    const std::size_t colon = redis.rfind(':');
    long redisPort = 0;
    if (colon == std::string::npos || colon == 0 ||
        !readNumber(std::string_view(redis).substr(colon + 1), redisPort, 1, 65535))
      return usage();
    auto made = std::make_unique<tess::server::RedisRoomStore>(
        io, redis.substr(0, colon), static_cast<unsigned short>(redisPort), std::chrono::milliseconds(leaseMs));
    redisStore = made.get();
    store = std::move(made);
  }
  tess::server::RoomHub::Settings settings;
  settings.releaseAfter = std::chrono::milliseconds(releaseMs);
  settings.lease = std::chrono::milliseconds(leaseMs);
  settings.leaseCheck = std::clamp(std::chrono::milliseconds(leaseMs / 4), std::chrono::milliseconds(25),
                                   std::chrono::milliseconds(1000));
  tess::server::RoomHub hub(io, *store, settings);
  if (redisStore) redisStore->onBack = [&hub] { hub.storeBack(); };
  std::vector<boost::asio::io_context*> connections;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  for (long i = 0; i < threads; ++i) {
    pool.push_back(std::make_unique<boost::asio::io_context>(1));
    connections.push_back(pool.back().get());
    work.push_back(boost::asio::make_work_guard(*pool.back()));
  }
  std::unique_ptr<tess::server::Listener> listener;
  try {
    listener = std::make_unique<tess::server::Listener>(
        io, connections, hub, boost::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessarine-server: cannot listen on %s:%ld: %s\n", bind.c_str(), port, e.what());
    return 1;
  }
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });
  std::printf("Listening on %s:%u\n", bind.c_str(), listener->port());
  std::fflush(stdout);
  if (redis.empty()) tess::server::Log::line("Rooms kept in memory");
  std::vector<std::thread> running;
  for (auto& c : pool) running.emplace_back([&c] { c->run(); });
  io.run();
  // Stopping: the connections end with the process.
  for (auto& c : pool) c->stop();
  for (auto& t : running) t.join();
  return 0;
}
