/*
 * Writes a puzzle's description as one line of text and reads such a line back. Writing trusts the
 * fields as they stand, while reading checks each item by itself and then checks that the items
 * fit together. A reading carries either a puzzle or a sentence saying why there is none, and the
 * first problem found ends it. The link functions only add or strip what surrounds the text, so
 * the grammar lives in `text` and `parse`, which must change together.
 */
#include "generation/PuzzleDescription.h"

#include "core/PercentText.h"

#include <array>

namespace tess {

namespace {

// Must stay equal to the first entry of `kNames` in `parse` plus "=", since `parse` checks this
// prefix and then reads the same characters again as an item.
constexpr std::string_view kFirst = "puzzle=";

/// Characters a picture's address keeps as they are: those a link's fragment may hold and that do not
/// end an item (";") or start an escape ("%").
bool keptAsIs(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~/:?&=@!$*+,").find(static_cast<char>(c)) != std::string_view::npos;
}

// Also escapes "#", so the first "#" of a link is the one before the description. "=" may stay,
// because `parse` splits an item at its first "=" only.
std::string encode(std::string_view s) { return percentEncode(s, keptAsIs); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes one level of escaping and never rescans its output: "%2520" gives "%20", not a space.
// Null for a broken escape.
std::optional<std::string> decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must exist: "%2F" passes with i = 0 and size 3, while "%2" is refused before
    // reading past the end.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

/// A plain decimal number within lo ... hi: digits only, no sign, no leading zero, no spaces.
std::optional<std::int32_t> number(std::string_view s, std::int32_t lo, std::int32_t hi) {
  // Ten digits are enough for 2147483647, and the cap keeps `v` far from overflowing its 64 bits.
  // "0" passes, "07" does not, so each number has one spelling.
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

PuzzleDescription::Reading refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

// If several sources are set, the level wins over `own`, and `own` over `picture`; `parse` would
// refuse a text naming two.
std::string PuzzleDescription::text() const {
  const std::string head = std::string(kFirst) + std::to_string(kVersion);
  const std::string tail = ";style=" + std::string(nameOf(style)) + ";seed=" + std::to_string(seed) + ";";
  // A level's scene gives its picture, grid and turning; only its cut's knobs differ between games.
  if (level > 0) return head + ";level=" + std::to_string(level) + tail;
  const std::string source = own.empty() ? ";picture=" + encode(picture) : ";own=" + encode(own);
  return head + source + ";cols=" + std::to_string(cols) + ";rows=" + std::to_string(rows) +
         ";rotate=" + (rotate ? "1" : "0") + tail;
}

bool PuzzleDescription::isOwnName(std::string_view name) {
  if (name.empty() || name.size() > kMaxOwnName) return false;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

std::string PuzzleDescription::link(std::string_view base) const {
  return std::string(base.substr(0, base.find('#'))) + "#" + text();
}

// `host` ends as the index just after the scheme, 7 or 8, or stays 0 when neither matches. The
// schemes are matched in lower case only.
bool PuzzleDescription::isWebPicture(std::string_view a) {
  if (a.size() > kMaxPicture) return false;
  std::size_t host = 0;
  for (const std::string_view scheme : {"http://", "https://"})
    if (a.substr(0, scheme.size()) == scheme) host = scheme.size();
  if (host == 0 || host >= a.size() || std::string_view("/?#@:").find(a[host]) != std::string_view::npos) return false;
  for (const char c : a)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  return true;
}

PuzzleDescription::Reading PuzzleDescription::parse(std::string_view text) {
  if (text.size() > kMaxLink) return refused("The link is too long");
  if (text.substr(0, kFirst.size()) != kFirst) return refused("The link does not describe a puzzle");
  PuzzleDescription d;
  // These values index both `kNames` and `seen`, so a new item needs the same place in the enum
  // and in the names, and a case in the switch.
  enum Item { Version, Picture, Own, Level, Cols, Rows, Rotate, Style, Seed, Count };
  static constexpr std::array<std::string_view, Count> kNames{"puzzle", "picture", "own",   "level", "cols",
                                                              "rows",   "rotate",  "style", "seed"};
  std::array<bool, Count> seen{};
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view item = text.substr(0, end);
    // The last item may lack its ";". A doubled ";" leaves an empty item, which has no "=" and is
    // refused below.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t eq = item.find('=');
    const std::string_view name = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    std::size_t which = 0;
    while (which < Count && kNames[which] != name) ++which;
    if (eq == std::string_view::npos || which == Count)
      return refused("The link holds something no puzzle has: " + std::string(item.substr(0, 24)));
    if (seen[which]) return refused("The link names its " + std::string(name) + " twice");
    seen[which] = true;
    switch (which) {
      case Version:
        if (value != std::to_string(kVersion)) return refused("The link is for another version of the game");
        break;
      case Picture: {
        const std::optional<std::string> address = decode(value);
        // The check runs on the decoded text, so a control character hidden as "%0A" is refused
        // too.
        if (!address || !isWebPicture(*address))
          return refused("The link's picture is not a web address (http or https)");
        d.picture = *address;
        break;
      }
      case Own: {
        const std::optional<std::string> ownName = decode(value);
        if (!ownName || !isOwnName(*ownName)) return refused("The link's picture is not one a game could have");
        d.own = *ownName;
        break;
      }
      case Level: {
        const std::optional<std::int32_t> n = number(value, 1, kMaxLevel);
        if (!n) return refused("The link's level must be 1 to " + std::to_string(kMaxLevel));
        d.level = *n;
        break;
      }
      case Cols:
      case Rows: {
        const std::optional<std::int32_t> n = number(value, kMinSide, kMaxSide);
        if (!n)
          return refused("The link's " + std::string(name) + " must be " + std::to_string(kMinSide) + " to " +
                         std::to_string(kMaxSide));
        (which == Cols ? d.cols : d.rows) = *n;
        break;
      }
      case Rotate:
        if (value != "0" && value != "1") return refused("The link's turning must be 0 or 1");
        d.rotate = value == "1";
        break;
      case Style: {
        const std::optional<CutStyle> style = cutStyleNamed(value);
        if (!style) return refused("The link's pieces are of a style this game does not know");
        d.style = *style;
        break;
      }
      case Seed: {
        const std::optional<std::int32_t> n = number(value, 0, kMaxSeed);
        if (!n) return refused("The link's seed is not a number the game draws");
        d.seed = *n;
        break;
      }
      default:
        break;
    }
  }
  // Counted from `seen` rather than from the fields, so what was written decides, whatever the
  // defaults hold.
  const int sources = int{seen[Picture]} + int{seen[Own]} + int{seen[Level]};
  if (sources == 0) return refused("The link has no picture");
  if (sources > 1) return refused("The link names more than one picture");
  if (seen[Level]) {
    // The level's own scene decides these: a link that says otherwise describes another puzzle.
    for (const Item theLevels : {Cols, Rows, Rotate})
      if (seen[theLevels]) return refused("A level's link cannot set its " + std::string(kNames[theLevels]));
    if (!seen[Seed]) return refused("The link has no seed");
    // `cols`, `rows` and `rotate` still hold their defaults here, so a caller must look at `level`
    // before using them.
    return {d, {}};
  }
  // `rotate` and `style` may be left out: the pieces then start unturned and the cut is Classic.
  for (const Item needed : {Cols, Rows, Seed})
    if (!seen[needed]) return refused("The link has no " + std::string(kNames[needed]));
  // Each side can be in range and the grid still too large: 150 x 150 is 22500 pieces, 100 x 100
  // just passes. The range checks above also keep the product small enough for 32 bits.
  if (d.cols * d.rows > kMaxPieces)
    return refused("The link's puzzle has more than " + std::to_string(kMaxPieces) + " pieces");
  return {d, {}};
}

PuzzleDescription::Reading PuzzleDescription::fromLink(std::string_view link) {
  // Measures the whole link, page address included; `parse` will see only the part after "#".
  if (link.size() > kMaxLink) return refused("The link is too long");
  const std::size_t hash = link.find('#');
  return parse(hash == std::string_view::npos ? link : link.substr(hash + 1));
}

// Looks at the prefix only, so a damaged description still counts as a link and `fromLink` can say
// what is wrong with it.
bool PuzzleDescription::isLink(std::string_view text) {
  const std::size_t hash = text.find('#');
  const std::string_view part = hash == std::string_view::npos ? text : text.substr(hash + 1);
  return part.substr(0, kFirst.size()) == kFirst;
}

}  // namespace tess
