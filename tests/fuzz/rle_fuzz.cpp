// libFuzzer target: run-length expansion of host streams and zlib inflation of host buffers.
// Input: two bytes of pixel count, then the stream. The stream is followed by enough 0xFF bytes to
// finish any count at any record alignment (every record read from them holds 255 pixels), so a read
// past those padded bytes is a fault of the expander.
#include "bindings/imaging_library.h"
#include "engine/pixels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t count = 1 + ((data[0] | data[1] << 8) & 0x0FFF);
    const size_t streamBytes = size - 2;
    const size_t padRuns = static_cast<size_t>(count) / 255 + 2;

    // RGBA32 runs into an exact RGBA64 row, then compress and expand again: the same row must return.
    std::vector<uint8_t> stream(data + 2, data + size);
    stream.insert(stream.end(), padRuns * engine::kRunBytesRGBA32, 0xFF);
    std::vector<uint8_t> row(static_cast<size_t>(count) * 8);
    const size_t read = engine::RLEUncompressRGBA32ToRGBA64(stream.data(), row.data(), count);
    if (read > stream.size())
        __builtin_trap();
    std::vector<uint8_t> runs(static_cast<size_t>(count) * engine::kRunBytesRGBA32);
    const size_t written = engine::RLECompressRGBA64ToRGBA32(row.data(), runs.data(), count);
    runs.resize(written);
    std::vector<uint8_t> again(row.size());
    engine::RLEUncompressRGBA32ToRGBA64(runs.data(), again.data(), count);
    if (again != row)
        __builtin_trap();

    // G8 runs the same way.
    std::vector<uint8_t> g8(data + 2, data + size);
    g8.insert(g8.end(), padRuns * engine::kRunBytesG8, 0xFF);
    std::vector<uint8_t> values(static_cast<size_t>(count) * 2);
    engine::RLEUncompressG8ToG16(g8.data(), values.data(), count);
    std::vector<uint8_t> g8runs(static_cast<size_t>(count) * engine::kRunBytesG8);
    g8runs.resize(engine::RLECompressG16ToG8(values.data(), g8runs.data(), count));
    std::vector<uint8_t> valuesAgain(values.size());
    engine::RLEUncompressG8ToG16(g8runs.data(), valuesAgain.data(), count);
    if (valuesAgain != values)
        __builtin_trap();

    // The stream as a zlib buffer: any expansion must fit the capacity and deflate back to itself.
    std::vector<uint8_t> inflated(static_cast<size_t>(count) * 4);
    const int32_t produced = bindings::IS3ZInflateBuffer(data + 2, static_cast<int32_t>(streamBytes), inflated.data(),
                                                         static_cast<int32_t>(inflated.size()), 0);
    if (produced > 0) {
        std::vector<uint8_t> deflated(static_cast<size_t>(bindings::ZDeflateBound(produced)));
        const int32_t packed = bindings::IS3ZDeflateBuffer(inflated.data(), produced, deflated.data(),
                                                           static_cast<int32_t>(deflated.size()), 1);
        std::vector<uint8_t> back(static_cast<size_t>(produced));
        if (packed <= 0 ||
            bindings::IS3ZInflateBuffer(deflated.data(), packed, back.data(), produced, 0) != produced ||
            std::memcmp(back.data(), inflated.data(), static_cast<size_t>(produced)) != 0)
            __builtin_trap();
    }
    return 0;
}
