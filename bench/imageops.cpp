// The imaging layer's operations against OpenCV 4 on one thread (and libvips for the resampling
// kernels OpenCV lacks), 2048 x 2048 unless a row says otherwise, both sides timed in the same
// benchmark on the same picture, taking turns at running first. Each row reports ours_ms, peer_ms and
// speed = peer time / our time
// (1.0 is parity), and checks that both did the work (equal bytes where we call OpenCV, a changed
// picture otherwise). The pattern generators and slow effects run through the effect dispatcher on a
// 1024 x 768 canvas against the "Blur" effect there (ratio = effect time / "Blur" time).
// A summary table follows the Google Benchmark output.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#ifdef TAV_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "bindings/imaging_library.h"
#include "tavwork.h"

namespace {

using namespace tav::bindings;
using Clock = std::chrono::steady_clock;

// Times pairs of calls that do the same job, ours and a peer's, and checks the pixels each leaves
// behind. Filters, rotation, resizing and fills pass closures to one pairing routine, which
// alternates the order, averages the times and stores a row by name. Effects take a separate path:
// they run on a single shared canvas that must be reset before each call, with the blur effect as
// the yardstick. The summary is printed from the stored rows once all benchmarks have run.
constexpr int32_t kSide = 2048;

// A photo-like picture: gradients, soft noise, blocks with edges.
cv::Mat MakePicture(int32_t w, int32_t h, int32_t channels)
{
    cv::Mat m(h, w, CV_8UC(channels));
    // The fixed seed gives the same picture on each run. Alpha draws no random number, so the 3-
    // and 4-channel pictures of one size have identical colours.
    std::mt19937 rng(2024);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = m.ptr<uint8_t>(y);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                // Blocks 97 wide and 61 high step through 0, 60 and 120, which gives the edges.
                // The ramp adds at most 119 and the noise at most 12, so colours peak at 251 and
                // the clamp below only guards against changes to these numbers.
                const int32_t block = ((x / 97 + y / 61) % 3) * 60;
                const int32_t v = c == 3 ? 255 : block + (x * (c + 1) / 16 + y / 12) % 120 + int32_t(rng() % 13);
                p[x * channels + c] = static_cast<uint8_t>(std::min(v, 255));
            }
    }
    return m;
}

const cv::Mat& Picture(int32_t channels)
{
    // Both pictures are made on the first call, whichever is asked for, and are shared from then
    // on; callers must not write to them.
    static const cv::Mat rgba = MakePicture(kSide, kSide, 4), rgb = MakePicture(kSide, kSide, 3);
    return channels == 4 ? rgba : rgb;
}

