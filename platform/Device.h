#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

/// The device's own services beyond screen, sound and storage: handing a link on and a short buzz. The
/// browser host offers the system's share sheet (or the clipboard) and the phone's vibration, the
/// desktop host its clipboard; the headless host records what was asked.
class Device {
 public:
  /// What became of a link handed on.
  enum class Shared : std::int32_t {
    Sheet,   ///< the system's share sheet took it: the player picks where it goes
    Copied,  ///< it is on the clipboard
    Failed,  ///< neither could take it
  };

  virtual ~Device() = default;
  /// The address a share link of this game starts with: the page's own on the browser build, a name of
  /// the game's own on the desktop, which opens such links given on its command line.
  virtual std::string linkBase() const = 0;
  /// Offers `link` to the share sheet where the device has one, else copies it.
  virtual Shared share(const std::string& title, const std::string& link) = 0;
  /// A short vibration, where the device can; nothing elsewhere.
  virtual void vibrate(std::int32_t milliseconds) = 0;
};

/// The headless host's device (and the engine's until a host gives one): every share and vibration asked
/// for, in order, for tests to read; a share counts as copied.
class RecordingDevice : public Device {
 public:
  std::string linkBase() const override { return base; }
  Shared share(const std::string& /*title*/, const std::string& link) override {
    shares.push_back(link);
    return answer;
  }
  void vibrate(std::int32_t milliseconds) override { vibrations.push_back(milliseconds); }

  std::string base = "tessarine://share";
  Shared answer = Shared::Copied;
  std::vector<std::string> shares;
  std::vector<std::int32_t> vibrations;
};

}  // namespace tess
