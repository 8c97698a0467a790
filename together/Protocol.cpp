/*
 * Turns the room's messages into single lines of text, a type word followed by key=value fields
 * parted by spaces, and back into typed variants. Encoding picks the type word from the variant's
 * index and lets a Writer append the fields. Decoding lets a Reader cut the line into fields,
 * after which the branch for that type takes each field it knows by key and range, and finish()
 * accepts the message if nothing failed and no field was left over. Errors stick: after the first
 * one the later takes do nothing, so a branch can read all its fields without checking in between.
 * Text is percent-encoded, so the separators (space, colon, comma) cannot turn up inside a name or
 * a puzzle.
 */
#include "together/Protocol.h"

#include "together/RoomCode.h"

#include "core/PercentText.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace tess::together {
namespace {

// The widest messages written here, drops as the room tells them, have seven fields. The limit
// also keeps the search for repeated keys in Reader::open short, since it compares each new key
// with all earlier ones.
constexpr std::size_t kMaxFields = 16;

// The characters that may stand bare in encoded text. The ranges are plain ASCII and do not depend
// on the locale; bytes from 0x80 up are refused, so the parts of a multi-byte character have to be
// escaped.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Takes both cases of hex digit, so %c3 and %C3 decode alike; -1 marks anything else.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// The number of characters of well-formed UTF-8 without control characters, or nothing.
std::optional<std::size_t> countChars(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++chars) {
    const auto c = static_cast<unsigned char>(s[i]);
    // `more` is the number of continuation bytes that the lead byte announces, and `cp` starts
    // with the lead byte's own payload bits. For C3 A9, more is 1 and cp starts as 3; the second
    // byte then gives (3 << 6) | 0x29 = 0xE9, counted as one character.
    std::size_t more = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return std::nullopt;
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      more = 1, cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      more = 2, cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      more = 3, cp = c & 0x07;
    } else {
      // A continuation byte with no lead byte before it, or a lead byte of 0xF8 and above, begins
      // no valid sequence.
      return std::nullopt;
    }
    // The last continuation byte would sit at i + more, so a sequence cut off by the end of the
    // text is refused before the loop below reads past it.
    if (i + more >= s.size() && more > 0) return std::nullopt;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (d & 0x3f);
    }
    // The smallest code point that needs each sequence length. A smaller one is an overlong form:
    // C0 80 would give 0 in two bytes, which would otherwise slip past the control character test
    // above.
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Besides overlong forms this refuses values beyond Unicode, the surrogate halves, and the
    // control characters 0x80 to 0x9F, which the one-byte test cannot see.
    if (cp < kLeast[more] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0))
      return std::nullopt;
    i += more + 1;
  }
  return chars;
}

// The parts are views into `s` and live no longer than its characters do. An empty text gives no
// parts at all, which is how an empty list is told from a list with one item; apart from that,
// empty parts are kept, so "a," gives "a" and "", and the item readers then refuse the stray
// separator.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  if (s.empty()) return parts;
  std::size_t start = 0;
  // Runs one step past the end, so that the last part is pushed by the same branch as the others.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Reads a whole decimal integer and leaves `value` alone when it fails. Twenty characters is the
