// Synthesises the game's sounds and music and writes them as WAV files (16-bit mono, 22,050 Hz):
// grab, drop and assemble clicks, a quiet looping tune for play and a short tune for a finished puzzle.
// Usage: make_sounds <output folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

using Samples = std::vector<double>;

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A plucked tone: a few harmonics under a fast attack and an exponential decay.
void pluck(Samples& s, double start, double length, double freq, double gain, double decay) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto n = static_cast<std::size_t>(length * kRate);
  if (s.size() < first + n) s.resize(first + n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t * 400) * std::exp(-t * decay);
    const double w =
        std::sin(2 * kPi * freq * t) + 0.35 * std::sin(4 * kPi * freq * t) + 0.12 * std::sin(6 * kPi * freq * t);
    s[first + i] += gain * env * w;
  }
}

// A frequency sweep, for the short clicks.
void sweep(Samples& s, double length, double from, double to, double gain) {
  const auto n = static_cast<std::size_t>(length * kRate);
  s.resize(std::max(s.size(), n), 0.0);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i) / static_cast<double>(n);
    phase += 2 * kPi * (from + (to - from) * k) / kRate;
    const double env = std::min(1.0, k * 40) * (1 - k) * (1 - k);
    s[i] += gain * env * std::sin(phase);
  }
}

bool writeWav(const std::filesystem::path& file, const Samples& s) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
  };
  const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (double v : s) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 32000)));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  Samples grab, drop, assemble, music, win;
  sweep(grab, 0.08, 500, 900, 0.5);
  sweep(drop, 0.12, 320, 140, 0.6);
  pluck(assemble, 0.0, 0.35, note(3), 0.35, 9);    // C5
  pluck(assemble, 0.07, 0.35, note(10), 0.35, 9);  // G5

  // Sixteen bars of a calm pentatonic arpeggio over a low drone; the last note rings into the first.
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
  const int chords[] = {-9, -5, -12, -7};  // roots, semitones from A4
  const double beat = 0.3;
  for (int bar = 0; bar < 16; ++bar) {
    const int root = chords[bar % 4];
    pluck(music, bar * 8 * beat, 8 * beat, note(root - 12), 0.12, 0.6);
    for (int k = 0; k < 8; ++k) {
      const int step = (bar * 3 + k * (k % 2 ? 3 : 2)) % 8;
      pluck(music, (bar * 8 + k) * beat, 1.2, note(root + scale[step]), 0.09, 3.5);
    }
  }
  music.resize(static_cast<std::size_t>(16 * 8 * beat * kRate));

  const int fanfare[] = {3, 7, 10, 15, 10, 15, 19};
  for (int k = 0; k < 7; ++k) pluck(win, k * 0.16, k == 6 ? 1.6 : 0.6, note(fanfare[k]), 0.25, k == 6 ? 2.5 : 6);

  const bool ok = writeWav(dir / "grab.wav", grab) && writeWav(dir / "drop.wav", drop) &&
                  writeWav(dir / "assemble.wav", assemble) && writeWav(dir / "music.wav", music) &&
                  writeWav(dir / "win.wav", win);
  if (!ok) std::fprintf(stderr, "make_sounds: cannot write into %s\n", dir.string().c_str());
  return ok ? 0 : 1;
}
