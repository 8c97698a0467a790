#include "platform/PrefsStore.h"

#include "platform/Log.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace tess {

// File format, one entry a line, every length in bytes so that keys and strings may hold anything:
//   tessarine-prefs 1
//   i <keylen>:<key> <decimal int>
//   f <keylen>:<key> <8 hex digits: the float's bits>
//   s <keylen>:<key> <len>:<bytes>
//   end <entry count>
// A file without its end line is incomplete and counts as damaged.

namespace {

constexpr std::string_view kHeader = "tessarine-prefs 1\n";

void appendSized(std::string& out, std::string_view s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

bool readSized(std::string_view text, std::size_t& pos, std::string& out) {
  std::size_t len = 0;
  auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), len);
  if (ec != std::errc{} || p == text.data() + text.size() || *p != ':') return false;
  pos = static_cast<std::size_t>(p - text.data()) + 1;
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
    entries_ = std::move(loaded);
    return;
  }
  if (!readError.empty()) {
    // Not being able to read the file says nothing about what it holds: it stays where it is.
    unread_ = true;
    this->log().error("The saved preferences in " + storage_->name() + " could not be read (" + readError +
                      "); the file is kept as it is and read again before the next save");
    return;
  }
  moveAside(parseError);
}

Log& PrefsStore::log() const { return log_ ? *log_ : Log::current(); }

bool PrefsStore::load(std::map<std::string, Value, std::less<>>& out, std::string& readError,
                      std::string& parseError) const {
  std::string text;
  if (!storage_->read(text, readError)) return false;
  return parse(text, out, parseError);
}

void PrefsStore::moveAside(const std::string& why) {
  // Kept for inspection and never written over.
  const std::string aside = storage_->moveAside();
  log().error("The saved preferences in " + storage_->name() + " could not be read (" + why +
              "); the file was kept as " + aside + " and the game starts with empty preferences");
}

bool PrefsStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

std::int32_t PrefsStore::getInt(std::string_view key, std::int32_t fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : fallback;
}

float PrefsStore::getFloat(std::string_view key, float fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string PrefsStore::getString(std::string_view key, std::string_view fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::string(fallback);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

void PrefsStore::setInt(std::string_view key, std::int32_t value) { entries_[std::string(key)] = value; }
void PrefsStore::setFloat(std::string_view key, float value) { entries_[std::string(key)] = value; }
void PrefsStore::setString(std::string_view key, std::string_view value) {
  entries_[std::string(key)] = std::string(value);
}

void PrefsStore::deleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  if (unread_) deletedWhileUnread_.emplace(key);
}

void PrefsStore::deleteAll() {
  entries_.clear();
  if (unread_) {
    clearedWhileUnread_ = true;
    deletedWhileUnread_.clear();
  }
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
    if (kind == 's') {
      std::string value;
      if (!readSized(text, pos, value)) {
        error = "malformed string for " + key;
        return false;
      }
      out[key] = std::move(value);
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
        out[key] = v;
      } else {
        std::uint32_t bits = 0;
        auto [p, ec] = std::from_chars(b, e, bits, 16);
        if (ec != std::errc{} || p != e || e - b != 8) {
          error = "malformed float for " + key;
          return false;
        }
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        out[key] = f;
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
  }
  error = "the file ends before its end line";
  return false;
}

bool PrefsStore::save() {
  if (!storage_) return true;
  if (unread_) {
    // What the file holds was never read: read it now and keep it beneath this run's changes.
    std::map<std::string, Value, std::less<>> onDisk;
    std::string readError, parseError;
    const bool gone = !storage_->exists();
    if (!gone && !load(onDisk, readError, parseError)) {
      if (!readError.empty()) {
        log().error("The preferences were not saved to " + storage_->name() +
                    ": the file there still cannot be read (" + readError + ") and is kept as it is");
        return false;
      }
      moveAside(parseError);
      onDisk.clear();
    }
    if (clearedWhileUnread_) onDisk.clear();
    for (const auto& key : deletedWhileUnread_)
      if (auto it = onDisk.find(key); it != onDisk.end()) onDisk.erase(it);
    for (auto& [key, value] : entries_) onDisk[key] = value;
    entries_ = std::move(onDisk);
    unread_ = false;
    clearedWhileUnread_ = false;
    deletedWhileUnread_.clear();
  }
  const std::string text = serialize(entries_);
  if (!storage_->replace(text)) {
    log().error("The preferences could not be saved to " + storage_->name());
    return false;
  }
  return true;
}

}  // namespace tess
