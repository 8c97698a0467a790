#pragma once

#include "together/Messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess::together {

/// A decoded message, or why the text is not one (the reason a room closes the connection with).
template <class Message>
struct Decoded {
  std::optional<Message> message;
  std::string error;
  explicit operator bool() const { return message.has_value(); }
};

/// The play-together protocol: one message a WebSocket text frame, a type word and then `key=value`
/// fields separated by single spaces. Values are decimal integers, decimals (at most seven digits before
/// the point, at most nine after it, no exponent, never beyond ±1e6: never a nan or an infinity),
/// percent-encoded text, or lists of such items. Every key of a type must be there, once, and no
/// other. docs/together.md describes each message.
class Protocol {
 public:
  static constexpr std::int32_t kVersion = 1;
  /// The longest frame a player's game may send, but for a drop or a hint, whose result lists a whole
  /// group and may take up to kMaxResultFrame.
  static constexpr std::size_t kMaxFrame = 4096;
  static constexpr std::size_t kMaxResultFrame = 1 << 20;
  static constexpr std::int32_t kMaxPieces = 40000;
  static constexpr std::int32_t kMaxPlayers = 8;
  static constexpr std::size_t kMaxNameChars = 24;
  static constexpr std::size_t kMaxPuzzleBytes = 2048;
  static constexpr double kMaxCoordinate = 1e6;

  static std::string encode(const ClientMessage& message);
  static std::string encode(const ServerMessage& message);
  /// Checks everything a message can be checked against without knowing the room: size, type, keys,
  /// ranges (a piece below kMaxPieces; the room checks it against its own puzzle), finite numbers,
  /// text. A game's hello with a name too long or a control character in it is refused too.
  static Decoded<ClientMessage> decodeClient(std::string_view text);
  static Decoded<ServerMessage> decodeServer(std::string_view text);

  /// The message's type word ("pick", "moved").
  static std::string_view typeOf(const ClientMessage& message);
  static std::string_view typeOf(const ServerMessage& message);

  /// Text as the protocol carries it: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
  static std::string percentEncode(std::string_view text);
  /// Nothing when the text holds a byte that must be encoded, a broken %XX, or decodes to anything but
  /// UTF-8 without control characters.
  static std::optional<std::string> percentDecode(std::string_view text);
  /// A decimal as the protocol writes it: rounded to 1e-4, trailing zeros dropped, clamped to
  /// ±kMaxCoordinate (a nan is written as 0), the same in every locale.
  static std::string formatDecimal(double value);
  static std::optional<double> parseDecimal(std::string_view text);
};

}  // namespace tess::together
