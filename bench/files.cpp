// Image files: our exports against the codec library called directly on the same pixels, and the
// streamed page export (time and the memory it adds, for two canvas heights).
//
// Each write/read benchmark times ours and the peer back to back in every iteration; the reported
// time is ours, with counters ours_ms, peer_ms and ratio = ours / peer. For BMP, which we encode
// ourselves, the write peer is one fwrite of the finished file's bytes (the I/O floor) and the read
// peer is stb_image's BMP decoder.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tavwork.h"

namespace {

constexpr int32_t kSide = 4096;

// The process id keeps two simultaneous runs from writing the same files. An unset or empty TMPDIR
// falls back to /tmp, giving for instance /tmp/tav_bench_1234_read.png.
std::string BenchPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tav_bench_" + std::to_string(::getpid()) + "_" + name;
}

// A photograph-like test picture: smooth gradients with fixed-seed noise (so codecs have work to do).
const std::vector<uint8_t>& Picture(int channels)
{
    // Indexed directly by the channel count, so 4 is the highest valid value. A picture is built
    // on first use and kept, so pointers taken from it stay valid for the rest of the process.
    static std::vector<uint8_t> pictures[5];
    std::vector<uint8_t>& p = pictures[channels];
    if (p.empty()) {
        p.resize(static_cast<size_t>(kSide) * kSide * channels);
        uint32_t state = 12345;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                state = state * 214013u + 2531011u;
                // The low four bits give 0 to 15, shifted to -8 to 7.
                const int noise = static_cast<int>((state >> 16) & 15) - 8;
                uint8_t* q = &p[(static_cast<size_t>(y) * kSide + x) * channels];
                // The first three gradients run from 0 to 255 and the noise can push them to -8 or
                // 262, which is why the values are clamped below. The fourth channel has no noise
                // and falls from 255 to 192 across a row.
                const int v[4] = {x / 16 + noise, y / 16 + noise, (x + y) / 32 + noise, 255 - (x / 64)};
                for (int c = 0; c < channels; ++c)
                    q[c] = static_cast<uint8_t>(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
            }
    }
    return p;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Running both sides in the same iteration exposes them to similar machine conditions. Benchmarks
// that use this must be registered with UseManualTime, because the iteration time is set by hand.
template <class Ours, class Peer>
void Compare(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    double oursTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        const auto t1 = std::chrono::steady_clock::now();
        peer();
        const auto t2 = std::chrono::steady_clock::now();
        // Only our part is reported as the iteration time; the peer's share appears in the
        // counters alone.
        state.SetIterationTime(Seconds(t0, t1));
        oursTotal += Seconds(t0, t1);
        peerTotal += Seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1000;
    state.counters["peer_ms"] = peerTotal / n * 1000;
    // Above 1 means that ours is slower: 300 ms against 200 ms gives 1.5. A peer total of zero
    // gives 0 instead of a division by zero.
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

// ---- Peers: the libraries called directly with our settings --------------------------------------

void PeerWritePNG(const std::string& path, const uint8_t* pixels, int channels, uint32_t perMetre)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here with a nonzero value, which skips the writing and goes on
    // to the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        for (int32_t y = 0; y < kSide; ++y)
            png_write_row(png, pixels + static_cast<size_t>(y) * kSide * channels);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void PeerReadPNG(const std::string& path, std::vector<uint8_t>& rgba)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        // These transformations bring other PNG layouts to 8-bit RGBA: palettes and low bit depths
        // are expanded, 16-bit samples reduced, grey turned into RGB, and an opaque alpha added
        // where there is none. That gives the 4 bytes per pixel which the row addresses below
        // assume.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Must come after the transformations are requested and before the first row, so that
        // libpng applies them to the row layout.
        png_read_update_info(png, info);
        for (int32_t y = 0; y < kSide; ++y)
            png_read_row(png, rgba.data() + static_cast<size_t>(y) * kSide * 4, nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

void PeerWriteJPG(const std::string& path, const uint8_t* rgb, int dpi)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space to be set already. It also resets quality and density, so those
    // are assigned after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 97, TRUE);
    // Unit 1 means dots per inch, so the dpi value goes in unconverted.
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(dpi);
    jpeg_start_compress(&cinfo, TRUE);
    // The library advances next_scanline with each row written, so it serves as the loop counter.
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast is needed only because the libjpeg row type is not const; compression reads the
        // row and does not change it.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * kSide * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

void PeerReadJPG(const std::string& path, std::vector<uint8_t>& rgba)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header, which chooses a default output space, and starting
    // decompression, which fixes it. This libjpeg-turbo extension writes 4 bytes per pixel with
    // the alpha at 255, so no separate expansion from RGB is needed.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgba.data() + static_cast<size_t>(cinfo.output_scanline) * kSide * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
}

void PeerWriteTIFF(const std::string& path, const uint8_t* rgba, int dpi)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Predictor 2 stores horizontal differences, which suits smooth gradients. The tag belongs to
    // the codec, so the compression has to be chosen first.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, 2);
    // The default strip size is worked out from the bytes in a scanline, so width, samples and bit
    // depth must already be set.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(kSide * 4);
    for (int32_t y = 0; y < kSide; ++y) {
        // TIFFWriteScanline takes a non-const buffer and the predictor may difference it in place.
        // Copying each row protects the shared picture, which later benchmarks use again.
        std::memcpy(row.data(), rgba + static_cast<size_t>(y) * kSide * 4, row.size());
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
}

// Does no conversion, so the file must hold 8-bit RGBA in interleaved rows of kSide pixels. The
// rows are read in order because LZW strips can only be decoded from their start.
void PeerReadTIFF(const std::string& path, std::vector<uint8_t>& rgba)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    for (int32_t y = 0; y < kSide; ++y)
        TIFFReadScanline(tif, rgba.data() + static_cast<size_t>(y) * kSide * 4, static_cast<uint32_t>(y), 0);
    TIFFClose(tif);
}

// Returns the whole file, or an empty vector if it cannot be opened or is read short.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    std::fclose(f);
    return bytes;
}

