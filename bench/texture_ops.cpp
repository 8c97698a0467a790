// Image toolbox operations on large pictures, each timed beside the nearest OpenCV routine on the same
// picture in the same run. One core: OpenCV's own threading is switched off.
//
// Counters: tess_ms and opencv_ms are the mean times per call, ratio = tess_ms / opencv_ms. Every result
// is a newly made image on both sides, as the toolbox's operations return new images; create_ms is what
// making an empty texture of the result's size costs by itself (the engine fills it with transparent black;
// the toolbox's operations build their results without that fill).

#include "texture/TextureUtility.h"

#include "texture/Reference.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using tess::TexturePtr;
using TU = tess::TextureUtility;
using Clock = std::chrono::steady_clock;

struct Picture {
  TexturePtr texture;
  cv::Mat mat;  // the same pixels, shared, not copied
};

const Picture& picture(int size, std::uint32_t seed = 1) {
  static std::map<std::pair<int, std::uint32_t>, Picture> cache;
  auto& p = cache[{size, seed}];
  if (!p.texture) {
    p.texture = tess::testing::randomTexture(size, size, seed);
    p.mat = cv::Mat(size, size, CV_8UC4, p.texture->data());
  }
  return p;
}

// Times `ours` and `theirs` alternately, one call of each per iteration; the benchmark's own time is ours.
template <class Ours, class Theirs>
void compare(benchmark::State& state, Ours ours, Theirs theirs) {
  double tessSeconds = 0, cvSeconds = 0, createSeconds = 0;
  for (auto _ : state) {
    TexturePtr mine;
    cv::Mat other;
    const auto t0 = Clock::now();
    mine = ours();
    benchmark::DoNotOptimize(mine.get());
    const auto t1 = Clock::now();
    other = theirs();
    benchmark::DoNotOptimize(other.data);
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    tessSeconds += a;
    cvSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(a);
    // What a texture made empty costs here: the engine fills it with transparent black.
    mine.reset();
    const auto t3 = Clock::now();
    auto blank = tess::TextureImage::create(other.cols, other.rows);
    benchmark::DoNotOptimize(blank.get());
    createSeconds += std::chrono::duration<double>(Clock::now() - t3).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tess_ms"] = tessSeconds / n * 1e3;
  state.counters["opencv_ms"] = cvSeconds / n * 1e3;
  state.counters["ratio"] = tessSeconds / cvSeconds;
  state.counters["create_ms"] = createSeconds / n * 1e3;
}

void FlipHorizontally(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::FlipHorizontally(*p.texture); },
      [&] {
        cv::Mat out;
        cv::flip(p.mat, out, 1);
        return out;
      });
}

void FlipVertically(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::FlipVertically(*p.texture); },
      [&] {
        cv::Mat out;
        cv::flip(p.mat, out, 0);
        return out;
      });
}

void Rotate90(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::Rotate90(*p.texture, false); },
      [&] {
        cv::Mat out;
        cv::rotate(p.mat, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        return out;
      });
}

void ScaleBy(benchmark::State& state, double factor) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  const int target = static_cast<int>(static_cast<double>(state.range(0)) * factor);
  compare(
      state, [&] { return TU::Scale(*p.texture, target, target); },
      [&] {
        cv::Mat out;
        cv::resize(p.mat, out, cv::Size(target, target), 0, 0, cv::INTER_LINEAR);
        return out;
      });
}
void ScaleHalf(benchmark::State& state) { ScaleBy(state, 0.5); }
void Scale137(benchmark::State& state) { ScaleBy(state, 1.37); }

void Crop(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const Picture& p = picture(size);
  const int q = size / 4;
  const float fq = static_cast<float>(q);
  compare(
      state, [&] { return TU::Crop(*p.texture, tess::RectF(fq, fq, 2 * fq, 2 * fq)); },
      [&] { return p.mat(cv::Rect(q, q, 2 * q, 2 * q)).clone(); });
}

void Grayscale(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  // Plain mean of r, g and b, alpha kept: the same four-channel result.
  const float t = 1.0f / 3.0f;
  const cv::Matx44f m(t, t, t, 0, t, t, t, 0, t, t, t, 0, 0, 0, 0, 1);
  compare(
      state, [&] { return TU::Grayscale(*p.texture); },
      [&] {
        cv::Mat out;
        cv::transform(p.mat, out, m);
        return out;
      });
}

