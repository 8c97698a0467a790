#include "platform/PrefsStore.h"

#include "platform/Log.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace tess {

// File format, one entry a line, every length in bytes so that keys and strings may hold anything:
//   tessarine-prefs 1
//   i <keylen>:<key> <decimal int>
//   f <keylen>:<key> <8 hex digits: the float's bits>
//   s <keylen>:<key> <len>:<bytes>
//   end <entry count>
// A file without its end line is incomplete and counts as damaged.

namespace {

// parse compares this byte for byte, newline included, so changing it makes every existing file
// count as damaged.
constexpr std::string_view kHeader = "tessarine-prefs 1\n";

void appendSized(std::string& out, std::string_view s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

// Reads a length, a colon and that many bytes, and moves pos past them: "3:abc" gives "abc" and
// advances pos by 5. On failure the caller must give up, as pos may already have moved.
bool readSized(std::string_view text, std::size_t& pos, std::string& out) {
  std::size_t len = 0;
  auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), len);
  if (ec != std::errc{} || p == text.data() + text.size() || *p != ':') return false;
  pos = static_cast<std::size_t>(p - text.data()) + 1;
  // Comparing with the bytes that remain, rather than adding len to pos, cannot overflow however
  // large the stated length is.
  if (len > text.size() - pos) return false;
  out.assign(text.substr(pos, len));
  pos += len;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

PrefsStore::PrefsStore(std::unique_ptr<PrefsStorage> storage, Log* log) : storage_(std::move(storage)), log_(log) {
  if (!storage_ || !storage_->exists()) return;
  std::string readError, parseError;
  std::map<std::string, Value, std::less<>> loaded;
  if (load(loaded, readError, parseError)) {
    entries_ = base_ = std::move(loaded);
    return;
  }
  if (!readError.empty()) {
    // Not being able to read the file says nothing about what it holds: it stays where it is.
    unread_ = true;
    this->log().error("The saved preferences in " + storage_->name() + " could not be read (" + readError +
                      "); the file is kept as it is and read again before the next save");
    return;
  }
  // What was read whole before the damage is as good as ever; the file itself goes aside, so the next
  // save writes every entry afresh.
  entries_ = std::move(loaded);
  for (const auto& entry : entries_) changed_.insert(entry.first);
  moveAside(parseError, !entries_.empty());
}

Log& PrefsStore::log() const { return log_ ? *log_ : Log::current(); }

bool PrefsStore::load(std::map<std::string, Value, std::less<>>& out, std::string& readError,
                      std::string& parseError) const {
  std::string text;
  if (!storage_->read(text, readError)) return false;
  return parse(text, out, parseError);
}

void PrefsStore::moveAside(const std::string& why, bool entriesKept) {
  // Kept for inspection and never written over.
  const std::string aside = storage_->moveAside();
  damageNotice_ = true;
  log().error(
      "The saved preferences in " + storage_->name() + " could not be read (" + why + "); the file was kept as " +
      aside +
      (entriesKept ? " and the entries before the damage are kept" : " and the game starts with empty preferences"));
}

bool PrefsStore::takeDamageNotice() { return std::exchange(damageNotice_, false); }

void PrefsStore::forgetForeign(std::string_view key) const {
  // Reading a group's key is the game taking up that record as it is now: later saves may write it.
  if (auto f = foreign_.find(key); f != foreign_.end()) foreign_.erase(f);
}

bool PrefsStore::hasKey(std::string_view key) const {
  forgetForeign(key);
  return entries_.find(key) != entries_.end();
}

std::int32_t PrefsStore::getInt(std::string_view key, std::int32_t fallback) const {
  forgetForeign(key);
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : fallback;
}

float PrefsStore::getFloat(std::string_view key, float fallback) const {
  forgetForeign(key);
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string PrefsStore::getString(std::string_view key, std::string_view fallback) const {
  forgetForeign(key);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::string(fallback);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

void PrefsStore::setInt(std::string_view key, std::int32_t value) {
  entries_[std::string(key)] = value;
  changed_.emplace(key);
}
void PrefsStore::setFloat(std::string_view key, float value) {
  entries_[std::string(key)] = value;
  changed_.emplace(key);
}
void PrefsStore::setString(std::string_view key, std::string_view value) {
  entries_[std::string(key)] = std::string(value);
  changed_.emplace(key);
}

void PrefsStore::raiseInt(std::string_view key, std::int32_t value) {
  const auto it = entries_.find(key);
  const std::int32_t* held = it == entries_.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
  if (!held || *held < value) setInt(key, value);
  raised_.emplace(key);
}

void PrefsStore::deleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  changed_.emplace(key);
}

void PrefsStore::deleteAll() {
  entries_.clear();
  changed_.clear();
  foreign_.clear();
  cleared_ = true;
}

std::string PrefsStore::serialize(const std::map<std::string, Value, std::less<>>& entries) {
  std::string out(kHeader);
  for (const auto& [key, value] : entries) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      out += "i ";
      appendSized(out, key);
      out += ' ';
      out += std::to_string(*i);
    } else if (const auto* f = std::get_if<float>(&value)) {
      // Storing the bits brings back exactly the same float, with no decimal rounding: 1.0 is
      // written as 3f800000.
      std::uint32_t bits = 0;
      std::memcpy(&bits, f, sizeof bits);
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", bits);
      out += "f ";
      appendSized(out, key);
      out += ' ';
      out += hex;
    } else {
      out += "s ";
      appendSized(out, key);
      out += ' ';
      appendSized(out, std::get<std::string>(value));
    }
    out += '\n';
  }
  out += "end " + std::to_string(entries.size()) + "\n";
  return out;
}

