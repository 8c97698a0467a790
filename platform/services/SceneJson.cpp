// Scene-file JSON read with line numbers, and the path rules of scene and asset paths.
#include "platform/services/detail/SceneJson.h"
#include "platform/services/detail/LineTable.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace tess::scenefile {

namespace {

// Counts the line feeds that the parser has read; the parser reads no further than the end of the
// token it reports, so the count is the line of that token.
struct LineCountingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // A pointer, because the parser copies the iterator: the copies then add to one count that
  // LineSax reads while parsing goes on.
  int* lineFeeds = nullptr;

  reference operator*() const { return *at; }
  // The count rises when a line feed is stepped over, so the line feed itself still belongs to the
  // line it ends. A character stepped over by two copies would count twice, so the text must be
  // walked once.
  LineCountingIterator& operator++() {
    if (*at == '\n') ++*lineFeeds;
    ++at;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const LineCountingIterator& o) const { return at == o.at; }
  bool operator!=(const LineCountingIterator& o) const { return at != o.at; }
};

// Builds the document like the library's own builder, and also fills the line table and refuses
// duplicate keys (the library would keep the last silently).
class LineSax {
 public:
  // Keeps references: the document, the table and the counter must outlive the parse. `lineFeeds`
  // changes while the parser reads, so it must not be copied into a value here.
  LineSax(json& root, LineTable& lines, const int& lineFeeds, std::size_t maxValues)
      : root_(root), lines_(lines), lineFeeds_(lineFeeds), maxValues_(maxValues) {}

  // put() gives null once the value limit is passed; returning false makes the parser stop there.
  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(json::number_integer_t v) { return put(v) != nullptr; }
  bool number_unsigned(json::number_unsigned_t v) { return put(v) != nullptr; }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v) != nullptr; }
  bool string(json::string_t& v) { return put(std::move(v)) != nullptr; }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))) != nullptr; }

  bool start_object(std::size_t) {
    json* o = put(json::object());
    if (!o) return false;
    // The table is keyed by the address of the object's own storage, which stays the same when the
    // json value around it moves, as happens when a list grows.
    lines_.objects[o->get_ptr<object_t*>()] = line();
    // Pointers on the stack stay good because a container grows only while it is on top, and by
    // then its earlier children have been popped.
    stack_.push_back(o);
    return depthOk();
  }
  bool key(json::string_t& k) {
    json& top = *stack_.back();
    if (top.contains(k)) {
      errorLine = line();
      error = "the key '" + shown(k) + "' appears twice in one object";
      return false;
    }
    lines_.keys[{top.get_ptr<object_t*>(), k}] = line();
    // One pending key is enough: its value comes next, and put() uses the key before a nested
    // object can replace it.
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    json* a = put(json::array());
    if (!a) return false;
    stack_.push_back(a);
    return depthOk();
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& ex) {
    errorLine = line();
    // The library's text starts with its own code and position; the position is ours to give.
    std::string what = ex.what();
    if (auto p = what.find(": "); what.find("column") != std::string::npos && p != std::string::npos)
      what = what.substr(what.find(": ", what.find("column")) + 2);
    error = "the file is not valid JSON: " + what;
    return false;
  }

  std::string error;
  // 0 means that no line is known; parseWithLines then leaves the line out of the message.
  int errorLine = 0;

 private:
  int line() const { return lineFeeds_ + 1; }
  // Runs after the push, so kMaxDepth open containers pass and one more is refused.
  bool depthOk() {
    if (stack_.size() <= kMaxDepth) return true;
    errorLine = line();
    error = "the file nests objects and lists too deeply";
    return false;
  }
  template <class V>
  json* put(V&& v) {
    // Each value costs far more memory as a document than as text: a small file of a million empty
    // records would take a gigabyte.
    if (++values_ > maxValues_) {
      errorLine = line();
      error = "the file holds more than " + std::to_string(maxValues_) + " values; a scene file holds fewer";
      return nullptr;
    }
    // An empty stack means that this is the outermost value.
    if (stack_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(json(std::forward<V>(v)));
      return &top.back();
    }
    // In an object the slot is new, because key() has already refused a repeated name.
    json& slot = top[key_];
    slot = json(std::forward<V>(v));
    return &slot;
  }

  json& root_;
  LineTable& lines_;
  const int& lineFeeds_;
  std::vector<json*> stack_;
  std::string key_;
  std::size_t maxValues_;
  // Objects and lists count as well, keys do not: with a limit of 3, [1,2] passes and [1,2,3] is
  // refused at the 3.
  std::size_t values_ = 0;
};

}  // namespace

// On failure `doc` and `lines` may hold the part read so far, so use them only after true. `error`
// is written only on failure.
bool parseWithLines(const std::string& text, const std::string& fileName, std::size_t maxValues, json& doc,
                    LineTable& lines, std::string& error) {
  int lineFeeds = 0;
  LineSax sax(doc, lines, lineFeeds, maxValues);
  LineCountingIterator first{text.data(), &lineFeeds};
  LineCountingIterator last{text.data() + text.size(), &lineFeeds};
  bool ok = false;
  try {
    ok = json::sax_parse(first, last, &sax);
  } catch (const std::exception& e) {
    // For what is thrown rather than reported through parse_error(), such as a failed allocation;
    // no line is set here.
    sax.error = std::string("the file cannot be read: ") + e.what();
  }
  if (ok) return true;
  error = fileName + (sax.errorLine > 0 ? ":" + std::to_string(sax.errorLine) : std::string()) + ": " +
          (sax.error.empty() ? std::string("the file is not valid JSON") : sax.error);
  return false;
}

bool readText(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": the file cannot be read: " + ec.message();
    return false;
  }
  // Checked before opening, so that an oversized file is not read into memory.
  if (size > maxBytes) {
    error = file.string() + ": the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  // Binary mode keeps the bytes as they are in the file.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) {
    error = file.string() + ": the file cannot be read";
    return false;
  }
  text = s.str();
  return true;
}

std::string shown(const std::string& name) {
  constexpr std::size_t kShown = 64;
  if (name.size() <= kShown) return name;
  // A UTF-8 continuation byte at the cut means the cut splits a character, so it moves back to
  // that character's first byte. With a two-byte character at bytes 63 and 64, the cut goes from
  // 64 to 63.
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
}

// Judges the text alone and does not look at the disk; assetPath() adds the check for links.
// "a/../b" is refused although it stays inside, while "a..b" passes because whole parts are
// compared.
bool isSafeRelative(const std::string& path) {
  if (path.empty()) return false;
  const std::filesystem::path p(path);
  // On Windows "C:x" and "\x" are not absolute, yet they still leave the base folder; the root
  // checks catch them.
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// Cuts at the first dot: "Pictures/menu.bg.png" gives "menu", and ".hidden" stays whole.
// SceneWriter leaves out names equal to this result, so reader and writer must share the rule.
std::string stem(const std::string& path) {
  std::string s = std::filesystem::path(path).filename().string();
  const auto dot = s.find('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

}  // namespace tess::scenefile
