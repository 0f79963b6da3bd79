// JPEG through libjpeg-turbo. Its error manager jumps back instead of calling exit() and never
// prints; only plain values live across each setjmp.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

namespace {

// Decodes a JPEG held in memory to RGBA32, reads its header alone, and writes RGB24 pictures
// either in one call or row by row, with libjpeg doing the coding. Each entry point points
// cinfo.err at a JpegError and arms setjmp before its first library call, so any library error, or
// a direct call of JpegErrorExit, lands in that function's own cleanup. Compressed output collects
// in a JpegDest and goes on to the FileDest through DestWrite. The row writer keeps its state in
// w->state between calls: JPGLineStart creates it, JPGLineWrite feeds it, and JPGLineFinish
// completes the file and frees it.
struct JpegError {
    // Must stay the first member: the callbacks cast the library's jpeg_error_mgr pointer back to
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated; // the data ended before the picture did
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegOutputMessage(j_common_ptr) {}
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    // A negative level is a corrupt-data warning. Only the end-of-data one is recorded; after the
    // others decoding simply carries on.
    if (level < 0 && e->manager.msg_code == JWRN_JPEG_EOF)
        e->truncated = true;
}

// jpeg_std_error fills in the whole default table, so the three overrides have to follow it. The
// jump buffer is not set here; the caller must run setjmp before anything can raise an error.
void QuietErrors(JpegError& error)
{
    jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegOutputMessage;
    error.manager.emit_message = JpegEmitMessage;
    error.truncated = false;
}

// Decision: a progressive file with more than 300 scans is refused; real encoders use a dozen, and
// thousands of tiny scans are only a way to make decoding take minutes.
constexpr int kMaxScans = 300;
// Runs as the decoder's progress monitor, so the count is checked while scans are still being
// read. Scan 300 passes and scan 301 aborts the decode.
void LimitScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            JpegErrorExit(cinfo);
    }
}

// Destination manager writing through an FileDest in 64 KiB pieces.
constexpr size_t kDestBytes = 65536;
struct JpegDest {
    // First member for the same reason as in JpegError: cinfo->dest is cast back to JpegDest.
    jpeg_destination_mgr manager;
    FileDest* dest;
    JOCTET buffer[kDestBytes];
};
void DestInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDest*>(cinfo->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kDestBytes;
}
// The library calls this when the buffer is full and expects all of it to be written, whatever
// free_in_buffer says at that moment. Both fields must then be reset, and TRUE tells it to go on.
boolean DestEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDest*>(cinfo->dest);
    if (!DestWrite(d->dest, d->buffer, kDestBytes))
        JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kDestBytes;
    return TRUE;
}
// Called from jpeg_finish_compress to write the part-filled last piece: with 65000 bytes still
// free, 65536 - 65000 = 536 bytes go out. Destroying the compressor without finishing does not
// write them.
void DestTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDest*>(cinfo->dest);
    if (!DestWrite(d->dest, d->buffer, kDestBytes - d->manager.free_in_buffer))
        JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
}
void AttachDest(j_compress_ptr cinfo, JpegDest* d, FileDest* dest)
{
    d->dest = dest;
    d->manager.init_destination = DestInit;
    d->manager.empty_output_buffer = DestEmpty;
    d->manager.term_destination = DestTerm;
    cinfo->dest = &d->manager;
}

// The JFIF density: unit 1 = dots per inch, 2 = per centimetre, anything else = aspect only.
void SetDensity(j_compress_ptr cinfo, double xRes, double yRes, int32_t unit)
{
    // Without a usable resolution the density set by jpeg_set_defaults stays, so this has to be
    // called after the defaults.
    if (xRes <= 0 || yRes <= 0)
        return;
    cinfo->write_JFIF_header = TRUE;
    cinfo->density_unit = static_cast<UINT8>(unit == 1 || unit == 2 ? unit : 0);
    // The field is 16 bits wide: fractions are dropped and large values capped, so 300.7 becomes
    // 300 and 70000 becomes 65535.
    cinfo->X_density = static_cast<UINT16>(xRes > 65535 ? 65535 : xRes);
    cinfo->Y_density = static_cast<UINT16>(yRes > 65535 ? 65535 : yRes);
}

