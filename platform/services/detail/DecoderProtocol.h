#pragma once

#include <cstdint>

// How the game and its picture decoder program (HEIC and AVIF, decoded apart from the game) talk.
//
// The game starts the program as
//     tessarine-decode --decode MAX_WIDTH MAX_HEIGHT MEMORY_BYTES GAME_PID
// with one end of a socket pair as its standard input and output. The game sends the file's bytes and
// shuts its side for writing; the program answers with an AnswerHead, `textBytes` bytes of text (the
// decoder's own reason, for a refusal) and, for a picture, width × height RGBA pixels, bottom row first.
// Both ends are the same machine and build, so numbers travel in its own byte order. The game trusts
// nothing of the answer: sizes are checked against its own limits before anything is allocated.
namespace tess::decoder {

inline constexpr const char* kProgramName = "tessarine-decode";
inline constexpr const char* kModeArgument = "--decode";
inline constexpr std::uint32_t kMagic = 0x31445354;  // "TSD1"
inline constexpr std::uint32_t kMaxText = 256;

enum class Status : std::uint32_t {
  Picture = 0,
  TooLarge = 1,  ///< width and height say how large
  NoMemory = 2,
  Damaged = 3,     ///< the text says why
  TooComplex = 4,  ///< the file asks for more decoding steps than the decoder allows; the text says which
};

struct AnswerHead {
  std::uint32_t magic = kMagic;
  std::uint32_t status = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t textBytes = 0;
};

}  // namespace tess::decoder
