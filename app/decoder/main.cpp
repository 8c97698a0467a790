// tessarine-decode: decodes one HEIC or AVIF picture for the game, in a process of its own, so that a
// file the decoding library cannot survive ends this program and not the game, and so that the game can
// stop the work at its time limit, at a cancel or over its memory budget by killing it. The game starts
// it; it is no use from a shell (platform/services/detail/DecoderProtocol.h says how the two talk).
#include "platform/services/detail/DecoderProtocol.h"

#include <libheif/heif.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TESSARINE_DECODER_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSARINE_DECODER_SANITIZED 1
#endif

namespace {

using tess::decoder::AnswerHead;
using tess::decoder::Status;

// The game never sends more than its own file limit; this only keeps a confused caller from filling memory.
constexpr std::size_t kMaxInput = std::size_t{1} << 30;

bool number(const char* text, std::uint64_t& value) {
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

bool writeAll(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int answer(Status status, std::uint32_t w, std::uint32_t h, const std::string& text) {
  AnswerHead head;
  head.status = static_cast<std::uint32_t>(status);
  head.width = w;
  head.height = h;
  head.textBytes = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), tess::decoder::kMaxText));
  return writeAll(&head, sizeof head) && writeAll(text.data(), head.textBytes) ? 0 : 1;
}

// A refusal of libheif's, as the game reports it.
int refusal(const heif_error& e) {
  std::string text = e.message && *e.message ? e.message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The library's text is "kind: sub-kind: detail"; the detail says it.
  const std::size_t first = text.find(": ");
  const std::size_t last = text.rfind(": ");
  if (first != std::string::npos && last != first) text.erase(0, last + 2);
  // Its safety limits cover the size of every picture in the file (the game's limit, handed over) and the
  // number of decoding steps a file may ask for; only the first is about size.
  if (e.subcode == heif_suberror_Security_limit_exceeded)
    return text.find("maximum image size") != std::string::npos ? answer(Status::TooLarge, 0, 0, {})
                                                                : answer(Status::TooComplex, 0, 0, text);
  if (e.code == heif_error_Memory_allocation_error) return answer(Status::NoMemory, 0, 0, text);
  return answer(Status::Damaged, 0, 0, text.empty() ? "its picture cannot be decoded" : text);
}

int decode(const std::vector<std::uint8_t>& bytes, std::uint32_t maxWidth, std::uint32_t maxHeight) {
  heif_context* context = heif_context_alloc();
  if (!context) return answer(Status::NoMemory, 0, 0, {});
  // libheif refuses a side equal to its limit: one more lets a picture exactly at the game's limit through,
  // and the game's own check below refuses anything past it.
  heif_context_set_maximum_image_size_limit(context, static_cast<int>(std::max(maxWidth, maxHeight)) + 1);
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  int result = 0;
  heif_error e = heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr);
  if (e.code == heif_error_Ok) e = heif_context_get_primary_image_handle(context, &handle);
  if (e.code != heif_error_Ok) {
    result = refusal(e);
  } else {
    const auto w = static_cast<std::uint32_t>(std::max(0, heif_image_handle_get_width(handle)));
    const auto h = static_cast<std::uint32_t>(std::max(0, heif_image_handle_get_height(handle)));
    // Either way round: a turn is applied while decoding.
    const bool fits = (w <= maxWidth && h <= maxHeight) || (h <= maxWidth && w <= maxHeight);
    if (!fits) {
      result = answer(Status::TooLarge, w, h, {});
    } else {
      // Turns and mirrors of the file are applied: the picture comes out as it is meant to be seen.
      e = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
      if (e.code != heif_error_Ok) result = refusal(e);
    }
  }
  if (image) {
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!plane || w < 1 || h < 1 || stride < w * 4) {
      result = answer(Status::Damaged, 0, 0, "its picture data cannot be read");
    } else if (static_cast<std::uint32_t>(w) > maxWidth || static_cast<std::uint32_t>(h) > maxHeight) {
      result = answer(Status::TooLarge, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {});
    } else {
      result = answer(Status::Picture, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {});
      // The game keeps the bottom row first.
      for (int y = h - 1; y >= 0 && result == 0; --y)
        if (!writeAll(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                      static_cast<std::size_t>(w) * 4))
          result = 1;
    }
    heif_image_release(image);
  }
  if (handle) heif_image_handle_release(handle);
  heif_context_free(context);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t maxWidth = 0, maxHeight = 0, memory = 0, game = 0;
  if (argc != 6 || std::string_view(argv[1]) != tess::decoder::kModeArgument || !number(argv[2], maxWidth) ||
      !number(argv[3], maxHeight) || !number(argv[4], memory) || !number(argv[5], game) || maxWidth > 1u << 30 ||
      maxHeight > 1u << 30) {
    std::fprintf(stderr, "%s decodes pictures for the game, which starts it; it is no use on its own\n",
                 tess::decoder::kProgramName);
    return 2;
  }
  // Gone with the game, whatever ends it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (static_cast<std::uint64_t>(::getppid()) != game) return 1;
  // Nothing of the game's but the two ends of its socket.
  ::close_range(3, ~0u, 0);
#ifndef TESSARINE_DECODER_SANITIZED
  // The game also watches the memory this program holds; this stops a burst between two of its looks.
  // (The sanitizers reserve far more address space than they use, so a sanitized build is watched only.)
  // Code, thread stacks and the decoding library's own tables come besides the budget the game gives.
  constexpr std::uint64_t kProgramAllowance = 256ull << 20;
  const rlimit limit{memory + kProgramAllowance, memory + kProgramAllowance};
  ::setrlimit(RLIMIT_DATA, &limit);
#endif

  std::vector<std::uint8_t> bytes;
  try {
    std::uint8_t buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return 1;
      if (n == 0) break;
      if (bytes.size() + static_cast<std::size_t>(n) > kMaxInput) return 1;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  } catch (const std::bad_alloc&) {
    return answer(Status::NoMemory, 0, 0, {});
  }
  try {
    return decode(bytes, static_cast<std::uint32_t>(maxWidth), static_cast<std::uint32_t>(maxHeight));
  } catch (const std::bad_alloc&) {
    return answer(Status::NoMemory, 0, 0, {});
  }
}
