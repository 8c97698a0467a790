#include "platform/services/RequestOutcome.h"

#include "platform/services/ImageCodec.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace tess {

namespace {

std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // An escape needs two hex digits after the '%', so "%4" and "%zz" make the whole text invalid.
    // The digits are checked here because std::stoi would throw on "zz" and would accept "4z" as
    // 4.
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> RequestOutcome::localPath(const std::string& address) {
  if (!startsWithNoCase(address, "file://")) return std::nullopt;
  std::string_view rest = std::string_view(address).substr(7);
  if (startsWithNoCase(std::string(rest.substr(0, std::min<std::size_t>(rest.size(), 10))), "localhost/"))
    rest.remove_prefix(9);
  auto decoded = percentDecode(rest);
  // "%00" decodes to a NUL, which would end the path early wherever it is passed on as a C string.
  if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

std::string RequestOutcome::fileAddress(const std::string& path) {
  static const char* const digits = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // '%' has to be escaped too, or localPath would read it as the start of an escape. A '#' is
    // 0x23, so its two halves give "%23"; spaces and bytes from 0x80 up pass unchanged.
    if (c == '%' || c == '?' || c == '#' || u < 0x20 || u == 0x7F) {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Only the characters of `s` are lowered, so `prefix` must be given in lower case or it never
// matches.
bool RequestOutcome::startsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string RequestOutcome::tooLargeText(const std::string& what, std::size_t limit) {
  return what + " is larger than the limit of " + std::to_string(limit) + " bytes";
}

RequestOutcome RequestOutcome::decode(const std::vector<std::uint8_t>& body, const std::string& what,
                                      const NetRequestSettings& s, const std::atomic<bool>* cancel,
                                      std::chrono::steady_clock::time_point started) {
  DecodeLimits limits = s.decodeLimits;
  limits.maxBytes = std::max(limits.maxBytes, s.maxBytes);
  const long spent = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  // With a time-out of 10000 ms, 7000 ms spent and a decoding limit of 5000 ms, decoding gets 3000
  // ms.
  if (s.totalTimeoutMs > 0)  // 0 means no time-out, as for the transfer
    limits.maxMilliseconds = std::max(0L, std::min(limits.maxMilliseconds, s.totalTimeoutMs - spent));
  limits.cancel = cancel;
  DecodeResult r = ImageCodec::decode(body, limits);
  // The flag is tested before the result, so a cancelled request ends as a network failure and not
  // as a bad picture, even if a texture was finished.
  if (cancel && cancel->load()) return networkFailure(what + " was not decoded: the request was cancelled");
  if (!r.texture) return answerFailure(what + " is not a usable picture: " + r.error);
  return {false, false, {}, std::move(r.texture)};
}

RequestOutcome RequestOutcome::readFile(const std::string& address, const NetRequestSettings& s,
                                        const std::atomic<bool>& cancel,
                                        std::chrono::steady_clock::time_point started) {
  const std::optional<std::string> local = localPath(address);
  if (!local) return networkFailure("The address '" + address + "' is malformed: it names no file");
  const std::string& path = *local;
  std::error_code ec;
  // The error_code overloads report a failure through `ec` where the plain ones would throw.
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return networkFailure("The file " + path + " does not exist");
  if (!std::filesystem::is_regular_file(status)) return networkFailure("The file " + path + " is not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return networkFailure("The file " + path + " cannot be read: " + ec.message());
  // The download limit is for what crosses the network; a file on the device is bounded by the decoding
  // limits, which let a photo of 200 megapixels (often 40 MB or more) through.
  if (size > s.decodeLimits.maxBytes) return answerFailure(tooLargeText("The file " + path, s.decodeLimits.maxBytes));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // A file that has shrunk since its size was taken makes the read come up short, which sets the
  // stream's fail state and ends here.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return networkFailure("The file " + path + " cannot be read");
  if (cancel.load()) return networkFailure("The request for " + address + " was cancelled");
  return decode(bytes, "The file " + path, s, &cancel, started);
}

}  // namespace tess