// Mean seconds per call. A vips time of 0 means that no libvips call was timed, and the summary
// then leaves that column blank.
struct Result {
    double ours = 0, peer = 0, vips = 0;
    bool ok = true;
};
// Keyed by row name, so the table comes out in alphabetical order. Google Benchmark may call a
// benchmark several times while it settles on an iteration count; each call overwrites the row,
// and the last one stays.
std::map<std::string, Result> results; // read by the summary

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Times ours and the peer alternately, each first on every other iteration (whichever runs second
// finds the picture warm in the cache the first left it in); prepare (untimed) runs before each timed
// call with true before ours and false before the peer.
void Pair(benchmark::State& state, const std::string& name, const std::function<void()>& ours,
          const std::function<void()>& peer, const std::function<bool()>& check,
          const std::function<void(bool)>& prepare = {}, const std::function<void()>& vipsPeer = {})
{
    // This also holds back those of our calls that go through OpenCV, so both sides get one
    // thread.
    cv::setNumThreads(1);
    double tOurs = 0, tPeer = 0, tVips = 0;
    int64_t runs = 0;
    const auto timed = [&](bool oursSide) {
        // Runs before the clock starts, so restoring a picture costs neither side anything.
        if (prepare)
            prepare(oursSide);
        const auto t0 = Clock::now();
        oursSide ? ours() : peer();
        return Seconds(t0);
    };
    for (auto _ : state) {
        const bool oursFirst = runs % 2 == 0;
        // The two declarations are evaluated left to right, so the calls really run in this order.
        // On run 0 ours goes first and first is our time; on run 1 the peer goes first and second
        // is ours.
        const double first = timed(oursFirst), second = timed(!oursFirst);
        const double o = oursFirst ? first : second;
        tPeer += oursFirst ? second : first;
        // The libvips call does not take part in the alternation: it always runs third.
        if (vipsPeer) {
            const auto t0 = Clock::now();
            vipsPeer();
            tVips += Seconds(t0);
        }
        tOurs += o;
        ++runs;
        // Only our time is handed to the library, so it alone decides how many iterations run.
        // This is why the rows are registered with UseManualTime.
        state.SetIterationTime(o);
    }
    Result r;
    r.ours = tOurs / double(runs), r.peer = tPeer / double(runs), r.vips = vipsPeer ? tVips / double(runs) : 0;
    // The check looks at the buffers as the last iteration left them, and runs once, outside the
    // timing.
    r.ok = check();
    if (!r.ok)
        state.SkipWithError("the result is not what the operation should give");
    state.counters["ours_ms"] = r.ours * 1e3;
    state.counters["peer_ms"] = r.peer * 1e3;
    // Peer over ours: 30 ms against 20 ms gives 1.5, so above 1 means ours is faster.
    state.counters["speed"] = r.peer / r.ours;
    if (vipsPeer)
        state.counters["speed_vips"] = r.vips / r.ours;
    results[name] = r;
}

// The sizes are compared first because cv::norm throws on matrices of different sizes. A largest
// absolute difference of 0 means that every byte is equal.
bool Same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }
bool Changed(const cv::Mat& out, const cv::Mat& in) { return cv::norm(out, in, cv::NORM_INF) > 0; }

// A filter whose ours writes dst from src (same size) and whose peer is OpenCV's call.
void Filter(benchmark::State& state, const std::string& name, int32_t channels,
            const std::function<int32_t(const cv::Mat&, cv::Mat&)>& ours,
            const std::function<void(const cv::Mat&, cv::Mat&)>& peer, bool mustEqual)
{
    const cv::Mat& in = Picture(channels);
    // Both outputs start at zero and keep the input's size and type, so OpenCV writes into the
    // existing buffer instead of allocating one inside the timing.
    cv::Mat a(in.size(), in.type(), cv::Scalar::all(0)), b(in.size(), in.type(), cv::Scalar::all(0));
    bool called = true;
    // A single zero return makes called false for good, and the short circuit then skips our call
    // on later iterations; the check reports the row as failed.
    Pair(state, name, [&] { called = called && ours(in, a) != 0; }, [&] { peer(in, b); },
         [&] { return called && Changed(a, in) && (!mustEqual || Same(a, b)); });
}

int32_t Stride(const cv::Mat& m) { return static_cast<int32_t>(m.step); }

