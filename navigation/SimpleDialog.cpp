/*
 * Runs a dialog as an index into the message list: -1 before the start, the message count once it
 * is over. onStart prepares all texts once and shows the first message; after that the button, a
 * tap or the timer in onFrame leads to NextMessage, which does the showing and the ending.
 * GoToMessage only sets the index and goes through NextMessage too, while SkipDialog ends the run
 * by itself. Timing uses game time, which a paused dialog holds still by setting the time scale to
 * 0.
 */
#include "navigation/SimpleDialog.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIAnimation.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tess {

TESS_COMPONENT(SimpleDialog) {
  t.field("messageWindow", &SimpleDialog::messageWindow);
  t.field("messageCharacter", &SimpleDialog::messageCharacter);
  t.field("messageText", &SimpleDialog::messageText);
  t.field("backgroundPanel", &SimpleDialog::backgroundPanel);
  t.field("nextButton", &SimpleDialog::nextButton);
  t.field("defaultAnimation", &SimpleDialog::defaultAnimation);
  t.field("invertedAnimation", &SimpleDialog::invertedAnimation);
  t.field("lineLengthLimit", &SimpleDialog::lineLengthLimit);
  t.field("usePause", &SimpleDialog::usePause);
  t.record("messages", &SimpleDialog::messages, "DialogMessage", [](auto& m) {
    m.field("text", &SimpleDialog::DialogMessage::text);
    m.field("delay", &SimpleDialog::DialogMessage::delay);
    m.field("characterId", &SimpleDialog::DialogMessage::characterId);
    m.field("inverted", &SimpleDialog::DialogMessage::inverted);
    m.field("startAction", &SimpleDialog::DialogMessage::startAction);
  });
  t.field("characters", &SimpleDialog::characters);
  t.operation("NextMessage", &SimpleDialog::NextMessage);
  t.operation("GoToMessage", &SimpleDialog::GoToMessage);
  t.operation("SkipDialog", &SimpleDialog::SkipDialog);
}

namespace {

/// Lengths in bytes of the UTF-8 characters of `text`; a stray byte counts as a character of its own.
std::vector<std::size_t> characterLengths(const std::string& text) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and
    // 11110xxx 4 bytes.
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    n = std::min(n, text.size() - i);
    // Setting n to k also ends the loop. The bytes E2 82 41 announce 3, but 41 is no continuation
    // byte, so they split into lengths 2 and 1. As n stays at least 1, the outer loop always moves
    // on.
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = k;  // a cut-short sequence
    lengths.push_back(n);
    i += n;
  }
  return lengths;
}

}  // namespace

std::string SimpleDialog::prepareText(std::string text, std::int32_t lineLength) {
  std::string withBreaks;
  withBreaks.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, 4, "<br>") == 0) {
      withBreaks.push_back('\n');
      at += 4;
    } else {
      withBreaks.push_back(text[at++]);
    }
  }
  // A length of 1 would never finish below, since each inserted break raises the bound as fast as
  // j grows; 0 would divide by zero.
  if (lineLength < 2) return withBreaks;

  // Each inserted break counts as a character of the next line, as the length is taken anew.
  std::vector<std::string_view> chars;
  {
    std::size_t at = 0;
    // The pieces are views into withBreaks, which must stay unchanged until they are joined.
    for (std::size_t n : characterLengths(withBreaks)) {
      chars.push_back(std::string_view(withBreaks).substr(at, n));
      at += n;
    }
  }
  const auto L = static_cast<std::int64_t>(lineLength);
  // The size is read again on each pass. With L = 5, "abcdefghij" gets breaks at positions 4 and 9
  // and becomes "abcd", "efgh", "ij". Position j * L - 1 always lies before an existing character,
  // so no break lands at the end.
  for (std::int64_t j = 1; j <= static_cast<std::int64_t>(chars.size()) / L; ++j)
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(j * L - 1), std::string_view("\n"));

  std::string out;
  out.reserve(withBreaks.size() + chars.size());
  for (std::string_view c : chars) out.append(c.data(), c.size());
  return out;
}