// length of the longest 64-bit value, -9223372036854775808, so the limit costs no number in its
// shortest form.
template <class Int>
bool parseInt(std::string_view text, Int& value) {
  if (text.empty() || text.size() > 20 || text[0] == '+') return false;
  Int v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The second test refuses trailing characters: from_chars stops quietly at the first one it
  // cannot use, so "12x" would otherwise pass as 12. A number too large for Int comes back as an
  // error code.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

/// The fields of one message, taken one by one by the decoder of its type; the first fault is kept.
class Reader {
 public:
  // Empty as long as nothing has failed; take() and done() use that as their test, so a reason
  // must never be an empty string.
  std::string error;

  /// Splits "type key=value ..." into its fields; false (with the reason) when the form is broken.
  bool open(std::string_view text, std::string_view& type) {
    // Without a space the whole text is the type: find gives npos, and substr(0, npos) takes
    // everything.
    const std::size_t space = text.find(' ');
    type = text.substr(0, space);
    if (type.empty()) return fail("malformed message");
    for (char c : type)
      if (c < 'a' || c > 'z') return fail("malformed message");
    if (space == std::string_view::npos) return true;
    for (std::string_view field : split(text.substr(space + 1), ' ')) {
      // The first '=' ends the key, so a value may contain more of them, and it may be empty, as
      // in "holds=" for a list without items.
      const std::size_t eq = field.find('=');
      if (eq == 0 || eq == std::string_view::npos) return fail("malformed message");
      const std::string_view key = field.substr(0, eq);
      for (char c : key)
        if (c < 'a' || c > 'z') return fail("malformed message");
      for (const auto& f : fields_)
        if (f.key == key) return fail("repeated key: " + std::string(key));
      // Tested before the push, so sixteen fields pass and a seventeenth is refused.
      if (fields_.size() == kMaxFields) return fail("malformed message");
      fields_.push_back({key, field.substr(eq + 1), false});
    }
    // Catches "sync ", where the text after the space is empty, split gives no fields and the loop
    // above finds nothing wrong. With fields present, a trailing space has already failed there as
    // an empty field.
    if (text.back() == ' ') return fail("malformed message");
    return true;
  }

  /// True when every field was taken and nothing failed.
  bool done() {
    if (!error.empty()) return false;
    for (const auto& f : fields_)
      if (!f.taken) return fail("unknown key: " + std::string(f.key));
    return true;
  }

  // Reads through 64 bits and checks the range (both ends included) before narrowing, so
  // 3000000000 is reported as out of range rather than as a bad number, and nothing is cut off in
  // the conversion.
  void int32(std::string_view key, std::int32_t& out, std::int32_t lo, std::int32_t hi) {
    std::string_view v;
    if (!take(key, v)) return;
    std::int64_t n = 0;
    if (!parseInt(v, n)) return void(fail("bad number: " + std::string(key)));
    if (n < lo || n > hi) return void(fail("out of range: " + std::string(key)));
    out = static_cast<std::int32_t>(n);
  }
  // Piece numbers count from 0, player numbers from 1.
  void piece(std::string_view key, std::int32_t& out) { int32(key, out, 0, Protocol::kMaxPieces - 1); }
  void player(std::string_view key, std::int32_t& out) { int32(key, out, 1, 1 << 30); }
  // May leave a negative number in `out`, which does no harm: the recorded error makes finish()
  // drop the whole message.
  void seq(std::int64_t& out) {
    std::string_view v;
    if (!take("seq", v)) return;
    if (!parseInt(v, out) || out < 0) fail("bad number: seq");
  }
  void decimal(std::string_view key, double& out) {
    std::string_view v;
    if (!take(key, v)) return;
    if (const auto d = Protocol::parseDecimal(v))
      out = *d;
    else
      fail("bad number: " + std::string(key));
  }
  // The limit counts characters, or decoded bytes when `bytes` is set; a name of 24 two-byte
  // characters is 48 bytes long and still counts as 24. Empty text is refused either way.
  void text(std::string_view key, std::string& out, std::size_t maxChars, bool bytes = false) {
    std::string_view v;
    if (!take(key, v)) return;
    const auto decoded = Protocol::percentDecode(v);
    const auto chars = decoded ? countChars(*decoded) : std::nullopt;
    if (!chars || *chars == 0) return void(fail("bad text: " + std::string(key)));
    if ((bytes ? decoded->size() : *chars) > maxChars) return void(fail("out of range: " + std::string(key)));
    out = *decoded;
  }
  // Compared as it stands, without percent-decoding; capital hex digits are refused, so one token
  // has one spelling.
  void token(std::string& out) {
    std::string_view v;
    if (!take("token", v)) return;
    bool hex = v.size() == 32;
    for (char c : v) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex) return void(fail("bad text: token"));
    out = std::string(v);
  }
  void room(std::string& out) {
    std::string_view v;
    if (!take("room", v)) return;
    if (!RoomCode::isCanonical(v)) return void(fail("bad text: room"));
    out = std::string(v);
  }

  /// A list of items of `parts` colon-separated parts each; `item` reads one and says whether it was sound.
  template <class Item, class Read>
  void list(std::string_view key, std::vector<Item>& out, std::size_t maxItems, bool mayBeEmpty, Read read) {
    std::string_view v;
    if (!take(key, v)) return;
    const auto items = split(v, ',');
    // Checked before the memory for the items is reserved, so the reservation never exceeds
    // maxItems.
    if ((items.empty() && !mayBeEmpty) || items.size() > maxItems)
      return void(fail("out of range: " + std::string(key)));
    out.clear();
    out.reserve(items.size());
    for (std::string_view s : items) {
      // Starts from the type's default values, which a reader may leave as they are: a table piece
      // nobody has moved relies on `moved` being false here.
      Item item;
      if (!read(split(s, ':'), item)) return void(fail("bad list: " + std::string(key)));
      out.push_back(std::move(item));
    }
  }

  // Each item is piece:x:y:turn:home, for example 7:12.5:-3:90:1 for piece 7 at (12.5, -3), turned
  // 90 degrees and home. The list must have at least one item.
  void places(std::vector<PiecePlace>& out) {
    list("result", out, Protocol::kMaxPieces, false, [](const std::vector<std::string_view>& p, PiecePlace& item) {
      if (p.size() != 5 || !pieceNumber(p[0], item.piece) || !number(p[1], item.x) || !number(p[2], item.y) ||
          !number(p[3], item.turn) || (p[4] != "0" && p[4] != "1"))
        return false;
      item.home = p[4] == "1";
      return true;
    });
  }
  // Each item is player:pieces. The list may be empty, as it is before anyone has sent a piece
  // home.
  void counts(std::vector<PlacedCount>& out) {
    list("counts", out, Protocol::kMaxPieces, true, [](const std::vector<std::string_view>& p, PlacedCount& c) {
      return p.size() == 2 && playerNumber(p[0], c.player) && parseInt(p[1], c.pieces) && c.pieces >= 0;
    });
  }

  // These three read one part of a list item and record no error themselves; list() turns a false
  // into "bad list". They are public and static because the table's item readers in decodeServer
  // use them too.
  static bool pieceNumber(std::string_view s, std::int32_t& out) {
    return parseInt(s, out) && out >= 0 && out < Protocol::kMaxPieces;
  }
  static bool playerNumber(std::string_view s, std::int32_t& out) { return parseInt(s, out) && out >= 1; }
  static bool number(std::string_view s, double& out) {
    const auto d = Protocol::parseDecimal(s);
    if (d) out = *d;
    return d.has_value();
  }

 private:
  // Both views point into the text given to open(), so that text has to outlive the Reader. Error
  // strings and decoded values are copies and may outlive it.
  struct Field {
    std::string_view key, value;
    bool taken;
  };
  std::vector<Field> fields_;

  // Keeps the first reason and drops later ones. It returns false so that a bool function can fail
  // and return in one statement.
  bool fail(std::string reason) {
    if (error.empty()) error = std::move(reason);
    return false;
  }
  // Finds a field by key, so the order of the fields in the text does not matter; which fault is
  // reported first depends on the order in which the decoder asks.
  bool take(std::string_view key, std::string_view& value) {
    if (!error.empty()) return false;
    for (auto& f : fields_)
      if (f.key == key) {
        f.taken = true;
        value = f.value;
        return true;
      }
    return fail("missing key: " + std::string(key));
  }
};