void BM_Median3(benchmark::State& s)
{
    // Our call takes a radius and OpenCV a window side: radius 1 pairs with 2 * 1 + 1 = 3. The
    // final true demands equal bytes, borders included.
    Filter(s, "Median 3x3", 4, [](const cv::Mat& i, cv::Mat& o) { return ISE3MedianCutImage(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), 1, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::medianBlur(i, o, 3); }, true);
}
void BM_Median5(benchmark::State& s)
{
    Filter(s, "Median 5x5", 4, [](const cv::Mat& i, cv::Mat& o) { return ISE3MedianCutImage(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), 2, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::medianBlur(i, o, 5); }, true);
}
void BM_Mean5(benchmark::State& s)
{
    // The replicated border has to be named, because cv::blur mirrors the edge by default and the
    // outer two pixels would then differ from ours.
    Filter(s, "Arithmetic Mean 5x5", 4, [](const cv::Mat& i, cv::Mat& o) { return ISE3ArithmeticMeanFilter(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), 2, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::blur(i, o, {5, 5}, {-1, -1}, cv::BORDER_REPLICATE); }, true);
}
void BM_Mean21(benchmark::State& s)
{
    Filter(s, "Arithmetic Mean 21x21", 4, [](const cv::Mat& i, cv::Mat& o) { return ISE3ArithmeticMeanFilter(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), 10, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::blur(i, o, {21, 21}, {-1, -1}, cv::BORDER_REPLICATE); }, true);
}
// Geometric and harmonic means against OpenCV's box mean of the same window (the nearest operation it
// has: the same window sums, without the logarithms or reciprocals).
void MeanOfKind(benchmark::State& s, const char* kind, int32_t radius)
{
    // Only the first letter is looked at: any kind that does not start with G runs the harmonic
    // filter.
    const bool geometric = kind[0] == 'G';
    const int32_t k = 2 * radius + 1;
    // The final false drops the equality test, since a box mean has other values than these means.
    // The row then only needs a non-zero return and a changed picture.
    Filter(s, std::string(kind) + " Mean " + std::to_string(k) + "x" + std::to_string(k), 4,
           [geometric, radius](const cv::Mat& i, cv::Mat& o) {
               return (geometric ? ISE3GeometricMeanFilter : ISE3HarmonicMeanFilter)(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), radius, 15);
           },
           [k](const cv::Mat& i, cv::Mat& o) { cv::blur(i, o, {k, k}, {-1, -1}, cv::BORDER_REPLICATE); }, false);
}
void BM_Geometric5(benchmark::State& s) { MeanOfKind(s, "Geometric", 2); }
void BM_Geometric21(benchmark::State& s) { MeanOfKind(s, "Geometric", 10); }
void BM_Harmonic5(benchmark::State& s) { MeanOfKind(s, "Harmonic", 2); }
void BM_Harmonic21(benchmark::State& s) { MeanOfKind(s, "Harmonic", 10); }
void BM_Maximum5(benchmark::State& s)
{
    Filter(s, "Maximum2 5x5", 4, [](const cv::Mat& i, cv::Mat& o) { return ISE3MaximumFilter(i.data, kSide, kSide, o.data, 4, Stride(i), Stride(o), 2, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::dilate(i, o, cv::getStructuringElement(cv::MORPH_RECT, {5, 5})); }, true);
}
// "Surface Blur" at slider 1 = 250 (radius 5) and slider 2 = 500 (sigma 12.5), on the 24-bit buffer.
void BM_Bilateral(benchmark::State& s)
{
    // The peer's diameter 11 is 2 * 5 + 1 for our radius 5, with the same colour sigma of 12.5.
    Filter(s, "Surface Blur", 3, [](const cv::Mat& i, cv::Mat& o) { return ISE40_BilateralFilterImage(i.data, kSide, kSide, Stride(i), 3, o.data, Stride(o), 5, 0, 12.5, 135); },
           [](const cv::Mat& i, cv::Mat& o) { cv::bilateralFilter(i, o, 11, 12.5, 2.5, cv::BORDER_REPLICATE); }, false);
}
void BM_Unsharp(benchmark::State& s)
{
    Filter(s, "Unsharp Mask", 3, [](const cv::Mat& i, cv::Mat& o) { return IS3UnsharpMaskImage(i.data, kSide, kSide, 3, Stride(i), o.data, Stride(o), 100, 0.0, 2.2, 7); },
           [](const cv::Mat& i, cv::Mat& o) {
               cv::Mat b;
               cv::GaussianBlur(i, b, {0, 0}, 2.2);
               // Computes 2 * i - b, which is the picture plus its full difference from the blur:
               // a pixel of 100 with a blurred value of 90 becomes 110. Results outside 0 to 255
               // are saturated.
               cv::addWeighted(i, 2.0, b, -1.0, 0, o);
           }, false);
}
void BM_Blur5(benchmark::State& s)
{
    // Sigma 0 tells OpenCV to derive the Gaussian from the kernel size of 5.
    Filter(s, "Blur 5x5", 4, [](const cv::Mat& i, cv::Mat& o) { return IS3BlurImage(i.data, kSide, kSide, 4, Stride(i), o.data, Stride(o), 100, 15); },
           [](const cv::Mat& i, cv::Mat& o) { cv::GaussianBlur(i, o, {5, 5}, 0, 0, cv::BORDER_REPLICATE); }, true);
}
void Gaussian(benchmark::State& s, double sigma, bool mustEqual)
{
    // The sigma is cut to four characters for the row name: 3.0 is shown as 3.00 and 10.6 as 10.6.
    // The name is also the key of the stored result, so two sigmas that agree in those characters
    // would share a row.
    Filter(s, "Gaussian Blur sigma " + std::to_string(sigma).substr(0, 4), 4,
           [sigma](const cv::Mat& i, cv::Mat& o) { return IS40_GaussianBlurImage(i.data, kSide, kSide, 4, Stride(i), o.data, Stride(o), sigma, 15); },
           [sigma](const cv::Mat& i, cv::Mat& o) { cv::GaussianBlur(i, o, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE); }, mustEqual);
}
void BM_Gaussian3(benchmark::State& s) { Gaussian(s, 3.0, true); }
void BM_Gaussian10(benchmark::State& s) { Gaussian(s, 10.6, false); }
// "Sharpen" at slider 1 = 450 on the 24-bit buffer.
void BM_Sharpen(benchmark::State& s)
{
    Filter(s, "Sharpen", 3, [](const cv::Mat& i, cv::Mat& o) { return IS3SharpenImage(i.data, kSide, kSide, 3, Stride(i), o.data, Stride(o), 45, 7); },
           [](const cv::Mat& i, cv::Mat& o) {
               const float k = 0.45f;
               // The weights sum to 1, so flat areas keep their value: with k = 0.45 the centre is
               // 2.8 and the four neighbours take away 1.8.
               const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -k, 0, -k, 1 + 4 * k, -k, 0, -k, 0);
               cv::filter2D(i, o, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
           }, false);
}
void BM_RotateLeft(benchmark::State& s)
{
    const cv::Mat& in = Picture(4);
    cv::Mat a(kSide, kSide, CV_8UC4, cv::Scalar::all(0)), b(kSide, kSide, CV_8UC4, cv::Scalar::all(0));
    bool ok = true;
    // The equality check ties our code 2 to OpenCV's counterclockwise quarter turn. The picture is
    // square, so the turned result fits a buffer of the same size.
    Pair(s, "Rotate Left", [&] { ok = ok && IS3QuickRotateImage(in.data, kSide, kSide, 4, Stride(in), a.data, Stride(a), 2); },
         [&] { cv::rotate(in, b, cv::ROTATE_90_COUNTERCLOCKWISE); }, [&] { return ok && Same(a, b) && Changed(a, in); });
}

// ---- Resampling -----------------------------------------------------------------------------------------

struct Kernel {
    const char* name;
    // The sign picks the route in OurResize: negative codes go to a function of their own, all
    // others are passed on as the filter argument.
    int32_t filter; // IS3ResizeFilterImage code, or -1 .. -4 for the four named calls
    int openCv;     // the nearest OpenCV interpolation
    int vips;       // the nearest libvips kernel (VipsKernel), -1 for none
};
// VipsKernel: 0 nearest, 1 linear, 2 cubic, 3 mitchell, 4 lanczos2, 5 lanczos3.
const Kernel kKernels[] = {
    {"Area Average", -1, cv::INTER_AREA, 1},      {"Nearest Neighbor", -2, cv::INTER_NEAREST, 0},
    {"Bilinear", -3, cv::INTER_LINEAR, 1},        {"Bicubic", -4, cv::INTER_CUBIC, 2},
    {"Box", kFilterBox, cv::INTER_AREA, 1},       {"Triangle", kFilterTriangle, cv::INTER_LINEAR, 1},
    {"Hamming", kFilterHamming, cv::INTER_LINEAR, 1}, {"Gaussian", kFilterGaussian, cv::INTER_CUBIC, 2},
    {"Bell", kFilterBell, cv::INTER_CUBIC, 2},    {"B-Spline", kFilterBSpline, cv::INTER_CUBIC, 3},
    {"Cubic 1", kFilterCubic1, cv::INTER_CUBIC, 2}, {"Cubic 2", kFilterCubic2, cv::INTER_CUBIC, 2},
    {"Lanczos3", kFilterLanczos3, cv::INTER_LANCZOS4, 5}, {"Mitchell", kFilterMitchell, cv::INTER_CUBIC, 3},
    {"Sinc", kFilterSinc, cv::INTER_LANCZOS4, 5}, {"Hermite", kFilterHermite, cv::INTER_LINEAR, 1},
    {"Hanning", kFilterHanning, cv::INTER_LINEAR, 1}, {"Catrom", kFilterCatrom, cv::INTER_CUBIC, 2},
};

int32_t OurResize(const Kernel& k, const cv::Mat& in, cv::Mat& out)
{
    // The target size comes from out, so the caller must allocate it at the wanted size
    // beforehand.
    const int32_t sw = in.cols, sh = in.rows, dw = out.cols, dh = out.rows;
    switch (k.filter) {
    case -1: return IS3DecimateImage(in.data, sw, sh, Stride(in), out.data, dw, dh, Stride(out), 4, 1);
    case -2: return IS3SimpleResampleImage(in.data, sw, sh, Stride(in), out.data, dw, dh, Stride(out), 4);
    case -3: return IS3ResizeImage(in.data, sw, sh, Stride(in), out.data, dw, dh, Stride(out), 4, 0);
    case -4: return IS3ResizeImageBicubic(in.data, sw, sh, Stride(in), out.data, dw, dh, Stride(out), 4);
    default: return IS3ResizeFilterImage(in.data, sw, sh, Stride(in), out.data, dw, dh, Stride(out), 4, k.filter);
    }
}

void BM_Resize(benchmark::State& s, int32_t kernel, bool enlarge)
{
    // The index is not checked; it must lie within kKernels, as it does in the loop in main.
    const Kernel& k = kKernels[kernel];
    const cv::Mat& in = Picture(4);
    // 4096 when enlarging and 1024 when reducing, from a source of 2048.
    const int32_t side = enlarge ? kSide * 2 : kSide / 2;
    cv::Mat a(side, side, CV_8UC4, cv::Scalar::all(0)), b(side, side, CV_8UC4, cv::Scalar::all(0));
    bool ok = true;
    std::function<void()> vipsPeer;
#ifdef TAV_HAVE_VIPS
    // For a kernel of -1 the function stays empty, and Pair then skips the libvips timing and its
    // counter.
    if (k.vips >= 0)
        vipsPeer = [&] {
            // Wraps the pixels without copying them, so the picture must outlive the image. It
            // must also have no padding between rows, which holds for a matrix OpenCV allocated
            // itself.
            VipsImage* image = vips_image_new_from_memory(in.data, in.total() * 4, kSide, kSide, 4, VIPS_FORMAT_UCHAR);
            VipsImage* out = nullptr;
            if (vips_resize(image, &out, enlarge ? 2.0 : 0.5, "kernel", VipsKernel(k.vips), nullptr) == 0) {
                size_t bytes = 0;
                // libvips evaluates lazily: vips_resize mostly sets up the pipeline, and the
                // pixels are computed here. Without this call the timing would miss the real work.
                void* pixels = vips_image_write_to_memory(out, &bytes);
                ok = ok && bytes == size_t(side) * side * 4;
                // The pixel block belongs to the caller, and both images hold a reference.
                // Releasing them on each pass keeps memory from growing with the iteration count.
                g_free(pixels);
                g_object_unref(out);
            } else
                ok = false;
            g_object_unref(image);
        };
#endif
    // OpenCV's nearest neighbour reference is the exact-centre variant when it is our own call.
    const int interpolation = k.filter == -2 || (k.filter == kFilterBox && enlarge) ? cv::INTER_NEAREST_EXACT : k.openCv;
    Pair(s, std::string("Resize ") + k.name + (enlarge ? " 200%" : " 50%"), [&] { ok = ok && OurResize(k, in, a) != 0; },
         [&] { cv::resize(in, b, b.size(), 0, 0, interpolation); },
         [&] {
             // Calls OpenCV makes for us equal its own result; our own kernels stay near its nearest kernel.
             cv::Mat diff;
             cv::absdiff(a, b, diff);
             const bool ownCall = k.filter < 0 || k.filter == kFilterBox;
             // For our own kernels only channel 0 is judged: its mean absolute difference must
             // stay below 12 of 255. That catches a shifted or empty picture while leaving room
             // for a different kernel shape.
             return ok && (ownCall ? Same(a, b) : cv::mean(diff)[0] < 12.0);
         },
         {}, vipsPeer);
}

// ---- Fill ----------------------------------------------------------------------------------------------

// A 2048 x 2048 picture whose middle region of about 2.7 Mpx holds colours within 6 of (100, 150, 200)
// (tolerance 12 per channel for OpenCV's box range, 3 x 12^2 squared for ours), ringed by a far colour.
const cv::Mat& FillPicture(int32_t channels)
{
    static const cv::Mat rgba = [] {
        cv::Mat m(kSide, kSide, CV_8UC4);
        std::mt19937 rng(5);
        // The margin is (2048 - 1644) / 2 = 202, so the inner square spans 202 to 1845 and holds
        // 2,702,736 pixels.
        const int32_t margin = (kSide - 1644) / 2; // 1644^2 = 2.7 Mpx
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t* p = m.ptr<uint8_t>(y) + x * 4;
                const bool inside = x >= margin && y >= margin && x < kSide - margin && y < kSide - margin;
                const int32_t n = int32_t(rng() % 13) - 6;
                // Inside, two pixels differ by at most 12, 12 and 6 per channel, a squared
                // distance of at most 144 + 144 + 36 = 324, below our limit of 3 * 144 = 432. So
                // both tolerance rules accept the whole square from any seed. The ring is at least
                // 74 away in channel 0 and stops both.
                p[0] = uint8_t(inside ? 100 + n : 20), p[1] = uint8_t(inside ? 150 - n : 20), p[2] = uint8_t(inside ? 200 + n / 2 : 240);
                p[3] = 255;
            }
        return m;
    }();
    static const cv::Mat rgb = [] {
        cv::Mat m;
        // Derived from the 4-channel picture, so both sides fill the same shape. rgba has to be
        // initialised before this static.
        cv::cvtColor(rgba, m, cv::COLOR_RGBA2RGB);
        return m;
    }();
    return channels == 4 ? rgba : rgb;
}

