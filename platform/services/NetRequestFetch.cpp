// Downloads in the browser build: the page's own requests instead of libcurl and worker threads. A
// browser request cannot block, so it completes over frames like every other request, and the picture
// is decoded on the main thread when the answer arrives.
#include "platform/services/NetRequestService.h"

#include "platform/services/RequestOutcome.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tess {

namespace {

// The page's own origin ("https://example.org"), for telling a refused cross-origin read apart.
std::string pageOrigin() {
  const char* origin = emscripten_run_script_string("typeof location !== 'undefined' ? location.origin : ''");
  return origin ? origin : "";
}

bool sameOrigin(const std::string& address, const std::string& origin) {
  return !origin.empty() && address.compare(0, origin.size(), origin) == 0 &&
         (address.size() == origin.size() || address[origin.size()] == '/');
}

// One browser request. It lives until both sides are through with it: the browser's completion
// callback (which closes the browser's request) and the game's request object.
struct Transfer {
  std::string address;
  NetRequestSettings settings;
  double startedMs = 0;
  bool done = false;       // the outcome is known
  bool closed = false;     // the browser's request has ended and is closed
  bool abandoned = false;  // the game's request is gone
  RequestOutcome outcome;
};

void finish(Transfer& t, RequestOutcome outcome) {
  if (t.done) return;  // an answer found too large while it arrived keeps that outcome
  t.outcome = std::move(outcome);
  t.done = true;
}

void close(emscripten_fetch_t* fetch, Transfer* t) {
  t->closed = true;  // closing calls the error callback again for a request still in flight
  emscripten_fetch_close(fetch);
  if (t->abandoned) delete t;
}

void onSuccess(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (t->closed) return;
  if (!t->abandoned && !t->done) {
    if (fetch->numBytes > t->settings.maxBytes) {
      finish(*t, RequestOutcome::answerFailure(
                     RequestOutcome::tooLargeText("The answer from " + t->address, t->settings.maxBytes)));
    } else {
      const auto* data = reinterpret_cast<const std::uint8_t*>(fetch->data);
      const std::vector<std::uint8_t> body(data, data + fetch->numBytes);
      finish(*t, RequestOutcome::decode(body, "The answer from " + t->address, t->settings));
    }
  }
  close(fetch, t);
}

void onError(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (t->closed) return;
  const int status = fetch->status;
  if (status >= 400) {
    finish(*t,
           RequestOutcome::answerFailure("The server answered HTTP " + std::to_string(status) + " for " + t->address));
  } else if (emscripten_get_now() - t->startedMs >= static_cast<double>(t->settings.totalTimeoutMs) - 50) {
    finish(*t, RequestOutcome::networkFailure("The download of " + t->address + " timed out"));
  } else if (!sameOrigin(t->address, pageOrigin())) {
    // The browser does not say why a request to another site failed; a refused cross-origin read is
    // the usual reason.
    finish(*t, RequestOutcome::networkFailure("The download of " + t->address +
                                              " failed: the server could not be reached, or its site does not "
                                              "let other sites read its pictures (cross-origin read refused)"));
  } else {
    finish(*t, RequestOutcome::networkFailure("The download of " + t->address +
                                              " failed: the server could not be reached"));
  }
  close(fetch, t);
}

void onProgress(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (t->closed || fetch->totalBytes <= t->settings.maxBytes) return;
  finish(*t, RequestOutcome::answerFailure(
                 RequestOutcome::tooLargeText("The answer from " + t->address, t->settings.maxBytes)));
}

class FetchTextureRequest : public TextureRequest {
 public:
  explicit FetchTextureRequest(RequestOutcome outcome) : outcome_(std::move(outcome)), finished_(true) {}

  FetchTextureRequest(std::string address, NetRequestSettings settings) : transfer_(new Transfer) {
    transfer_->address = std::move(address);
    transfer_->settings = std::move(settings);
    transfer_->startedMs = emscripten_get_now();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, transfer_->settings.totalTimeoutMs));
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.onprogress = onProgress;
    attr.userData = transfer_;
    if (!emscripten_fetch(&attr, transfer_->address.c_str())) {
      outcome_ = RequestOutcome::networkFailure("The download of " + transfer_->address + " could not start");
      finished_ = true;
      delete transfer_;
      transfer_ = nullptr;
    }
  }

  ~FetchTextureRequest() override {
    if (!transfer_) return;
    if (transfer_->closed) {
      delete transfer_;
    } else {
      transfer_->abandoned = true;  // the browser's completion frees it
    }
  }

  bool isDone() const override {
    if (!finished_ && transfer_ && transfer_->done) {
      outcome_ = transfer_->outcome;
      finished_ = true;
    }
    return finished_;
  }
  bool networkError() const override { return isDone() && outcome_.networkError; }
  bool httpError() const override { return isDone() && outcome_.httpError; }
  const std::string& errorText() const override {
    static const std::string none;
    return isDone() ? outcome_.text : none;
  }
  TexturePtr texture() const override { return isDone() ? outcome_.texture : nullptr; }
  /// A page cannot wait for its own requests: they complete between frames, so this returns at once.
  void wait() override {}

 private:
  Transfer* transfer_ = nullptr;
  mutable RequestOutcome outcome_;
  mutable bool finished_ = false;
};

bool hasServer(const std::string& address) {
  const std::size_t start = address.find("://") + 3;
  const std::size_t end = address.find_first_of("/?#", start);
  return (end == std::string::npos ? address.size() : end) > start;
}

}  // namespace

NetRequestService::NetRequestService(NetRequestSettings settings) : settings_(std::move(settings)) {}

std::unique_ptr<TextureRequest> NetRequestService::getTexture(const std::string& address) {
  if (address.empty())
    return std::make_unique<FetchTextureRequest>(RequestOutcome::networkFailure("The address is empty"));
  if (RequestOutcome::startsWithNoCase(address, "file://")) {
    // Files of the page's own file system: its data and the photos picked from the device.
    const std::atomic<bool> never{false};
    return std::make_unique<FetchTextureRequest>(RequestOutcome::readFile(address, settings_, never));
  }
  if (!RequestOutcome::startsWithNoCase(address, "http://") && !RequestOutcome::startsWithNoCase(address, "https://"))
    return std::make_unique<FetchTextureRequest>(RequestOutcome::networkFailure(
        "The address '" + address + "' is malformed: it should start with http://, https:// or file://"));
  if (!hasServer(address))
    return std::make_unique<FetchTextureRequest>(
        RequestOutcome::networkFailure("The address '" + address + "' is malformed: it names no server"));
  return std::make_unique<FetchTextureRequest>(address, settings_);
}

}  // namespace tess
