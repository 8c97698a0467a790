// Picture downloads against a real HTTP server on the loopback address, and local files.
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/NetRequestService.h"
#include "platform/services/RequestOutcome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace tess {
namespace {

// TESSARINE_SOURCE_DIR is fixed at build time, so the data is found whatever directory the test is
// started from.
const std::filesystem::path kData = std::filesystem::path(TESSARINE_SOURCE_DIR) / "tests/platform/data";

// Binary mode keeps every byte of a picture as it is on disk. A file that cannot be opened gives
// an empty string, not an error.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serves a picture, a 404, redirects, a redirect loop, a slow body, garbage and an oversized body.
class PictureServer {
 public:
  PictureServer() {
    // The handlers run on the server's threads after this constructor has returned, so they
    // capture the bytes by value, not by reference to this local.
    const std::string png = readAll(kData / "textures/tile.png");
    server_.Get("/picture.png",
                [png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server_.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
    });
    server_.Get("/moved.png",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/picture.png"); });
    // The target is the page itself, so the chain never ends by itself and only the client's own
    // redirect count can stop it.
    server_.Get("/loop.png", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop.png"); });
    // Status 200 and an image content type make the transfer itself a success; only decoding the
    // bytes can reveal the problem.
    server_.Get("/garbage.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("\x01\x02 this is not a picture at all \xfe\xff"), "image/png");
    });
    // The 5000 extra bytes alone exceed the 1000 byte limit used below, whatever the size of the
    // picture in front of them.
    server_.Get("/big.png", [png](const httplib::Request&, httplib::Response& res) {
      res.set_content(png + std::string(5000, 'x'), "image/png");
    });
    server_.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      // A trickle of bytes for at most 20 seconds, ending early when the client leaves or the test ends.
      res.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink& sink) {
        // 200 passes of 100 ms make the 20 seconds. The flag is read on each pass, so a test that
        // ends early waits for about one pass, not for the whole body.
        for (int i = 0; i < 200 && !stopping_.load(); ++i) {
          // Returning false aborts the response, which frees the server thread once the client has
          // gone.
          if (!sink.is_writable() || !sink.write("\x89", 1)) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        sink.done();
        return true;
      });
    });
    // Binding happens here, before the thread starts, so port_ is already known when url() is
    // first called. The system picks a free port, which lets several test processes run side by
    // side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop() is called, hence a thread of its own.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits at most about one second (200 times 5 ms) for the server to accept. If it never does,
    // running() stays false and SetUp fails the test.
    for (int i = 0; i < 200 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~PictureServer() {
    // The order matters: the flag lets a slow handler leave its loop, stop() makes the listening
    // call return, and only then can join() finish. The join must come before the members are
    // destroyed, because the thread uses server_.
    stopping_.store(true);
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool running() const { return port_ > 0 && server_.is_running(); }

 private:
  httplib::Server server_;
  // Written by the test's thread and read by the server's handler threads, so it has to be atomic.
  std::atomic<bool> stopping_{false};
  int port_ = -1;
  std::thread thread_;
};

class ServicesRequest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test body be skipped, so no test runs against a server that
  // is not there.
  void SetUp() override { ASSERT_TRUE(server.running()); }

  // Short limits, so that a transfer that hangs fails within seconds. Tests copy this and change
  // only the setting they are about.
  static NetRequestSettings quick() {
    NetRequestSettings s;
    s.connectTimeoutMs = 2000;
    s.totalTimeoutMs = 5000;
    return s;
  }

  PictureServer server;
};

TEST_F(ServicesRequest, DownloadsAndDecodesAPictureWhileTheGamePolls) {
  HeadlessHost host;
  host.engine().setRequests(std::make_unique<NetRequestService>(quick()));
  auto request = host.engine().requests().getTexture(server.url("/picture.png"));
  // Polls isDone() instead of calling wait(), as a game would between frames. The bound of 500
  // passes of 10 ms stops a stuck request from hanging the test.
  for (int i = 0; i < 500 && !request->isDone(); ++i) {
    host.step();  // the game keeps running while the worker fetches
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(request->isDone());
  EXPECT_FALSE(request->networkError());
  EXPECT_FALSE(request->httpError());
  EXPECT_EQ(request->errorText(), "");
  ASSERT_TRUE(request->texture());
  EXPECT_EQ(request->texture()->width(), 4);
  // The picture is 4 pixels wide, so index 4 is the first pixel of the second stored row; a wrong
  // row stride or channel order would show here.
  EXPECT_EQ(request->texture()->data()[4], (Rgba8{255, 0, 0, 255}));
}

TEST_F(ServicesRequest, FollowsARedirect) {
  NetRequestService service(quick());
  auto request = service.getTexture(server.url("/moved.png"));
  // wait() blocks until the request is done; no engine has to be stepped for it.
  request->wait();
  ASSERT_TRUE(request->texture()) << request->errorText();
  EXPECT_EQ(request->texture()->height(), 2);
}

TEST_F(ServicesRequest, EveryFailureEndsAsAnErrorThatSaysWhich) {
  NetRequestSettings s = quick();
  s.maxBytes = 1000;
  s.maxRedirects = 3;
  NetRequestService service(s);
  NetRequestSettings slow = quick();
  // 300 ms against a body that trickles for 20 seconds, so the total time limit is sure to strike
  // in the middle of the transfer. It needs a service of its own, since the other cases should not
  // be hurried.
  slow.totalTimeoutMs = 300;
  NetRequestService impatient(slow);

  const std::filesystem::path garbageFile =
      std::filesystem::temp_directory_path() / ("tessarine-garbage-" + std::to_string(::getpid()) + ".png");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a request reads it.
  std::ofstream(garbageFile) << "plain text, not a picture";

  struct Case {
    NetRequestService* service;
    std::string address;
    bool network;  // network error, else HTTP error
    const char* part;
  };
  // The flag splits the cases by how far they got: no usable answer (bad address, no connection,
  // timeout, redirect loop, missing file, folder) is a network error, while an answer with a bad
  // status, too many bytes or undecodable content is an HTTP error. Local files follow the same
  // split.
  const Case cases[] = {
      {&service, server.url("/missing.png"), false, "HTTP 404"},
      {&service, server.url("/loop.png"), true, "Too many redirects (more than 3)"},
      {&service, server.url("/garbage.png"), false, "is not a usable picture: The data is not a PNG, JPEG"},
      {&service, server.url("/big.png"), false, "larger than the limit of 1000 bytes"},
      {&impatient, server.url("/slow.png"), true, "timed out"},
      {&service, "", true, "The address is empty"},
      {&service, "ftp://127.0.0.1/picture.png", true, "should start with http://"},
      {&service, "http://", true, "malformed"},
      {&service, "http://127.0.0.1:notaport/x.png", true, "malformed"},
      {&service, "http://127.0.0.1:1/picture.png", true, "failed"},  // nothing listens there
      {&service, "file://" + (kData / "textures/nothing-here.png").string(), true, "does not exist"},
      {&service, "file://" + garbageFile.string(), false, "is not a usable picture: The data is not a PNG, JPEG"},
      {&service, "file://" + (kData / "textures").string(), true, "not a regular file"},
  };
  for (const Case& c : cases) {
    auto request = c.service->getTexture(c.address);
    request->wait();
    EXPECT_TRUE(request->isDone()) << c.address;
    // The two checks together demand that exactly one of the flags is set for each failure.
    EXPECT_EQ(request->networkError(), c.network) << c.address;
    EXPECT_EQ(request->httpError(), !c.network) << c.address;
    EXPECT_FALSE(request->texture()) << c.address;
    EXPECT_NE(request->errorText().find(c.part), std::string::npos) << c.address << ": " << request->errorText();
  }
  std::filesystem::remove(garbageFile);
}

TEST_F(ServicesRequest, ReadsLocalFiles) {
  const std::filesystem::path spaced =
      std::filesystem::temp_directory_path() / ("tessarine picture " + std::to_string(::getpid()) + ".png");
  std::filesystem::copy_file(kData / "textures/tile.png", spaced, std::filesystem::copy_options::overwrite_existing);
  std::string escaped = spaced.string();
  // The search resumes at the '%' just written, which is not a space, so the loop moves on: "a b"
  // becomes "a%20b" with at = 1, and the next find starts there.
  for (std::size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' ', at))
    escaped.replace(at, 1, "%20");
  NetRequestService service;
  // Three spellings of a local address: an empty host, the host "localhost", and a path with its
  // spaces escaped.
  for (const std::string& address :
       {"file://" + (kData / "textures/tile.png").string(), "file://localhost" + (kData / "textures/tile.png").string(),
        "file://" + escaped}) {
    auto request = service.getTexture(address);
    request->wait();
    ASSERT_TRUE(request->texture()) << address << ": " << request->errorText();
    EXPECT_EQ(request->texture()->width(), 4);
  }
  std::filesystem::remove(spaced);
}

// A photo on the device is bounded by the decoding limits, not by the download limit: a file past the 32 MB
// of a download is read (here a small picture with 33 MB after it, which the decoder never reaches), one
// past the decoding limit is refused.
TEST_F(ServicesRequest, LocalFilesAreBoundedByTheDecodingLimitsNotTheDownloadLimit) {
  const std::filesystem::path big =
      std::filesystem::temp_directory_path() / ("tessarine-big-photo-" + std::to_string(::getpid()) + ".png");
  {
    // The enclosing block closes the stream, so the whole file is on disk before its size is taken
    // below.
    std::ofstream out(big, std::ios::binary);
    out << readAll(kData / "textures/tile.png");
    const std::string padding(1 << 20, '\0');
    for (int i = 0; i < 33; ++i) out << padding;
  }
  NetRequestService service;
  // Guards the premise: if the default download limit were not below the file's size, the
  // successful load that follows would prove nothing.
  ASSERT_LT(service.settings().maxBytes, std::filesystem::file_size(big));
  auto request = service.getTexture(RequestOutcome::fileAddress(big.string()));
  request->wait();
  ASSERT_TRUE(request->texture()) << request->errorText();
  EXPECT_EQ(request->texture()->width(), 4);

  NetRequestSettings strict;
  // 1 << 20 is the 1048576 named in the expected message. Only the decoding limit is changed, so
  // the refusal must come from it.
  strict.decodeLimits.maxBytes = 1 << 20;
  NetRequestService refusing(strict);
  auto refused = refusing.getTexture(RequestOutcome::fileAddress(big.string()));
  refused->wait();
  EXPECT_FALSE(refused->texture());
  EXPECT_TRUE(refused->httpError());
  EXPECT_NE(refused->errorText().find("larger than the limit of 1048576 bytes"), std::string::npos)
      << refused->errorText();
  std::filesystem::remove(big);
}

// A path turned into an address keeps its '%' signs as they are: "50% off.png" is not a broken escape.
TEST_F(ServicesRequest, AFileNamedWithAPercentSignOpensThroughItsAddress) {
  const std::string path = (kData / "pictures/50% off.png").string();
  const std::string address = RequestOutcome::fileAddress(path);
  // The round trip must give back the very same path, so the '%' has to be escaped on the way out
  // and restored on the way in.
  EXPECT_EQ(RequestOutcome::localPath(address), path);
  // '#' and '?' would otherwise begin a fragment or a query and cut the path short, so they become
  // %23 and %3F; the slashes stay.
  EXPECT_EQ(RequestOutcome::fileAddress("/a/b#1?.png"), "file:///a/b%231%3F.png");
  NetRequestService service;
  auto request = service.getTexture(address);
  request->wait();
  ASSERT_TRUE(request->texture()) << request->errorText();
  EXPECT_EQ(request->texture()->width(), 33);
}

// Dropping a request under way ends the transfer instead of waiting for the slow body to finish.
TEST_F(ServicesRequest, DestroyingARequestCancelsTheTransfer) {
  NetRequestSettings s = quick();
  // Far longer than the 20 second body, so the timeout cannot be what ends this transfer.
  s.totalTimeoutMs = 60000;
  NetRequestService service(s);
  auto request = service.getTexture(server.url("/slow.png"));
  // Gives the worker time to connect and get into the body, so the request is dropped in the
  // middle of a transfer and not before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(request->isDone());
  const auto before = std::chrono::steady_clock::now();
  request.reset();
  const auto took = std::chrono::steady_clock::now() - before;
  // Half the body's length: generous for a slow machine, yet out of reach if the destructor waited
  // for the body.
  EXPECT_LT(took, std::chrono::seconds(10)) << "the body alone would take 20 seconds";
}

}  // namespace
}  // namespace tess