// Mean colour, then a per-channel map: cv::mean and a four-channel table.
template <class Map>
cv::Mat meanThenTable(const cv::Mat& src, Map map) {
  const cv::Scalar mean = cv::mean(src);
  cv::Mat table(1, 256, CV_8UC4);
  for (int b = 0; b < 256; ++b) {
    cv::Vec4b& e = table.at<cv::Vec4b>(0, b);
    for (int c = 0; c < 3; ++c) e[c] = cv::saturate_cast<uchar>(map(b, mean[c]));
    e[3] = static_cast<uchar>(b);
  }
  cv::Mat out;
  cv::LUT(src, table, out);
  return out;
}

void Negative(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::Negative(*p.texture); },
      [&] { return meanThenTable(p.mat, [](int b, double m) { return 3 * m - 2 * b; }); });
}

void Contrast(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::Contrast(*p.texture, 1.5f); },
      [&] { return meanThenTable(p.mat, [](int b, double m) { return m + 1.5 * (b - m); }); });
}

void ChangeHSB(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  compare(
      state, [&] { return TU::ChangeHSB(*p.texture, 0.1f, -0.2f, 0.05f); },
      [&] {
        // To hue-saturation-value and back, offsets added on the way, alpha carried over.
        cv::Mat rgb, hsv, back, out(p.mat.size(), CV_8UC4);
        cv::cvtColor(p.mat, rgb, cv::COLOR_RGBA2RGB);
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV_FULL);
        cv::add(hsv, cv::Scalar(0.1 * 255, -0.2 * 255, 0.05 * 255), hsv);
        cv::cvtColor(hsv, back, cv::COLOR_HSV2RGB_FULL);
        const cv::Mat ins[] = {back, p.mat};
        const int pairs[] = {0, 0, 1, 1, 2, 2, 6, 3};
        cv::mixChannels(ins, 2, &out, 1, pairs, 4);
        return out;
      });
}

void Rotate30(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const Picture& p = picture(size);
  const cv::Mat m =
      cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(size / 2), static_cast<float>(size / 2)), 30, 1);
  compare(
      state, [&] { return TU::Rotate(*p.texture, 30); },
      [&] {
        cv::Mat out;
        cv::warpAffine(p.mat, out, m, p.mat.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar());
        return out;
      });
}

void ApplyMask(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const Picture& p = picture(size);
  const Picture& mask = picture(size / 2, 2);  // stretched twice over the picture
  compare(
      state, [&] { return TU::ApplyMask(*p.texture, *mask.texture); },
      [&] {
        cv::Mat alpha, stretched, out = p.mat.clone();
        cv::extractChannel(mask.mat, alpha, 3);
        cv::resize(alpha, stretched, p.mat.size(), 0, 0, cv::INTER_NEAREST);
        cv::insertChannel(stretched, out, 3);
        return out;
      });
}

/// The yardstick of every figure here: copying the picture into memory the process already owns.
void PictureMemcpy(benchmark::State& state) {
  const Picture& p = picture(static_cast<int>(state.range(0)));
  const std::size_t bytes = p.texture->pixelCount() * sizeof(tess::Rgba8);
  std::vector<unsigned char> to(bytes, 1);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), p.texture->data(), bytes);
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

#define TEXTURE_BENCH(fn) BENCHMARK(fn)->Arg(2048)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)
TEXTURE_BENCH(PictureMemcpy);
TEXTURE_BENCH(FlipHorizontally);
TEXTURE_BENCH(FlipVertically);
TEXTURE_BENCH(Rotate90);
TEXTURE_BENCH(ScaleHalf);
TEXTURE_BENCH(Scale137);
TEXTURE_BENCH(Crop);
TEXTURE_BENCH(Grayscale);
TEXTURE_BENCH(Negative);
TEXTURE_BENCH(Contrast);
TEXTURE_BENCH(ChangeHSB);
TEXTURE_BENCH(Rotate30);
TEXTURE_BENCH(ApplyMask);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(0);  // run OpenCV's routines on the calling thread only
  // Results are large; by default freed memory stays in the process, so that both sides are timed on their
  // work rather than on the kernel handing out fresh pages. TESS_BENCH_FRESH_PAGES=1 times them with it.
  if (!std::getenv("TESS_BENCH_FRESH_PAGES")) {
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
