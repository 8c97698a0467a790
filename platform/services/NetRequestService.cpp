/*
 * Runs each accepted texture request on a detached worker thread of its own, while the game polls
 * or waits for the outcome. getTexture() sorts the address with classify(); a refused one becomes
 * a request that is done from the start, the others get a worker that reads the file or downloads
 * with libcurl and then decodes. Worker and request share one RequestState: the worker writes the
 * outcome, then sets `done`, and the request reads the outcome only after seeing `done`. A shared
 * counter of running workers serves waitUntilIdle().
 */
#include "platform/services/NetRequestService.h"

#include "platform/services/RequestOutcome.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tess {

namespace {

using Outcome = RequestOutcome;

Outcome networkFailure(std::string text) { return RequestOutcome::networkFailure(std::move(text)); }
Outcome answerFailure(std::string text) { return RequestOutcome::answerFailure(std::move(text)); }
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
  return RequestOutcome::startsWithNoCase(s, prefix);
}
std::string tooLargeText(const std::string& what, std::size_t limit) {
  return RequestOutcome::tooLargeText(what, limit);
}
Outcome decodeBody(const std::vector<std::uint8_t>& body, const std::string& what, const NetRequestSettings& s,
                   const std::atomic<bool>& cancel, std::chrono::steady_clock::time_point started) {
  return RequestOutcome::decode(body, what, s, &cancel, started);
}
Outcome fetchFile(const std::string& address, const NetRequestSettings& s, const std::atomic<bool>& cancel,
                  std::chrono::steady_clock::time_point started) {
  return RequestOutcome::readFile(address, s, cancel, started);
}

enum class Scheme { File, Http, Invalid };

// ---- The worker's part -----------------------------------------------------------------------------

struct Transfer {
  std::vector<std::uint8_t> body;
  std::size_t limit = 0;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

// Returning a count other than the one offered makes libcurl end the transfer with a write error.
// The cancel, size and memory exits all use this, and fetchHttp() tells them apart afterwards.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->cancel->load(std::memory_order_relaxed)) return 0;
  // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 100 and
  // 90 bytes held, a chunk of 10 is taken and one of 11 stops the transfer.
  if (n > t->limit - t->body.size()) {
    t->tooLarge = true;
    return 0;
  }
  // An exception must not pass through libcurl's C frames, so a failed allocation becomes a write
  // error.
  try {
    t->body.insert(t->body.end(), data, data + n);
  } catch (...) {
    return 0;
  }
  return n;
}

// libcurl calls this also while no data arrives, so a stalled connection notices the cancel flag
// too; a non-zero result aborts with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

Outcome fetchHttp(const std::string& address, const NetRequestSettings& s, const std::atomic<bool>& cancel,
                  std::chrono::steady_clock::time_point started) {
  CURL* curl = curl_easy_init();
  if (!curl) return networkFailure("The download of " + address + " could not start");
  Transfer transfer;
  transfer.limit = s.maxBytes;
  transfer.cancel = &cancel;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // classify() saw only the first address; redirects are held to the same two schemes here.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(s.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, s.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, s.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals and worker threads do not mix
  // Ends the transfer early when the server announces a larger size; a body of unannounced length
  // is caught by onData().
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, s.userAgent.c_str());

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);

  const std::string detail = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
  // The order matters: a stop from onData() arrives as a plain write error, so size and
  // cancellation are tested by their own flags before the general failure text.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return answerFailure(tooLargeText("The answer from " + address, s.maxBytes));
  if (cancel.load() || code == CURLE_ABORTED_BY_CALLBACK)
    return networkFailure("The download of " + address + " was cancelled");
  if (code == CURLE_TOO_MANY_REDIRECTS)
    return networkFailure("Too many redirects (more than " + std::to_string(s.maxRedirects) + ") for " + address);
  if (code == CURLE_OPERATION_TIMEDOUT) return networkFailure("The download of " + address + " timed out: " + detail);
  if (code != CURLE_OK) return networkFailure("The download of " + address + " failed: " + detail);
  // libcurl counts an HTTP error page as a successful transfer, so the status is checked here
  // before its body could be taken for a picture.
  if (status >= 400) return answerFailure("The server answered HTTP " + std::to_string(status) + " for " + address);
  return decodeBody(transfer.body, "The answer from " + address, s, cancel, started);
}

// ---- The request -----------------------------------------------------------------------------------

// What the worker and the request share. The worker keeps its own reference, so a dropped request
// never waits for it: the worker sees the cancel flag, stops soon after and frees the state itself.
struct RequestState {
  std::string address;
  Scheme scheme = Scheme::Invalid;
  NetRequestSettings settings;
  Outcome outcome;
  std::atomic<bool> done{false};
  std::atomic<bool> cancel{false};
  std::mutex finishing;
  std::condition_variable finished;
  std::shared_ptr<std::atomic<int>> inFlight;  // the service's count, which outlives it if need be