/// Builds one message: the type word, then each field.
class Writer {
 public:
  explicit Writer(std::string_view type) : out_(type) {}
  // Writes the value as it is. It must hold no space, which would begin a new field, and the key
  // must be lowercase letters not used before in this message, or Reader::open refuses the line.
  Writer& raw(std::string_view key, std::string_view value) {
    out_ += ' ';
    out_ += key;
    out_ += '=';
    out_ += value;
    return *this;
  }
  Writer& num(std::string_view key, std::int64_t value) { return raw(key, std::to_string(value)); }
  Writer& dec(std::string_view key, double value) { return raw(key, Protocol::formatDecimal(value)); }
  Writer& text(std::string_view key, std::string_view value) { return raw(key, Protocol::percentEncode(value)); }
  // Mirrors Reader::places. An empty `result` is written as "result=", which that reader refuses,
  // so a drop or hint needs at least one piece to be readable at the other end.
  Writer& places(const std::vector<PiecePlace>& result) {
    std::string v;
    for (const PiecePlace& p : result) {
      if (!v.empty()) v += ',';
      v += std::to_string(p.piece) + ':' + Protocol::formatDecimal(p.x) + ':' + Protocol::formatDecimal(p.y) + ':' +
           Protocol::formatDecimal(p.turn) + (p.home ? ":1" : ":0");
    }
    return raw("result", v);
  }
  Writer& counts(const std::vector<PlacedCount>& counts) {
    std::string v;
    for (const PlacedCount& c : counts) {
      if (!v.empty()) v += ',';
      v += std::to_string(c.player) + ':' + std::to_string(c.pieces);
    }
    return raw("counts", v);
  }
  // Callable on an expiring Writer only, as it moves the text out; hence the std::move(w).str() at
  // the end of both encoders.
  std::string str() && { return std::move(out_); }