void BM_FloodFill(benchmark::State& s)
{
    const cv::Mat& in = FillPicture(4);
    const cv::Mat& in3 = FillPicture(3);
    // Ours fills the 4-channel picture, but cv::floodFill accepts only 1 or 3 channels, so the
    // peer gets the RGB version.
    cv::Mat a = in.clone(), b = in3.clone();
    const cv::Point seed(kSide / 2, kSide / 2);
    int32_t area = 0;
    bool ok = true;
    Pair(s, "Flood Fill (connected)", [&] { ok = ok && IS3FloodFillImage(a.data, kSide, kSide, 4, Stride(a), {seed.x, seed.y}, 0x123456, 1, 3 * 12 * 12, 0); },
         [&] { area = cv::floodFill(b, seed, cv::Scalar(0x56, 0x34, 0x12), nullptr, cv::Scalar::all(12), cv::Scalar::all(12), 4 | cv::FLOODFILL_FIXED_RANGE); },
         [&] {
             cv::Mat mine;
             // Counts our filled pixels by colour, with any alpha. The bytes 86, 52 and 18 occur
             // nowhere in the source, where channel 0 is 20 or at least 94, so the count equals
             // the filled area. The lower limit on area makes sure that the whole square was
             // reached.
             cv::inRange(a, cv::Scalar(0x56, 0x34, 0x12, 0), cv::Scalar(0x56, 0x34, 0x12, 255), mine);
             return ok && area > 2600000 && cv::countNonZero(mine) == area;
         },
         [&](bool oursSide) { oursSide ? in.copyTo(a) : in3.copyTo(b); });
}