  void run() {
    const auto started = std::chrono::steady_clock::now();
    Outcome o;
    try {
      o = scheme == Scheme::File ? fetchFile(address, settings, cancel, started)
                                 : fetchHttp(address, settings, cancel, started);
    } catch (const std::exception& e) {  // out of memory, most likely: an error like any other
      o = networkFailure("The request for " + address + " failed: " + e.what());
    }
    // Written before `done` is set and never again, so the game reads it without a lock afterwards.
    outcome = std::move(o);
    {
      // The lock closes the gap in wait() between testing `done` and going to sleep; a store and
      // notify falling into that gap would be missed and the wait would never end.
      std::lock_guard<std::mutex> lock(finishing);
      done.store(true, std::memory_order_release);
    }
    finished.notify_all();
    // Comes after the outcome is published, so a worker no longer counted has already finished its
    // request.
    if (inFlight) inFlight->fetch_sub(1, std::memory_order_acq_rel);
  }
};

class NetTextureRequest : public TextureRequest {
 public:
  // A request refused before it starts is done at once.
  explicit NetTextureRequest(Outcome refusal) : state_(std::make_shared<RequestState>()) {
    state_->outcome = std::move(refusal);
    state_->done.store(true);
  }

  NetTextureRequest(std::string address, Scheme scheme, NetRequestSettings settings,
                    std::shared_ptr<std::atomic<int>> inFlight)
      : state_(std::make_shared<RequestState>()) {
    state_->address = std::move(address);
    state_->scheme = scheme;
    state_->settings = std::move(settings);
    // Counted before the thread exists, so waitUntilIdle() cannot see zero while this worker is
    // about to start, and the decrement in run() has its match.
    inFlight->fetch_add(1, std::memory_order_acq_rel);
    state_->inFlight = std::move(inFlight);
    try {
      std::thread([state = state_] { state->run(); }).detach();
    } catch (const std::exception& e) {
      // No worker runs in this case, so the constructor itself publishes the outcome and takes the
      // count back. Nobody can be waiting yet, hence no lock or notify.
      state_->outcome = networkFailure("The request for " + state_->address + " could not start: " + e.what());
      state_->done.store(true);
      state_->inFlight->fetch_sub(1, std::memory_order_acq_rel);
    }
  }

  ~NetTextureRequest() override { state_->cancel.store(true); }

  // Acquire pairs with the release in run(): once this returns true, the outcome is fully visible.
  // The accessors below ask it first, and give false, empty or null until then.
  bool isDone() const override { return state_->done.load(std::memory_order_acquire); }
  bool networkError() const override { return isDone() && state_->outcome.networkError; }
  bool httpError() const override { return isDone() && state_->outcome.httpError; }
  const std::string& errorText() const override {
    static const std::string none;
    return isDone() ? state_->outcome.text : none;
  }
  TexturePtr texture() const override { return isDone() ? state_->outcome.texture : nullptr; }
  void wait() override {
    std::unique_lock<std::mutex> lock(state_->finishing);
    state_->finished.wait(lock, [this] { return isDone(); });
  }

 private:
  std::shared_ptr<RequestState> state_;
};

// The scheme of an address, or a refusal text for an empty or malformed one.
Scheme classify(const std::string& address, std::string& error) {
  if (address.empty()) {
    error = "The address is empty";
    return Scheme::Invalid;
  }
  if (startsWithNoCase(address, "file://")) return Scheme::File;
  if (!startsWithNoCase(address, "http://") && !startsWithNoCase(address, "https://")) {
    error = "The address '" + address + "' is malformed: it should start with http://, https:// or file://";
    return Scheme::Invalid;
  }
  CURLU* url = curl_url();
  if (!url) {
    error = "The address '" + address + "' could not be checked";
    return Scheme::Invalid;
  }
  const CURLUcode rc = curl_url_set(url, CURLUPART_URL, address.c_str(), 0);
  char* host = nullptr;
  const bool hasHost = rc == CURLUE_OK && curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  if (host) curl_free(host);
  curl_url_cleanup(url);
  // Tested before the host: a failed parse also leaves hasHost false, and its own reason says
  // more.
  if (rc != CURLUE_OK) {
    error = "The address '" + address + "' is malformed: " + curl_url_strerror(rc);
    return Scheme::Invalid;
  }
  if (!hasHost) {
    error = "The address '" + address + "' is malformed: it names no server";
    return Scheme::Invalid;
  }
  return Scheme::Http;
}

}  // namespace

NetRequestService::NetRequestService(NetRequestSettings settings) : settings_(std::move(settings)) {
  // libcurl's global set-up is not thread-safe; it happens once, before any worker starts.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<TextureRequest> NetRequestService::getTexture(const std::string& address) {
  std::string error;
  const Scheme scheme = classify(address, error);
  if (scheme == Scheme::Invalid) return std::make_unique<NetTextureRequest>(networkFailure(error));
  // The request gets its own copy of the settings and a share of the counter, so its worker needs
  // nothing from the service object.
  return std::make_unique<NetTextureRequest>(address, scheme, settings_, inFlight_);
}

// Polls the counter about once a millisecond and gives true once it is zero. It cancels nothing.
// The count is tested before the clock, so an idle service gives true even with a limit of zero.
bool NetRequestService::waitUntilIdle(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (inFlight() > 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tess
