#pragma once

#include "platform/TextureImage.h"
#include "platform/services/NetRequestService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

/// How a picture request ended, and the steps that every build's downloads share: reading a file://
/// address, bounding and decoding an answer, with the same failure texts everywhere.
struct RequestOutcome {
  bool networkError = false;
  bool httpError = false;
  std::string text;
  TexturePtr texture;

  static RequestOutcome networkFailure(std::string text) { return {true, false, std::move(text), nullptr}; }
  static RequestOutcome answerFailure(std::string text) { return {false, true, std::move(text), nullptr}; }

  static bool startsWithNoCase(const std::string& s, std::string_view prefix);
  /// The file:// address of a local path, with what an address reads otherwise escaped ('%', '?', '#' and
  /// control characters): "/photos/50% off.png" is "file:///photos/50%25 off.png".
  static std::string fileAddress(const std::string& path);
  /// The local path that a file:// address names, its escapes decoded; nullopt when it names none.
  static std::optional<std::string> localPath(const std::string& address);
  static std::string tooLargeText(const std::string& what, std::size_t limit);
  /// Decodes an answer's or a file's bytes; `what` names them in the failure text. The request's whole
  /// time (transfer and decoding, from `started`) is bounded by the total time-out, and decoding stops
  /// when `cancel` is set.
  static RequestOutcome decode(const std::vector<std::uint8_t>& body, const std::string& what,
                               const NetRequestSettings& settings, const std::atomic<bool>* cancel = nullptr,
                               std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now());
  /// Reads and decodes the file a file:// address names.
  static RequestOutcome readFile(const std::string& address, const NetRequestSettings& settings,
                                 const std::atomic<bool>& cancel,
                                 std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now());
};

}  // namespace tess