void SimpleDialog::onStart() {
  if (!messageWindow || !messageText)
    engine().log().warning("SimpleDialog on '" + node().name() + "' needs a message window and a message text");

  // prepareText counts the break as part of the line, so a limit of 20 becomes 21 to leave 20
  // characters per line. A limit of 0 becomes 1, which still means no cut.
  if (lineLengthLimit < std::numeric_limits<std::int32_t>::max()) ++lineLengthLimit;
  for (auto& m : messages) m.text = prepareText(std::move(m.text), lineLengthLimit);

  anim = messageWindow ? messageWindow->getComponent<UIAnimation>() : nullptr;
  // A clip set on the dialog wins over the window's own; otherwise the window's clip is
  // remembered, so that the window can turn back after a mirrored message.
  if (anim) {
    if (!defaultAnimation.empty())
      anim->clip = defaultAnimation;
    else if (!anim->clip.empty())
      defaultAnimation = anim->clip;
  }

  if (messageWindow) messageWindow->setActive(true);
  if (nextButton) nextButton->node().setActive(true);
  if (backgroundPanel) backgroundPanel->setActive(true);

  NextMessage();
}

void SimpleDialog::onFrame() {
  if (currentMessage < 0 || currentMessage >= messageCount()) return;
  Engine& e = engine();
  // Returning here keeps one frame from moving on twice, by the tap and by the timer.
  if (!nextButton && e.input().mouseReleased()) {
    NextMessage();
    return;
  }
  const DialogMessage& m = messages[static_cast<std::size_t>(currentMessage)];
  // The deadline is an absolute game time: shown at 12 with a delay of 3, the message moves on in
  // the first frame past 15.
  if (!usePause && m.delay > -1 && timeToNextMessage < e.time().gameTime()) NextMessage();
}

void SimpleDialog::NextMessage() {
  Engine& e = engine();
  const std::int32_t count = messageCount();
  // The index stops at the count, so further calls after the end just repeat the ending.
  currentMessage = currentMessage < count ? currentMessage + 1 : count;
  if (usePause) e.time().setTimeScale(0);

  if (currentMessage >= count) {
    if (nextButton) nextButton->node().setActive(false);
    if (backgroundPanel) backgroundPanel->setActive(false);
    // The dialog is over: a game it paused runs again, though the window keeps the last words.
    if (usePause) e.time().setTimeScale(1);
    return;
  }

  const auto index = static_cast<std::size_t>(currentMessage);
  const DialogMessage& m = messages[index];
  // "The previous message" is the one shown before, which after a jump need not be the one before
  // in the script: a window left mirrored by it turns back all the same.
  if (anim && !invertedAnimation.empty()) {
    if (m.inverted)
      anim->play(invertedAnimation);
    else if (shownInverted_ && !defaultAnimation.empty())
      anim->play(defaultAnimation);
  }
  shownInverted_ = m.inverted;
  // An index outside the list leaves the previous speaker's picture in place.
  if (!characters.empty() && m.characterId >= 0 && m.characterId < static_cast<std::int32_t>(characters.size()) &&
      messageCharacter)
    messageCharacter->sprite = characters[static_cast<std::size_t>(m.characterId)];
  if (messageText) messageText->text = m.text;
  timeToNextMessage = e.time().gameTime() + m.delay;
  if (messageWindow) messageWindow->setActive(true);
  // This comes last because an action may itself call NextMessage, GoToMessage or SkipDialog;
  // nothing after it overwrites the state they leave.
  m.startAction.invoke();
}

void SimpleDialog::GoToMessage(std::int32_t id) {
  // One less than the target, as NextMessage adds 1: id 0 gives -1 and shows message 0.
  currentMessage = std::max(id, std::int32_t{0}) - 1;
  NextMessage();
}

void SimpleDialog::SkipDialog() {
  // With the index at the count, onFrame no longer reacts to taps or the timer.
  currentMessage = messageCount();
  if (messageWindow) messageWindow->setActive(false);
  if (backgroundPanel) backgroundPanel->setActive(false);
  engine().time().setTimeScale(1);
}

}  // namespace tess