 private:
  std::string out_;
};

// Joins one lambda per message type into a single visitor. std::visit needs a handler for each
// alternative, so adding a message to a variant without adding its lambda does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Turns a message into the variant if all of its fields were sound and none was left over. Values
// read into `m` before a fault are thrown away here, so a half-read message never gets out.
template <class Message, class Variant>
std::optional<Variant> finish(Reader& r, Message&& m) {
  if (!r.done()) return std::nullopt;
  return Variant(std::forward<Message>(m));
}

}  // namespace

std::string Protocol::percentEncode(std::string_view text) { return tess::percentEncode(text, unreserved); }

// Strict reading: a byte outside the unreserved set has to be escaped, so a bare space, '+' or ':'
// fails. "%41" gives 4 * 16 + 1 = 65, the letter A.
std::optional<std::string> Protocol::percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both hex digits must be there: in "%4" the second would be at index 2, which is already
      // the end.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (unreserved(c)) {
      out += text[i];
    } else {
      return std::nullopt;
    }
  }
  // Tests whether there is a count, not whether it is zero: empty text is accepted here, and the
  // callers that need some text refuse it themselves. Escapes can spell any byte, so this check
  // has to follow the decoding; "%0A" is a well-formed escape but a control character.
  if (!countChars(out)) return std::nullopt;
  return out;
}

// Writes at most four decimals, without an exponent and without trailing zeros. 12.05 becomes
// 120500 ten-thousandths, giving 12 and a remainder of 500, which is padded to "0500" and trimmed
// to "05": "12.05".
std::string Protocol::formatDecimal(double value) {
  // Not-a-number becomes 0 and infinities become the largest coordinate, so that llround gets a
  // value it can represent and the output is one that parseDecimal can read.
  if (std::isnan(value)) value = 0;
  if (value > kMaxCoordinate) value = kMaxCoordinate;
  if (value < -kMaxCoordinate) value = -kMaxCoordinate;
  const long long tenThousandths = std::llround(value * 10000.0);
  const unsigned long long magnitude = tenThousandths < 0 ? static_cast<unsigned long long>(-tenThousandths)
                                                          : static_cast<unsigned long long>(tenThousandths);
  // The sign comes from the rounded number, so -0.00001 is written as "0" and not as "-0".
  std::string out = tenThousandths < 0 ? "-" : "";
  out += std::to_string(magnitude / 10000);
  unsigned long long frac = magnitude % 10000;
  if (frac != 0) {
    std::string digits = std::to_string(frac);
    // Without the leading zeros, a remainder of 500 would be read as .5 instead of .05. The
    // trimming loop below ends because the remainder is not zero, so some digit other than '0' is
    // left.
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  return out;
}

// Reads an optional minus, one to seven digits and, after a point, one to nine more. ".5", "5.",
// "+5" and "1e3" are all refused, and so are words such as "inf".
std::optional<double> Protocol::parseDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  const std::size_t intStart = i;
  std::uint64_t whole = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    whole = whole * 10 + static_cast<unsigned>(text[i++] - '0');
  const std::size_t intDigits = i - intStart;
  // Counted after the loop: a very long run of digits wraps around in the unsigned `whole`, but is
  // refused here before the value is used.
  if (intDigits == 0 || intDigits > 7) return std::nullopt;
  std::uint64_t frac = 0, scale = 1;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      frac = frac * 10 + static_cast<unsigned>(text[i++] - '0');
      scale *= 10;
    }
    if (i == fracStart || i - fracStart > 9) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // "1.25" gives whole 1, frac 25 and scale 100. With at most nine decimals both frac and scale
  // are exact as doubles, so only the division and the sum can round.
  const double value = static_cast<double>(whole) + static_cast<double>(frac) / static_cast<double>(scale);
  // The sign is applied afterwards, so this one test bounds negative values as well.
  if (value > kMaxCoordinate) return std::nullopt;
  return negative ? -value : value;
}