void BM_MagicWand(benchmark::State& s)
{
    const cv::Mat& in = FillPicture(4);
    cv::Mat in3 = FillPicture(3).clone();
    // OpenCV wants the mask two pixels wider and higher than the picture, for a one-pixel frame
    // around it.
    cv::Mat map(kSide, kSide, CV_8UC1, cv::Scalar(0)), mask(kSide + 2, kSide + 2, CV_8UC1, cv::Scalar(0));
    const cv::Point seed(kSide / 2, kSide / 2);
    int32_t area = 0;
    bool ok = true;
    Pair(s, "Magic Wand (connected)", [&] { ok = ok && IS3GetColorMatchMaskFromImage(in.data, kSide, kSide, 4, Stride(in), map.data, kSide, {seed.x, seed.y}, 0, 1, 3 * 12 * 12, 0); },
         [&] {
             // Non-zero mask pixels act as walls, so last time's mask would stop the fill at once.
             // The clearing is counted in the peer's time.
             mask.setTo(0);
             area = cv::floodFill(in3, mask, seed, cv::Scalar(), nullptr, cv::Scalar::all(12), cv::Scalar::all(12),
                                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
         },
         [&] { return ok && area > 2600000 && cv::countNonZero(map) == area; });
}

// ---- Effects through the dispatcher on 1024 x 768 -------------------------------------------------------

constexpr int32_t kEffectW = 1024, kEffectH = 768;

// Sets up the library's global canvas with one layer. The picture is a member with an initialiser,
// so it is ready before the constructor body uploads it through Reset.
struct Canvas {
    cv::Mat picture = MakePicture(kEffectW, kEffectH, 4);
    Canvas()
    {
        TAV_IPLInit(0);
        TAV_CreateImage(nullptr, kEffectW, kEffectH, 32, 0);
        TAV_CreateLayer(1, kEffectW, kEffectH);
        TAV_SetLayer(1);
        Reset();
        TAV_IPLAllocSrcBuffer32();
        TAV_IPLAllocDstBuffer32();
    }
    void Reset() { TAV_LoadRGBA32Layer(picture.data, kEffectW * 4, 1, 0, 0, kEffectW, kEffectH, 0); }
    // Reads the layer back into a new matrix, which lets the caller compare it with the picture
    // that was uploaded.
    cv::Mat Layer()
    {
        cv::Mat m(kEffectH, kEffectW, CV_8UC4);
        TAV_GetRGBA32Layer(m.data, kEffectW * 4, 1);
        return m;
    }
};
Canvas& TheCanvas()
{
    // Created by the first effect that runs and then shared by all of them, so whatever one effect
    // leaves on the layer is there for the next until Reset.
    static Canvas canvas;
    return canvas;
}


// Every slider at 500 (the middle), flags and styles 0 (white, normal merge), unless said.
void Effect(benchmark::State& state, const char* name, std::vector<int32_t> sliders = {}, const char* label = "")
{
    Canvas& canvas = TheCanvas();
    // Missing sliders are filled with 500: {100} becomes 100 followed by five times 500.
    sliders.resize(6, 500);
    const auto run = [&](const char* effect) {
        TAV_IPLImageProcess(0, effect, 1234, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4], sliders[5],
                            0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, "");
    };
    double tOurs = 0, tBlur = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        canvas.Reset();
        auto t0 = Clock::now();
        run(name);
        const double o = Seconds(t0);
        // The effect has just changed the layer, so without this reset the blur would start from
        // different pixels than the effect did. Both uploads stay outside the clock.
        canvas.Reset();
        t0 = Clock::now();
        // The sliders are fixed here instead of using the row's own, so rows with other slider
        // settings are still measured against the same blur.
        TAV_IPLImageProcess(0, "Blur", 1234, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, "");
        tBlur += Seconds(t0);
        tOurs += o;
        ++runs;
        state.SetIterationTime(o);
    }
    // After the loop the layer holds the blur's output, so the effect is run once more on a fresh
    // picture, untimed, to have something to check.
    canvas.Reset();
    run(name);
    Result r;
    r.ours = tOurs / double(runs), r.peer = tBlur / double(runs);
    r.ok = Changed(canvas.Layer(), canvas.picture);
    if (!r.ok)
        state.SkipWithError("the effect left the layer as it was");
    state.counters["effect_ms"] = r.ours * 1e3;
    state.counters["blur_ms"] = r.peer * 1e3;
    state.counters["times_blur"] = r.ours / r.peer;
    // The prefix is what Summary uses to tell effects from paired rows, and the label keeps runs
    // of one effect with different sliders apart.
    results[std::string("effect ") + name + label] = r;
}