// IS40 options for the next row writer.
int32_t jpgDCT = 0;
int32_t jpgSmoothing = 0;
// Horizontal and vertical factor for each component in turn. The values persist from one row
// writer to the next until set again, and WriteJPG does not use them.
int32_t jpgSampling[6] = {2, 2, 1, 1, 1, 1};

J_DCT_METHOD DctMethod(int32_t method)
{
    // Decision: "3" (best) is the accurate integer DCT: as exact as the float one here and the same
    // on every machine.
    switch (method) {
    case 1: return JDCT_IFAST;
    case 2: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
    }
}

} // namespace

void SetJPGDCT(int32_t method)
{
    jpgDCT = method;
}
void SetJPGSmoothingFactor(int32_t factor)
{
    jpgSmoothing = factor < 0 ? 0 : factor > 100 ? 100 : factor;
}
void SetJPGDownsampleFactors(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3, int32_t v3)
{
    const int32_t f[6] = {h1, v1, h2, v2, h3, v3};
    for (int i = 0; i < 6; ++i)
        jpgSampling[i] = f[i] < 1 ? 1 : f[i] > 4 ? 4 : f[i];
}

bool JPGDims(const uint8_t* data, size_t size, ImageDims* dims) noexcept
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = &error.manager;
    QuietErrors(error);
    // Volatile because it changes after setjmp and is read after a possible longjmp; an ordinary
    // local could hold an indeterminate value there.
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
        dims->width = static_cast<int32_t>(cinfo.image_width);
        dims->height = static_cast<int32_t>(cinfo.image_height);
        // Counts the components stored in the file: 8 for grey, 24 for YCbCr, 32 for CMYK.
        // DecodeJPGInto delivers 32 bits per pixel for all of them.
        dims->bitsPerPixel = 8 * cinfo.num_components;
        dims->xResolution = cinfo.X_density;
        dims->yResolution = cinfo.Y_density;
        dims->unit = cinfo.density_unit;
        ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// Width and height are set only on success. On failure the pixels go to ReleasePixels together
// with the target, and the result is null.
uint8_t* DecodeJPGInto(const uint8_t* data, size_t size, const DecodeTarget* target, int32_t* width, int32_t* height) noexcept
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    jpeg_progress_mgr progress;
    cinfo.err = &error.manager;
    QuietErrors(error);
    uint8_t* volatile pixels = nullptr;
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        // Caps the library's own working memory at 512 MiB. This and the progress hook must come
        // after jpeg_create_decompress, which clears the struct apart from the error pointer.
        cinfo.mem->max_memory_to_use = 512L << 20;
        progress.progress_monitor = LimitScans;
        cinfo.progress = &progress;
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
        // Checked before jpeg_start_decompress, which allocates working buffers according to the
        // picture size.
        if (!SaneSize(cinfo.image_width, cinfo.image_height))
            JpegErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        // The library turns YCCK into CMYK but does not convert CMYK to RGB, so those files are
        // decoded as four ink channels and converted in the row loop. The choice must be made
        // between reading the header and starting the decoder.
        const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
        pixels = TargetPixels(target, w, h);
        if (!pixels || cinfo.output_components != 4)
            JpegErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        while (cinfo.output_scanline < h) {
            JSAMPROW row = pixels + static_cast<size_t>(cinfo.output_scanline) * w * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
            if (cmyk) {
                // Adobe writes CMYK inverted: R = C' x K' / 255 with the stored (inverted) values.
                const bool inverted = cinfo.saw_Adobe_marker;
                for (JDIMENSION x = 0; x < w; ++x) {
                    uint8_t* p = row + 4 * x;
                    uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
                    // After this step both kinds hold inverted values. A plain c = 55, k = 127
                    // becomes 200 and 128, giving red 200 * 128 / 255 = 100, the same as an Adobe
                    // file that stores 200 and 128.
                    if (!inverted)
                        c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                    p[0] = static_cast<uint8_t>(c * k / 255);
                    p[1] = static_cast<uint8_t>(m * k / 255);
                    p[2] = static_cast<uint8_t>(yy * k / 255);
                    p[3] = 255;
                }
            }
        }
        // Decision: a file that ends early is refused rather than padded with grey.
        if (error.truncated)
            JpegErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        jpeg_finish_decompress(&cinfo);
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
        // Set last, since jpeg_finish_decompress can still jump out.
        ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        ReleasePixels(target, pixels);
        return nullptr;
    }
    return pixels;
}