// ---- Write and read benchmarks ---------------------------------------------------------------------

void BM_WritePNG(benchmark::State& state)
{
    const std::string ours = BenchPath("ours.png"), peer = BenchPath("peer.png");
    const uint8_t* rgb = Picture(3).data();
    Compare(
        state, [&] { TAV_WriteToFileRGB24(rgb, kSide, kSide, ours.c_str(), ".png", 300); },
        [&] { PeerWritePNG(peer, rgb, 3, static_cast<uint32_t>(300 * 39.3700787)); });
    std::remove(peer.c_str());
}

void BM_ReadPNG(benchmark::State& state)
{
    const std::string path = BenchPath("read.png");
    // The input file is written before Compare, so only reading is timed, and both sides read the
    // same file.
    TAV_WriteToFileRGB24(Picture(3).data(), kSide, kSide, path.c_str(), ".png", 300);
    std::vector<uint8_t> a(static_cast<size_t>(kSide) * kSide * 4), b(a.size());
    Compare(
        state, [&] { TAV_ReadFromFileRGBA32(a.data(), kSide, kSide, path.c_str()); },
        [&] { PeerReadPNG(path, b); });
    // 1 when both decoders produced identical RGBA bytes in the last iteration, otherwise 0.
    state.counters["same"] = a == b;
    std::remove(path.c_str());
}

void BM_WriteJPG97(benchmark::State& state)
{
    const std::string ours = BenchPath("ours.jpg"), peer = BenchPath("peer.jpg");
    const uint8_t* rgb = Picture(3).data();
    Compare(
        state, [&] { TAV_WriteToFileRGB24(rgb, kSide, kSide, ours.c_str(), ".jpg", 300); },
        [&] { PeerWriteJPG(peer, rgb, 300); });
    // Compares the encoded files rather than decoded pixels, so any difference in settings or
    // metadata shows up as 0. It must come before the files are removed.
    state.counters["same"] = FileBytes(ours) == FileBytes(peer);
    std::remove(ours.c_str());
    std::remove(peer.c_str());
}

void BM_ReadJPG97(benchmark::State& state)
{
    const std::string path = BenchPath("read.jpg");
    TAV_WriteToFileRGB24(Picture(3).data(), kSide, kSide, path.c_str(), ".jpg", 300);
    std::vector<uint8_t> a(static_cast<size_t>(kSide) * kSide * 4), b(a.size());
    Compare(
        state, [&] { TAV_ReadFromFileRGBA32(a.data(), kSide, kSide, path.c_str()); },
        [&] { PeerReadJPG(path, b); });
    state.counters["same"] = a == b;
    std::remove(path.c_str());
}

