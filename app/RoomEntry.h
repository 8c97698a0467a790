#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tess {
class Engine;
class TogetherPlay;
class UIText;
}  // namespace tess

namespace tess::app {

/// The Join screen: the room's code typed on the screen's keys (the code's own 32 characters), on a
/// keyboard or pasted, then Join. The room is asked for its puzzle, which then opens (a level, or "Make
/// your own" with the room's picture) and joins the room once it is cut.
class RoomEntry : public Component {
 public:
  Ref<TogetherPlay> together;  ///< asks the room for its puzzle
  Ref<UIText> codeLabel;       ///< the code as typed so far
  Ref<UIText> statusLabel;     ///< what is happening, or why the room cannot be joined
  Ref<UIText> nameLabel;       ///< "You: Otter"

  RoomEntry() = default;
  RoomEntry(const RoomEntry&) = default;

  /// The key of the code's `_index`th character (0 ... 31).
  void Type(std::int32_t _index);
  void Delete();
  /// Text typed or pasted: every character of the code's alphabet (and its look-alikes) is taken.
  void Enter(const std::string& _text);
  /// A code pasted: it takes the place of what was typed.
  void Paste(const std::string& _text);
  void Join();
  void ChangeName();
  const std::string& Typed() const { return typed_; }

  /// Opens the Join screen with `code` (as a link or the command line gave it), joined at once; `now`:
  /// at the game's start, before the first frame.
  static bool OpenWith(Engine& engine, const std::string& code, bool now = false);
  /// The room a room link names ("<page>#room=CODE", the code as typed), or none: a link of another kind.
  static std::optional<std::string> RoomOfLink(const std::string& link);
  static constexpr const char* kScene = "scenes/Join";
  static constexpr const char* kOpenKey = "TogetherJoin_open";

  void onCreate() override;
  void onFrame() override;

 private:
  void show();
  std::string typed_, status_, opening_;
  bool joinAtStart_ = false;
};

}  // namespace tess::app