void Summary()
{
    std::printf("\n%-34s %10s %10s %8s %10s\n", "row", "ours ms", "peer ms", "speed", "vs vips");
    for (const auto& [name, r] : results) {
        // Tests whether the name starts with the prefix. These rows print effect time over blur
        // time, where larger is slower; the other rows print peer over ours, where larger is
        // faster.
        if (name.rfind("effect ", 0) == 0)
            std::printf("%-34s %10.2f %10.2f %7.1fx  (effect / Blur effect)%s\n", name.c_str(), r.ours * 1e3,
                        r.peer * 1e3, r.ours / r.peer, r.ok ? "" : "  CHECK FAILED");
        else if (r.vips > 0)
            std::printf("%-34s %10.2f %10.2f %8.2f %10.2f%s\n", name.c_str(), r.ours * 1e3, r.peer * 1e3,
                        r.peer / r.ours, r.vips / r.ours, r.ok ? "" : "  CHECK FAILED");
        else
            std::printf("%-34s %10.2f %10.2f %8.2f %10s%s\n", name.c_str(), r.ours * 1e3, r.peer * 1e3,
                        r.peer / r.ours, "", r.ok ? "" : "  CHECK FAILED");
    }
}

} // namespace

BENCHMARK(BM_Median3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Harmonic5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Harmonic21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maximum5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bilateral)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unsharp)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateLeft)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFill)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicWand)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
#ifdef TAV_HAVE_VIPS
    // Has to come before any other libvips call. A failure ends the program before a benchmark is
    // registered.
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    // Turns off the operation cache. Otherwise a repeated resize of the same input could be
    // answered from the cache and take almost no time.
    vips_cache_set_max(0);