std::string_view Protocol::typeOf(const ClientMessage& message) {
  // Indexed by the variant's alternative, so the words must stand in the order of ClientMessage.
  // The assertion below checks their number only: two words swapped would still compile and
  // mislabel messages.
  static constexpr std::string_view kTypes[] = {"hello", "create", "join", "pick", "move",
                                                "turn",  "drop",   "hint", "sync", "ping"};
  static_assert(std::size(kTypes) == std::variant_size_v<ClientMessage>);
  return kTypes[message.index()];
}

std::string_view Protocol::typeOf(const ServerMessage& message) {
  // In the order of ServerMessage, under the same rule as the client's words. The decoders compare
  // with literals of their own, so a changed word has to be changed there too.
  static constexpr std::string_view kTypes[] = {"created", "welcome",  "table", "joined", "left",
                                                "held",    "refused",  "moved", "turned", "dropped",
                                                "hinted",  "released", "won",   "pong"};
  static_assert(std::size(kTypes) == std::variant_size_v<ServerMessage>);
  return kTypes[message.index()];
}

// The keys written here must match those that decodeClient takes; a key it does not take makes it
// refuse the message.
std::string Protocol::encode(const ClientMessage& message) {
  Writer w(typeOf(message));
  std::visit(Overloaded{
                 [&](const Hello& m) { w.num("v", m.v).text("name", m.name).raw("token", m.token); },
                 [&](const Create& m) { w.text("puzzle", m.puzzle).num("pieces", m.pieces); },
                 [&](const Join& m) { w.raw("room", m.room); },
                 [&](const Pick& m) { w.num("piece", m.piece).dec("x", m.x).dec("y", m.y).dec("turn", m.turn); },
                 [&](const Move& m) { w.num("piece", m.piece).dec("x", m.x).dec("y", m.y); },
                 [&](const Turn& m) { w.num("piece", m.piece).dec("turn", m.turn); },
                 [&](const Drop& m) {
                   w.num("piece", m.piece).dec("x", m.x).dec("y", m.y).dec("turn", m.turn).places(m.result);
                 },
                 [&](const Hint& m) { w.num("piece", m.piece).places(m.result); },
                 [&](const Sync&) {},
                 [&](const Ping&) {},
             },
             message);
  return std::move(w).str();
}

std::string Protocol::encode(const ServerMessage& message) {
  Writer w(typeOf(message));
  std::visit(
      Overloaded{
          [&](const Created& m) { w.raw("room", m.room); },
          [&](const Welcome& m) { w.num("player", m.player).num("colour", m.colour).raw("room", m.room); },
          [&](const Table& m) {
            std::string players, pieces, holds;
            for (const TablePlayer& p : m.players) {
              if (!players.empty()) players += ',';
              // The name is encoded although it is only part of an item, since a ':' or ',' in it
              // would break the list apart.
              players += std::to_string(p.player) + ':' + std::to_string(p.colour) + ':' + percentEncode(p.name) +
                         (p.online ? ":1" : ":0");
            }
            for (const TablePiece& p : m.pieces) {
              if (!pieces.empty()) pieces += ',';
              // A lone '-' keeps the place of a piece nobody has moved. It cannot be skipped,
              // because a piece's number is its position in this list.
              if (!p.moved) {
                pieces += '-';
                continue;
              }
              pieces += formatDecimal(p.x) + ':' + formatDecimal(p.y) + ':' + formatDecimal(p.turn) + ':' +
                        std::to_string(p.group) + (p.home ? ":1" : ":0");
            }
            for (const TableHold& h : m.holds) {
              if (!holds.empty()) holds += ',';
              holds += std::to_string(h.piece) + ':' + std::to_string(h.player);
            }
            w.num("seq", m.seq)
                .text("puzzle", m.puzzle)
                .raw("players", players)
                .raw("pieces", pieces)
                .raw("holds", holds)
                .counts(m.counts);
          },
          [&](const Joined& m) {
            w.num("seq", m.seq).num("player", m.player).num("colour", m.colour).text("name", m.name);
          },
          [&](const Left& m) { w.num("seq", m.seq).num("player", m.player); },
          [&](const Held& m) { w.num("seq", m.seq).num("piece", m.piece).num("player", m.player); },
          [&](const Refused& m) { w.num("piece", m.piece); },
          [&](const Moved& m) {
            w.num("seq", m.seq).num("piece", m.piece).num("player", m.player).dec("x", m.x).dec("y", m.y);
          },
          [&](const Turned& m) {
            w.num("seq", m.seq).num("piece", m.piece).num("player", m.player).dec("turn", m.turn);
          },
          [&](const Dropped& m) {
            w.num("seq", m.seq)
                .num("piece", m.piece)
                .num("player", m.player)
                .dec("x", m.x)
                .dec("y", m.y)
                .dec("turn", m.turn)
                .places(m.result);
          },
          [&](const Hinted& m) { w.num("seq", m.seq).num("piece", m.piece).num("player", m.player).places(m.result); },
          [&](const Released& m) { w.num("seq", m.seq).num("piece", m.piece).num("player", m.player); },
          [&](const Won& m) { w.num("seq", m.seq).counts(m.counts); },
          [&](const Pong&) {},
      },
      message);
  return std::move(w).str();
}