bool PrefsStore::parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error) {
  out.clear();
  if (text.substr(0, kHeader.size()) != kHeader) {
    error = "unknown file header";
    return false;
  }
  std::size_t pos = kHeader.size();
  while (pos < text.size()) {
    const char kind = text[pos];
    if (text.substr(pos, 4) == "end ") {
      pos += 4;
      std::size_t count = 0;
      auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), count);
      if (ec != std::errc{} || count != out.size()) {
        error = "entry count does not match";
        return false;
      }
      pos = static_cast<std::size_t>(p - text.data());
      if (!expect(text, pos, '\n') || pos != text.size()) {
        error = "text after the end line";
        return false;
      }
      return true;
    }
    pos += 1;
    std::string key;
    if (!expect(text, pos, ' ') || !readSized(text, pos, key) || !expect(text, pos, ' ')) {
      error = "malformed key";
      return false;
    }
    const std::size_t eol = text.find('\n', pos);
    Value value;
    if (kind == 's') {
      std::string bytes;
      if (!readSized(text, pos, bytes)) {
        error = "malformed string for " + key;
        return false;
      }
      value = std::move(bytes);
    } else if (kind == 'i' || kind == 'f') {
      if (eol == std::string_view::npos) {
        error = "incomplete line";
        return false;
      }
      const char* b = text.data() + pos;
      const char* e = text.data() + eol;
      if (kind == 'i') {
        std::int32_t v = 0;
        auto [p, ec] = std::from_chars(b, e, v);
        if (ec != std::errc{} || p != e) {
          error = "malformed integer for " + key;
          return false;
        }
        value = v;
      } else {
        std::uint32_t bits = 0;
        auto [p, ec] = std::from_chars(b, e, bits, 16);
        if (ec != std::errc{} || p != e || e - b != 8) {
          error = "malformed float for " + key;
          return false;
        }
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        value = f;
      }
      pos = eol;
    } else {
      error = "unknown entry kind";
      return false;
    }
    if (!expect(text, pos, '\n')) {
      error = "malformed line end";
      return false;
    }
    // Only a line read to its end counts: a file cut short keeps every entry before the cut.
    out[key] = std::move(value);
  }
  error = "the file ends before its end line";
  return false;
}

