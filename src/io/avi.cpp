#include "io/avi.h"

#include "bindings/imaging_library.h"
#include "platform/platform.h"

#include <cstring>

namespace tav::io {

AviRecorder* aviRecorder = nullptr;

namespace {

// File layout (RIFF 'AVI '):
//   RIFF size 'AVI '
//     LIST size 'hdrl'  avih(56)  LIST size 'strl' strh(56) strf(40)
//     LIST size 'movi'  '00db' size bits ...
//     idx1 size { '00db', flags 0x10, offset from 'movi', size } per frame
// The sizes and counts of the headers are patched when the recording closes.
constexpr long kAvihOffset = 32;      // data of 'avih'
constexpr long kStrhOffset = 108;     // data of 'strh'
constexpr long kStrfOffset = 172;     // data of 'strf'
constexpr long kMoviListOffset = 212; // 'LIST' of the movi list
constexpr uint32_t kHeaderBytes = 224; // up to and including the 'movi' tag
constexpr uint32_t kKeyFrame = 0x10;

void Put32(uint8_t* p, uint32_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) noexcept
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutTag(uint8_t* p, const char* tag) noexcept { std::memcpy(p, tag, 4); }

bool WriteAll(std::FILE* file, const void* data, size_t bytes) noexcept
{
    return std::fwrite(data, 1, bytes, file) == bytes;
}

// The whole header block with the current counts.
void BuildHeader(const AviRecorder& r, uint32_t riffSize, uint32_t moviSize, uint8_t (&h)[kHeaderBytes]) noexcept
{
    std::memset(h, 0, sizeof h);
    PutTag(h + 0, "RIFF");
    Put32(h + 4, riffSize);
    PutTag(h + 8, "AVI ");
    PutTag(h + 12, "LIST");
    Put32(h + 16, 4 + 64 + 12 + 64 + 48);
    PutTag(h + 20, "hdrl");
    PutTag(h + 24, "avih");
    Put32(h + 28, 56);
    uint8_t* avih = h + kAvihOffset;
    Put32(avih + 0, static_cast<uint32_t>(r.frameDuration) * 1000u); // microseconds per frame
    Put32(avih + 12, 0x10);                                          // has index
    Put32(avih + 16, static_cast<uint32_t>(r.frameCount));
    Put32(avih + 24, 1); // streams
    Put32(avih + 28, r.imageSize);
    Put32(avih + 32, static_cast<uint32_t>(r.width));
    Put32(avih + 36, static_cast<uint32_t>(r.height));
    PutTag(h + 88, "LIST");
    Put32(h + 92, 4 + 64 + 48);
    PutTag(h + 96, "strl");
    PutTag(h + 100, "strh");
    Put32(h + 104, 56);
    uint8_t* strh = h + kStrhOffset;
    PutTag(strh + 0, "vids");                                    // type; handler 0
    Put32(strh + 20, static_cast<uint32_t>(r.frameDuration));    // scale
    Put32(strh + 24, 1000);                                      // rate
    Put32(strh + 32, static_cast<uint32_t>(r.frameCount));       // length
    Put32(strh + 36, r.imageSize);                               // suggested buffer size
    Put16(strh + 52, static_cast<uint16_t>(r.width));            // frame rectangle right
    Put16(strh + 54, static_cast<uint16_t>(r.height));           // and bottom
    PutTag(h + 164, "strf");
    Put32(h + 168, 40);
    uint8_t* strf = h + kStrfOffset;
    Put32(strf + 0, 40);
    Put32(strf + 4, static_cast<uint32_t>(r.width));
    Put32(strf + 8, static_cast<uint32_t>(r.height));
    Put16(strf + 12, 1);
    Put16(strf + 14, 24);
    Put32(strf + 20, r.imageSize);
    PutTag(h + kMoviListOffset, "LIST");
    Put32(h + kMoviListOffset + 4, moviSize);
    PutTag(h + kMoviListOffset + 8, "movi");
}

// Writes the index, then patches the header with the final counts.
void Finish(AviRecorder& r) noexcept
{
    if (!r.file)
        return;
    const uint32_t moviData = static_cast<uint32_t>(r.frameOffsets.size()) * (8 + r.imageSize);
    const uint32_t indexBytes = static_cast<uint32_t>(r.frameOffsets.size()) * 16;
    uint8_t idx[8];
    PutTag(idx, "idx1");
    Put32(idx + 4, indexBytes);
    bool ok = std::fseek(r.file, static_cast<long>(kHeaderBytes + moviData), SEEK_SET) == 0 && WriteAll(r.file, idx, 8);
    for (uint32_t offset : r.frameOffsets) {
        uint8_t entry[16];
        PutTag(entry, "00db");
        Put32(entry + 4, kKeyFrame);
        Put32(entry + 8, offset);
        Put32(entry + 12, r.imageSize);
        ok = ok && WriteAll(r.file, entry, 16);
    }
    uint8_t header[kHeaderBytes];
    BuildHeader(r, kHeaderBytes - 8 + moviData + 8 + indexBytes, 4 + moviData, header);
    if (ok && std::fseek(r.file, 0, SEEK_SET) == 0)
        WriteAll(r.file, header, sizeof header);
    std::fclose(r.file);
    r.file = nullptr;
}

} // namespace

int32_t CreateAVI(const char* path, int32_t frameDuration)
{
    // Decision: a frame duration below 1 ms is refused before anything changes: the stream's time
    // scale would be 0 (or negative) and the video would have no frame rate.
    if (frameDuration < 1)
        return 0;
    // Decision: a recording still open is finished first, so its file stays a valid video.
    CloseAVI();
    if (!path)
        return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 0;
    auto* recorder = new AviRecorder;
    recorder->file = file;
    recorder->frameDuration = frameDuration;
    uint8_t header[kHeaderBytes];
    BuildHeader(*recorder, 0, 4, header);
    if (!WriteAll(file, header, sizeof header))
        recorder->failed = true;
    aviRecorder = recorder;
    return 1;
}

uint32_t AppendFrame(const DibFrame& frame)
{
    AviRecorder* r = aviRecorder;
    if (!r)
        return kAviErrBadHandle;
    if (frame.width <= 0 || frame.height <= 0 || frame.bits.empty())
        return kAviErrBadParameter;
    if (r->failed)
        return kAviErrGeneric;
    if (!r->rawStream) {
        r->rawStream = true;
        r->width = frame.width;
        r->height = frame.height;
        r->imageSize = static_cast<uint32_t>(frame.bits.size());
    }
    // Decision: the compressor is the uncompressed "DIB " handler, chosen without a dialog.
    r->compressedStream = true;
    // Decision: every frame keeps the first frame's size; a frame of another size fails the recording.
    if (frame.width != r->width || frame.height != r->height || frame.bits.size() != r->imageSize) {
        r->failed = true;
        return kAviErrBadParameter;
    }
    const uint32_t offset = 4 + static_cast<uint32_t>(r->frameOffsets.size()) * (8 + r->imageSize);
    uint8_t chunk[8];
    PutTag(chunk, "00db");
    Put32(chunk + 4, r->imageSize);
    if (std::fseek(r->file, static_cast<long>(kHeaderBytes - 4 + offset), SEEK_SET) != 0 ||
        !WriteAll(r->file, chunk, 8) || !WriteAll(r->file, frame.bits.data(), frame.bits.size())) {
        r->failed = true;
        return kAviErrGeneric;
    }
    r->frameOffsets.push_back(offset);
    ++r->frameCount;
    return 0;
}

DibFrame FrameFromRGB24(const uint8_t* rgb, int32_t width, int32_t height)
{
    DibFrame frame;
    if (!rgb || width <= 0 || height <= 0)
        return frame;
    const size_t pitch = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    frame.width = width;
    frame.height = height;
    frame.bits.assign(pitch * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        uint8_t* dst = frame.bits.data() + static_cast<size_t>(height - 1 - y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            dst[3 * x + 0] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + 0];
        }
    }
    return frame;
}

int32_t WriteAVI(const char* bmpPath)
{
    if (!aviRecorder)
        return 0;
    bindings::IS3Source* source = bmpPath ? bindings::IS3OpenFileSource(bmpPath) : nullptr;
    int32_t width = 0, height = 0;
    uint8_t* rgb = source ? bindings::IS3ReadImageToRGB(source, &width, &height) : nullptr;
    if (source)
        bindings::IS3CloseSource(source);
    if (!rgb)
        return 0;
    AppendFrame(FrameFromRGB24(rgb, width, height));
    platform::GlobalFree(rgb);
    return 1;
}

int32_t CloseAVI() noexcept
{
    if (aviRecorder) {
        Finish(*aviRecorder);
        delete aviRecorder;
        aviRecorder = nullptr;
    }
    return 0;
}

} // namespace tav::io