Decoded<ClientMessage> Protocol::decodeClient(std::string_view text) {
  using V = ClientMessage;
  Decoded<ClientMessage> out;
  // The length is checked before anything is split. Drops and hints have a limit of their own
  // because they carry a list of pieces; the prefix is enough to tell, as the type word has not
  // been read yet.
  const std::size_t cap = text.rfind("drop ", 0) == 0 || text.rfind("hint ", 0) == 0 ? kMaxResultFrame : kMaxFrame;
  if (text.size() > cap) {
    out.error = "message too long";
    return out;
  }
  Reader r;
  std::string_view type;
  if (!r.open(text, type)) {
    out.error = r.error;
    return out;
  }
  if (type == "hello") {
    Hello m;
    // Equal bounds mean that exactly this version is accepted; any other is reported as "out of
    // range: v".
    r.int32("v", m.v, kVersion, kVersion);
    r.text("name", m.name, kMaxNameChars);
    r.token(m.token);
    out.message = finish<Hello, V>(r, std::move(m));
  } else if (type == "create") {
    Create m;
    // Measured in bytes, unlike the name above, which is measured in characters.
    r.text("puzzle", m.puzzle, kMaxPuzzleBytes, true);
    r.int32("pieces", m.pieces, 1, kMaxPieces);
    out.message = finish<Create, V>(r, std::move(m));
  } else if (type == "join") {
    Join m;
    r.room(m.room);
    out.message = finish<Join, V>(r, std::move(m));
  } else if (type == "pick") {
    Pick m;
    r.piece("piece", m.piece);
    r.decimal("x", m.x);
    r.decimal("y", m.y);
    r.decimal("turn", m.turn);
    out.message = finish<Pick, V>(r, std::move(m));
  } else if (type == "move") {
    Move m;
    r.piece("piece", m.piece);
    r.decimal("x", m.x);
    r.decimal("y", m.y);
    out.message = finish<Move, V>(r, std::move(m));
  } else if (type == "turn") {
    Turn m;
    r.piece("piece", m.piece);
    r.decimal("turn", m.turn);
    out.message = finish<Turn, V>(r, std::move(m));
  } else if (type == "drop") {
    Drop m;
    r.piece("piece", m.piece);
    r.decimal("x", m.x);
    r.decimal("y", m.y);
    r.decimal("turn", m.turn);
    r.places(m.result);
    out.message = finish<Drop, V>(r, std::move(m));
  } else if (type == "hint") {
    Hint m;
    r.piece("piece", m.piece);
    r.places(m.result);
    out.message = finish<Hint, V>(r, std::move(m));
  } else if (type == "sync") {
    // Takes no field, so any field sent along is reported as an unknown key.
    out.message = finish<Sync, V>(r, Sync{});
  } else if (type == "ping") {
    out.message = finish<Ping, V>(r, Ping{});
  } else {
    out.error = "unknown message type";
    return out;
  }
  // Either the message is set or the error says why not, never both.
  if (!out.message) out.error = r.error;
  return out;
}