void BM_WriteTIFF(benchmark::State& state)
{
    const std::string ours = BenchPath("ours.tif"), peer = BenchPath("peer.tif");
    const uint8_t* rgba = Picture(4).data();
    Compare(
        state, [&] { TAV_WriteToFileRGBA32(rgba, kSide, kSide, ours.c_str(), ".tif", 300); },
        [&] { PeerWriteTIFF(peer, rgba, 300); });
    std::remove(ours.c_str());
    std::remove(peer.c_str());
}

void BM_ReadTIFF(benchmark::State& state)
{
    const std::string path = BenchPath("read.tif");
    TAV_WriteToFileRGBA32(Picture(4).data(), kSide, kSide, path.c_str(), ".tif", 300);
    std::vector<uint8_t> a(static_cast<size_t>(kSide) * kSide * 4), b(a.size());
    Compare(
        state, [&] { TAV_ReadFromFileRGBA32(a.data(), kSide, kSide, path.c_str()); },
        [&] { PeerReadTIFF(path, b); });
    state.counters["same"] = a == b;
    std::remove(path.c_str());
}

void BM_WriteBMP(benchmark::State& state)
{
    const std::string ours = BenchPath("ours.bmp"), peer = BenchPath("peer.bmp");
    const uint8_t* rgb = Picture(3).data();
    // This first write is not timed; it only supplies the finished bytes that the peer writes
    // back.
    TAV_WriteToFileRGB24(rgb, kSide, kSide, ours.c_str(), ".bmp", 300);
    const std::vector<uint8_t> bytes = FileBytes(ours);
    Compare(
        state, [&] { TAV_WriteToFileRGB24(rgb, kSide, kSide, ours.c_str(), ".bmp", 300); },
        [&] {
            std::FILE* f = std::fopen(peer.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        });
    std::remove(ours.c_str());
    std::remove(peer.c_str());
}

void BM_ReadBMP(benchmark::State& state)
{
    const std::string path = BenchPath("read.bmp");
    TAV_WriteToFileRGB24(Picture(3).data(), kSide, kSide, path.c_str(), ".bmp", 300);
    std::vector<uint8_t> a(static_cast<size_t>(kSide) * kSide * 4), b(a.size());
    Compare(
        state, [&] { TAV_ReadFromFileRGBA32(a.data(), kSide, kSide, path.c_str()); },
        [&] {
            int w = 0, h = 0, n = 0;
            // The last argument asks for 4 channels whatever the file holds, so the result has the
            // same size as b.
            stbi_uc* p = stbi_load(path.c_str(), &w, &h, &n, 4);
            std::memcpy(b.data(), p, b.size());
            stbi_image_free(p);
        });
    state.counters["same"] = a == b;
    std::remove(path.c_str());
}

// ---- Page export -------------------------------------------------------------------------------------

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), 0 if unknown.
long StatusKiB(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long value = 0;
    const size_t n = std::strlen(field);
    // Requiring a colon right after the name prevents a match with a longer field that begins the
    // same way. atol skips the padding before the number and stops at the unit.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

// Resets the peak resident size to the current one (Linux: "5" into clear_refs).
void ResetPeak()
{
    // If the file cannot be opened the peak is left unchanged.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Runs one page export of a kSide x height canvas of 4 layers in a child process (so the peak
// resident size belongs to this canvas alone) and reports the seconds and the KiB the export
// added above the canvas itself.
bool PageExportInChild(int32_t height, const char* extension, bool rgb32, double* seconds, long* extraKiB)
{
    // The child has its own copy of memory, so its results cannot come back through the pointers;
    // two doubles are sent through this pipe instead.
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFd[0]);
        TAV_CreateImage(nullptr, kSide, height, 64, 0);
        static const char* const kModes[4] = {"Normal", "Multiply", "Screen", "Overlay"};
        std::vector<uint16_t> pixels(static_cast<size_t>(kSide) * height * 4);
        for (int32_t slot = 1; slot <= 4; ++slot) {
            uint32_t state = 977u * static_cast<uint32_t>(slot);
            // Advances the generator and keeps its upper 16 bits, so all four channels, alpha
            // included, are filled with noise.
            for (uint16_t& v : pixels)
                v = static_cast<uint16_t>((state = state * 214013u + 2531011u) >> 16);
            TAV_CreateLayer(slot, kSide, height);
            TAV_SetLayerOptions(slot, 1, 0, slot == 1 ? 100 : 70, kModes[slot - 1]);
            TAV_SetLayerData(pixels.data(), slot);
        }
        // Swapping with an empty vector releases the buffer, which clear() would not do. At full
        // height it holds 4096 x 4096 x 8 bytes = 128 MiB, which would otherwise still be counted
        // in the baseline taken below.
        std::vector<uint16_t>().swap(pixels);
        // The peak is reset after the canvas is built and just before the baseline is read, so the
        // allocations made during setup do not count as memory added by the export.
        ResetPeak();
        const long before = StatusKiB("VmRSS");
        // Skips the dot, so ".png" gives a file name ending in "_png"; the format is passed
        // separately as the extension.
        const std::string path = BenchPath(extension + 1);
        const auto t0 = std::chrono::steady_clock::now();
        if (rgb32)
            TAV_SavePageToFileRGB32(path.c_str(), extension, 300);
        else
            TAV_SavePageToFileRGB24(path.c_str(), extension, 300);
        const auto t1 = std::chrono::steady_clock::now();
        // VmHWM is the peak since the reset, so subtracting the resident size from before the
        // export leaves the KiB added at the highest point.
        const double result[2] = {Seconds(t0, t1), static_cast<double>(StatusKiB("VmHWM") - before)};
        std::remove(path.c_str());
        ssize_t written = write(pipeFd[1], result, sizeof result);
        // _exit skips the exit handlers and stdio buffers inherited from the parent; a normal exit
        // could print the parent's pending output a second time.
        _exit(written == sizeof result ? 0 : 1);
    }
    // The parent must close its own write end. Otherwise a child that died without writing would
    // leave the read below waiting forever instead of returning end of file.
    close(pipeFd[1]);
    double result[2] = {};
    const bool ok = read(pipeFd[0], result, sizeof result) == sizeof result;
    close(pipeFd[0]);
    int status = 0;
    // Collects the finished child so that repeated exports do not leave zombie processes behind.
    waitpid(child, &status, 0);
    *seconds = result[0];
    *extraKiB = static_cast<long>(result[1]);
    return ok;
}