int32_t WriteJPG(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t quality,
                 int32_t bitsPerPixel, int32_t xResolution, int32_t yResolution, int32_t unit)
{
    // Only packed RGB24 is taken, with rows of exactly width * 3 bytes. 65500 is libjpeg's own
    // limit for either side.
    if (!dest || !pixels || bitsPerPixel != 24 || width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return 0;
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = &error.manager;
    QuietErrors(error);
    // Allocated before setjmp and not changed afterwards, so the pointer is still valid for the
    // free below when an error jumps back.
    auto* jd = static_cast<JpegDest*>(std::malloc(sizeof(JpegDest)));
    if (!jd)
        return 0;
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_compress(&cinfo);
        AttachDest(&cinfo, jd, dest);
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
        SetDensity(&cinfo, xResolution, yResolution, unit);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo.next_scanline) * width * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        ok = true;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(jd);
    return ok ? 1 : 0;
}

// ---- Row writer ----------------------------------------------------------------------------------

namespace {
// Has to stay at one address while rows are written, because cinfo holds pointers to the error and
// dest members beside it.
struct JpegLines {
    jpeg_compress_struct cinfo;
    JpegError error;
    JpegDest dest;
    bool created;
};
} // namespace

bool JPGLineStart(LineWriter* w, int32_t quality, double xRes, double yRes, int32_t unit) noexcept
{
    if (w->width > 65500 || w->height > 65500)
        return false;
    auto* s = static_cast<JpegLines*>(std::calloc(1, sizeof(JpegLines)));
    if (!s)
        return false;
    // Stored before the first library call, so that after a failure JPGLineFinish can still find
    // the block and release it.
    w->state = s;
    s->cinfo.err = &s->error.manager;
    QuietErrors(s->error);
    if (setjmp(s->error.jump) != 0)
        return false;
    jpeg_create_compress(&s->cinfo);
    // Stays false from calloc if creation itself fails, which tells JPGLineFinish not to touch
    // cinfo.
    s->created = true;
    AttachDest(&s->cinfo, &s->dest, w->dest);
    s->cinfo.image_width = static_cast<JDIMENSION>(w->width);
    s->cinfo.image_height = static_cast<JDIMENSION>(w->height);
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    s->cinfo.dct_method = DctMethod(jpgDCT);
    s->cinfo.smoothing_factor = jpgSmoothing;
    // Overrides the factors from jpeg_set_defaults, so it must follow that call. Component 1 reads
    // entries 2 and 3; with the initial values the two colour components are stored at half width
    // and half height.
    for (int c = 0; c < 3; ++c) {
        s->cinfo.comp_info[c].h_samp_factor = jpgSampling[2 * c];
        s->cinfo.comp_info[c].v_samp_factor = jpgSampling[2 * c + 1];
    }
    SetDensity(&s->cinfo, xRes, yRes, unit);
    jpeg_start_compress(&s->cinfo, TRUE);
    return true;
}

bool JPGLineWrite(LineWriter* w, const uint8_t* row) noexcept
{
    auto* s = static_cast<JpegLines*>(w->state);
    // Armed anew on each call, because the jump point set in JPGLineStart became invalid when that
    // function returned.
    if (setjmp(s->error.jump) != 0)
        return false;
    JSAMPROW r = const_cast<JSAMPROW>(row);
    jpeg_write_scanlines(&s->cinfo, &r, 1);
    return true;
}

bool JPGLineFinish(LineWriter* w) noexcept
{
    auto* s = static_cast<JpegLines*>(w->state);
    if (!s)
        return false;
    volatile bool ok = false;
    // The file is completed only when every row arrived; otherwise the compressor is just
    // destroyed and the result is false. setjmp stands last so that it guards only the finish
    // call.
    if (s->created && !w->failed && w->rowsWritten == w->height && setjmp(s->error.jump) == 0) {
        jpeg_finish_compress(&s->cinfo);
        ok = true;
    }
    if (s->created)
        jpeg_destroy_compress(&s->cinfo);
    std::free(s);
    // A second call then finds no state and returns false instead of freeing twice.
    w->state = nullptr;
    return ok;
}

uint8_t* DecodeJPG(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    return DecodeJPGInto(data, size, nullptr, width, height);
}

} // namespace tav::codecs