Decoded<ServerMessage> Protocol::decodeServer(std::string_view text) {
  using V = ServerMessage;
  Decoded<ServerMessage> out;
  Reader r;
  std::string_view type;
  if (!r.open(text, type)) {
    out.error = r.error;
    return out;
  }
  if (type == "created") {
    Created m;
    r.room(m.room);
    out.message = finish<Created, V>(r, std::move(m));
  } else if (type == "welcome") {
    Welcome m;
    r.player("player", m.player);
    r.int32("colour", m.colour, 0, kMaxPlayers - 1);
    r.room(m.room);
    out.message = finish<Welcome, V>(r, std::move(m));
  } else if (type == "table") {
    Table m;
    r.seq(m.seq);
    r.text("puzzle", m.puzzle, kMaxPuzzleBytes, true);
    // Each item is player:colour:name:online, such as 2:5:Ann:1. The name is decoded after the
    // split, so an escaped colon in it does no harm.
    r.list("players", m.players, 1 << 16, true, [](const std::vector<std::string_view>& p, TablePlayer& item) {
      if (p.size() != 4 || !Reader::playerNumber(p[0], item.player) || !parseInt(p[1], item.colour) ||
          item.colour < 0 || item.colour >= kMaxPlayers || (p[3] != "0" && p[3] != "1"))
        return false;
      const auto name = percentDecode(p[2]);
      if (!name || name->empty()) return false;
      item.name = *name;
      item.online = p[3] == "1";
      return true;
    });
    r.list("pieces", m.pieces, kMaxPieces, false, [](const std::vector<std::string_view>& p, TablePiece& item) {
      // Leaves the piece at its default values, not moved. This cannot be confused with a number,
      // since parseDecimal needs at least one digit.
      if (p.size() == 1 && p[0] == "-") return true;
      if (p.size() != 5 || !Reader::number(p[0], item.x) || !Reader::number(p[1], item.y) ||
          !Reader::number(p[2], item.turn) || !Reader::pieceNumber(p[3], item.group) || (p[4] != "0" && p[4] != "1"))
        return false;
      item.moved = true;
      item.home = p[4] == "1";
      return true;
    });
    // Each item is piece:player. The list may be empty, while the list of pieces above may not.
    r.list("holds", m.holds, kMaxPieces, true, [](const std::vector<std::string_view>& p, TableHold& item) {
      return p.size() == 2 && Reader::pieceNumber(p[0], item.piece) && Reader::playerNumber(p[1], item.player);
    });
    r.counts(m.counts);
    out.message = finish<Table, V>(r, std::move(m));
  } else if (type == "joined") {
    Joined m;
    r.seq(m.seq);
    r.player("player", m.player);
    r.int32("colour", m.colour, 0, kMaxPlayers - 1);
    r.text("name", m.name, kMaxNameChars);
    out.message = finish<Joined, V>(r, std::move(m));
  } else if (type == "left") {
    Left m;
    r.seq(m.seq);
    r.player("player", m.player);
    out.message = finish<Left, V>(r, std::move(m));
  } else if (type == "held" || type == "released") {
    std::int64_t seq = 0;
    std::int32_t piece = 0, player = 0;
    r.seq(seq);
    r.piece("piece", piece);
    r.player("player", player);
    if (type == "held")
      out.message = finish<Held, V>(r, Held{seq, piece, player});
    else
      out.message = finish<Released, V>(r, Released{seq, piece, player});
  } else if (type == "refused") {
    // Carries no seq, as it stands outside the room's numbered events; a seq field sent with it
    // would be refused as unknown.
    Refused m;
    r.piece("piece", m.piece);
    out.message = finish<Refused, V>(r, std::move(m));
  } else if (type == "moved") {
    Moved m;
    r.seq(m.seq);
    r.piece("piece", m.piece);
    r.player("player", m.player);
    r.decimal("x", m.x);
    r.decimal("y", m.y);
    out.message = finish<Moved, V>(r, std::move(m));
  } else if (type == "turned") {
    Turned m;
    r.seq(m.seq);
    r.piece("piece", m.piece);
    r.player("player", m.player);
    r.decimal("turn", m.turn);
    out.message = finish<Turned, V>(r, std::move(m));
  } else if (type == "dropped") {
    Dropped m;
    r.seq(m.seq);
    r.piece("piece", m.piece);
    r.player("player", m.player);
    r.decimal("x", m.x);
    r.decimal("y", m.y);
    r.decimal("turn", m.turn);
    r.places(m.result);
    out.message = finish<Dropped, V>(r, std::move(m));
  } else if (type == "hinted") {
    Hinted m;
    r.seq(m.seq);
    r.piece("piece", m.piece);
    r.player("player", m.player);
    r.places(m.result);
    out.message = finish<Hinted, V>(r, std::move(m));
  } else if (type == "won") {
    Won m;
    r.seq(m.seq);
    r.counts(m.counts);
    out.message = finish<Won, V>(r, std::move(m));
  } else if (type == "pong") {
    out.message = finish<Pong, V>(r, Pong{});
  } else {
    out.error = "unknown message type";
    return out;
  }
  if (!out.message) out.error = r.error;
  return out;
}

}  // namespace tess::together