#endif
    // 18 kernels in two directions give 36 rows. The closures capture k and enlarge by value
    // because they run long after these loops have ended.
    for (int32_t k = 0; k < int32_t(std::size(kKernels)); ++k)
        for (bool enlarge : {false, true})
            benchmark::RegisterBenchmark((std::string("BM_Resize/") + kKernels[k].name + (enlarge ? "/200" : "/50")).c_str(),
                                         [k, enlarge](benchmark::State& s) { BM_Resize(s, k, enlarge); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    // The closure keeps only the pointer to the name, which is fine because string literals live
    // as long as the program.
    for (const char* name : {"Rectangles", "Trees", "Splines", "Circles", "Worms", "Lines", "Fibers", "Motion Blur",
                             "Radial Blur", "Zoom Blur", "Oil Paint"})
        benchmark::RegisterBenchmark((std::string("BM_Effect/") + name).c_str(), [name](benchmark::State& s) { Effect(s, name); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // The generators again with the shape count at a tenth (slider 1 = 100), the other sliders in the middle.
    for (const char* name : {"Rectangles", "Trees", "Splines", "Circles", "Worms", "Lines", "Fibers"})
        benchmark::RegisterBenchmark((std::string("BM_EffectFewer/") + name).c_str(),
                                     [name](benchmark::State& s) { Effect(s, name, {100}, " (slider 1 = 100)"); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Must follow the run, since the benchmarks fill the table as they go; rows excluded by a
    // command line filter do not appear.
    Summary();
    benchmark::Shutdown();
    return 0;
}