namespace {

using Entries = std::map<std::string, PrefsStore::Value, std::less<>>;

/// The key whose group `key` belongs to: the longest other key of `a`, `b` or `c` that `key` begins
/// with, followed by "_" (a puzzle's hints go with its record), or else `key` itself.
std::string groupOf(const std::string& key, const Entries& a, const Entries& b, const Entries& c) {
  for (std::size_t cut = key.rfind('_'); cut != std::string::npos && cut > 0; cut = key.rfind('_', cut - 1)) {
    const std::string_view root(key.data(), cut);
    if (a.count(root) || b.count(root) || c.count(root)) return std::string(root);
  }
  return key;
}

/// The entries of the group `root`: the key itself and those that begin with it and "_".
std::vector<std::pair<std::string, PrefsStore::Value>> groupEntries(const Entries& entries, const std::string& root) {
  std::vector<std::pair<std::string, PrefsStore::Value>> out;
  if (auto it = entries.find(root); it != entries.end()) out.emplace_back(*it);
  const std::string prefix = root + "_";
  for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.rfind(prefix, 0) == 0; ++it)
    out.emplace_back(*it);
  return out;
}

}  // namespace

PrefsStore::Entries PrefsStore::merge(const Entries& onDisk) {
  if (cleared_) return entries_;  // the player wiped the store: what this run holds is all there is
  Entries merged = onDisk;
  std::set<std::string, std::less<>> checked;
  for (const std::string& key : changed_) {
    const auto mine = entries_.find(key);
    if (raised_.count(key)) {
      const auto theirs = onDisk.find(key);
      const std::int32_t* a = mine == entries_.end() ? nullptr : std::get_if<std::int32_t>(&mine->second);
      const std::int32_t* b = theirs == onDisk.end() ? nullptr : std::get_if<std::int32_t>(&theirs->second);
      if (a && (!b || *a > *b)) merged[key] = *a;
      continue;
    }
    const std::string root = groupOf(key, onDisk, base_, entries_);
    if (!foreign_.count(root) && checked.insert(root).second) {
      // A record of several keys that the file holds otherwise than this run last saw was written by
      // another game, or was never read by this one: it stays as the file has it. A single setting is
      // simply the latest choice.
      const auto there = groupEntries(onDisk, root);
      if (there != groupEntries(base_, root) && (there.size() > 1 || groupEntries(entries_, root).size() > 1)) {
        foreign_.insert(root);
        log().warning("The saved progress of " + root +
                      " was changed by another game since this one read it; that progress is kept");
      }
    }
    if (foreign_.count(root)) continue;
    if (mine == entries_.end())
      merged.erase(key);
    else
      merged[key] = mine->second;
  }
  return merged;
}

bool PrefsStore::save() {
  if (!storage_) return true;
  struct Unlock {
    PrefsStorage* storage;
    ~Unlock() { storage->unlock(); }
  };
  // Two games on one data folder take turns: each reads the file and writes it back under the lock.
  storage_->lock();
  const Unlock unlock{storage_.get()};

  Entries onDisk;
  std::string readError, parseError;
  if (storage_->exists() && !load(onDisk, readError, parseError)) {
    if (!readError.empty()) {
      if (unread_) {
        log().error("The preferences were not saved to " + storage_->name() +
                    ": the file there still cannot be read (" + readError + ") and is kept as it is");
        return false;
      }
      onDisk = base_;  // read before: what this run knows of it is the best there is
    } else {
      moveAside(parseError, !onDisk.empty());
    }
  }
  Entries merged = merge(onDisk);
  if (!storage_->replace(serialize(merged))) {
    log().error("The preferences could not be saved to " + storage_->name());
    return false;
  }
  entries_ = merged;
  base_ = std::move(merged);
  changed_.clear();
  cleared_ = false;
  unread_ = false;
  return true;
}

}  // namespace tess