void BM_PageExport(benchmark::State& state, const char* extension, bool rgb32)
{
    double seconds = 0, halfSeconds = 0;
    long extra = 0, halfExtra = 0;
    for (auto _ : state) {
        // Exports at full and at half height so the added memory can be compared: a streamed
        // export should show similar KiB for both, while one that buffers the page would roughly
        // double. If the first child fails the second is not started.
        if (!PageExportInChild(kSide, extension, rgb32, &seconds, &extra) ||
            !PageExportInChild(kSide / 2, extension, rgb32, &halfSeconds, &halfExtra)) {
            state.SkipWithError("the export child failed");
            return;
        }
        // Uses the time measured inside the child, because a clock here would also count the fork
        // and the building of the canvas. The half-height time is reported only as a counter.
        state.SetIterationTime(seconds);
    }
    state.counters["extra_KiB"] = static_cast<double>(extra);
    state.counters["extra_KiB_half_height"] = static_cast<double>(halfExtra);
    state.counters["half_height_ms"] = halfSeconds * 1000;
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

} // namespace

// UseManualTime makes the benchmark use the times set in Compare. The fixed iteration count stops
// the library from searching for one, which would repeat these slow 4096 x 4096 codec runs.
BENCHMARK(BM_WritePNG)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPNG)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJPG97)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPG97)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIFF)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTIFF)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBMP)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBMP)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Each capture binds an extension and a pixel format to the same function. One iteration already
// means two child processes, each building its own canvas.
BENCHMARK_CAPTURE(BM_PageExport, png24, ".png", false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageExport, jpg, ".jpg", false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageExport, bmp, ".bmp", false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageExport, tif32, ".tif", true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
