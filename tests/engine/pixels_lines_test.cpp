// Run-length lines, the compressed layer transfer, and calls with bad input.
#include "bindings/imaging_library.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "test_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tav;

// Checks run-length coding of 16-bit pixels, the row and compressed transfers of a layer, and how
// the exported calls answer unusable arguments. The coding tests compare streams worked out by
// hand and keep filler values behind the outputs to reveal overruns. The transfer tests send out a
// known pattern from slot 2, wipe the layer, bring the data back and compare it with a saved copy.
// The bad-input tests run a table of calls before, during and after the life of a canvas. Layers,
// the selected layer and the allocation countdown are global state, so a test that changes them
// affects whatever runs next.
constexpr int32_t kW = test::kCanvasWidth, kH = test::kCanvasHeight;

std::vector<uint16_t> SamePixels(size_t n, uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    std::vector<uint16_t> p(n * 4);
    for (size_t i = 0; i < n; ++i)
        p[4 * i] = r, p[4 * i + 1] = g, p[4 * i + 2] = b, p[4 * i + 3] = a;
    return p;
}

// A heap block holding exactly these bytes, so that reading one byte past them is an ASan report.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes)
{
    auto block = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

// A record is a count byte followed by four channel bytes, and a count stops at 255. So 600 equal
// pixels need 255 + 255 + 90, and the stream is 3 * 5 = 15 bytes long.
TEST(RunLength, SixHundredEqualPixelsMakeRunsOf255_255_90)
{
    // Low bytes differ from pixel to pixel; only the high bytes decide a run.
    auto pixels = SamePixels(600, 0x1200, 0x3400, 0x5600, 0x7800);
    for (size_t i = 0; i < 600; ++i)
        pixels[4 * i] = static_cast<uint16_t>(0x1200 | (i & 0xFF));
    // Room for one five-byte record per pixel, the worst case. The 0xEE filler lets the sixteenth
    // byte show whether the encoder wrote past its stream.
    std::vector<uint8_t> runs(600 * 5, 0xEE);
    ASSERT_EQ(TAV_RLECompressRGBA64ToRGBA32(pixels.data(), runs.data(), 600), 15);
    EXPECT_EQ(std::vector<uint8_t>(runs.begin(), runs.begin() + 16),
              (std::vector<uint8_t>{255, 0x12, 0x34, 0x56, 0x78, 255, 0x12, 0x34, 0x56, 0x78, 90, 0x12, 0x34, 0x56, 0x78,
                                    0xEE}));

    const auto stream = Exact(std::vector<uint8_t>(runs.begin(), runs.begin() + 15));
    // One pixel more than is asked for, so back[2400], the first value after 600 * 4, must keep
    // its filler.
    std::vector<uint16_t> back(600 * 4 + 4, 0xDDDD);
    TAV_RLEUncompressRGBA32ToRGBA64(stream.get(), back.data(), 600);
    // The coded byte returns as the high byte above a zero low byte: a red value of 0x1205 comes
    // back as 0x1200.
    EXPECT_EQ(std::vector<uint16_t>(back.begin(), back.begin() + 2400), SamePixels(600, 0x1200, 0x3400, 0x5600, 0x7800));
    EXPECT_EQ(back[2400], 0xDDDD);
}

TEST(RunLength, RunsBreakOnAnyChannelAndSinglePixels)
{
    auto pixels = SamePixels(4, 0x0100, 0x0200, 0x0300, 0x0400);
    pixels[2 * 4 + 3] = 0x0500; // third pixel: another alpha
    std::vector<uint8_t> runs(20);
    ASSERT_EQ(TAV_RLECompressRGBA64ToRGBA32(pixels.data(), runs.data(), 4), 15);
    // A run joins neighbours only. The fourth pixel has the colour of the first two again but
    // still starts a new record, hence the counts 2, 1, 1.
    EXPECT_EQ(std::vector<uint8_t>(runs.begin(), runs.begin() + 15),
              (std::vector<uint8_t>{2, 1, 2, 3, 4, 1, 1, 2, 3, 5, 1, 1, 2, 3, 4}));
    EXPECT_EQ(TAV_RLECompressRGBA64ToRGBA32(pixels.data(), runs.data(), 1), 5);
    EXPECT_EQ(TAV_RLECompressRGBA64ToRGBA32(pixels.data(), runs.data(), 0), 0);
}

TEST(RunLength, ExpansionCutsTheLastRunAndSkipsEmptyRuns)
{
    // [0 ...] writes nothing; [3, a] then [200, b] cut after 2 of b; the trailing record is never read.
    const auto stream = Exact({0, 9, 9, 9, 9, 3, 1, 2, 3, 4, 200, 5, 6, 7, 8});
    std::vector<uint16_t> out(6 * 4, 0xDDDD);
    TAV_RLEUncompressRGBA32ToRGBA64(stream.get(), out.data(), 5);
    EXPECT_EQ(out[0], 0x0100);
    EXPECT_EQ(out[2 * 4 + 3], 0x0400);
    EXPECT_EQ(out[3 * 4], 0x0500);
    // Pixels 0 to 2 come from the run of 3, pixels 3 and 4 from the run of 200. The other 198
    // pixels of that run are dropped because the limit is 5.
    EXPECT_EQ(out[4 * 4 + 3], 0x0800);
    EXPECT_EQ(out[5 * 4], 0xDDDD);
    // The engine function also returns how many stream bytes it used. For 3 pixels it passes the
    // empty record (5 bytes), takes the run of 3 (5 bytes) and stops before the run of 200, which
    // gives 10.
    EXPECT_EQ(engine::RLEUncompressRGBA32ToRGBA64(stream.get(), reinterpret_cast<uint8_t*>(out.data()), 3), 10u);
}

// Single-channel records are two bytes, a count and the high byte. The 299 equal values split into
// 255 + 44 and the last value stands alone, so 300 values become 3 * 2 = 6 bytes.
TEST(RunLength, G8RunsRoundTrip)
{
    std::vector<uint16_t> values(300, 0xAB12);
    values[299] = 0x0100;
    std::vector<uint8_t> runs(600);
    ASSERT_EQ(TAV_RLECompressG16ToG8(values.data(), runs.data(), 300), 6);
    EXPECT_EQ(std::vector<uint8_t>(runs.begin(), runs.begin() + 6), (std::vector<uint8_t>{255, 0xAB, 44, 0xAB, 1, 1}));
    EXPECT_EQ(TAV_RLECompressG16ToG8(values.data(), runs.data(), 1), 2);
    const auto stream = Exact({255, 0xAB, 44, 0xAB, 1, 1});
    std::vector<uint16_t> back(301, 0xDDDD);
    TAV_RLEUncompressG8ToG16(stream.get(), back.data(), 300);
    EXPECT_EQ(back[0], 0xAB00);
    EXPECT_EQ(back[298], 0xAB00);
    EXPECT_EQ(back[299], 0x0100);
    EXPECT_EQ(back[300], 0xDDDD);
}

// Puts a canvas-sized layer with a known pattern in slot 2 and keeps a copy of it, so a test can
// wipe the layer and compare after the transfer.
class LayerTransfer : public test::CanvasTest {
protected:
    void SetUp() override
    {
        test::CanvasTest::SetUp();
        ASSERT_EQ(TAV_CreateLayer(2, kW, kH), 1);
        // 8-bit values with a non-zero alpha survive the RGBA32 transfer unchanged.
        for (int32_t i = 0; i < kW * kH; ++i) {
            // Each channel is an 8-bit number shifted into the high byte, so the cut to 8 bits
            // loses nothing. Alpha runs through 1, 2, 3, so neighbouring pixels always differ and
            // a wiped pixel can't be mistaken for an original one.
            uint16_t* p = engine::layers[2].pixels + 4 * i;
            p[0] = static_cast<uint16_t>((i % 7) << 8), p[1] = static_cast<uint16_t>((i / kW) << 8);
            p[2] = static_cast<uint16_t>((i % 251) << 8), p[3] = static_cast<uint16_t>((1 + i % 3) << 8);
        }
        original.assign(engine::layers[2].pixels, engine::layers[2].pixels + kW * kH * 4);
    }
    void TearDown() override
    {
        // Switched off before the base teardown, so a countdown left running by a test can't reach
        // the cleanup or the next test.
        allocationsUntilFailure = -1;
        test::CanvasTest::TearDown();
    }
    std::vector<uint16_t> Current() const
    {
        return {engine::layers[2].pixels, engine::layers[2].pixels + kW * kH * 4};
    }
    std::vector<uint16_t> original;
};

TEST_F(LayerTransfer, LinesRoundTripThroughRuns)
{
    // Alpha changes from each pixel to the next, so no runs can form in this pattern and the
    // buffer must allow five bytes for each pixel of the row.
    std::vector<uint8_t> runs(kW * 5);
    const int32_t bytes = TAV_GetRGBA32LayerLineRLE(runs.data(), 2, 10);
    ASSERT_GT(bytes, 0);
    ASSERT_LE(bytes, kW * 5);
    // The offset counts 16-bit values, four per pixel, while the length counts bytes, eight per
    // pixel. Together they wipe exactly row 10, so the comparison below also shows that the other
    // rows were left alone.
    std::memset(engine::layers[2].pixels + 10 * kW * 4, 0, kW * 8);
    TAV_PutRGBA32LayerLineRLE(runs.data(), 2, 10);
    EXPECT_EQ(Current(), original);
    // Row kH is the first one past the end, and slot 5 holds no layer. Both give a length of 0.
    EXPECT_EQ(TAV_GetRGBA32LayerLineRLE(runs.data(), 2, kH), 0);
    EXPECT_EQ(TAV_GetRGBA32LayerLineRLE(runs.data(), 5, 0), 0);
}

TEST_F(LayerTransfer, CompressedRoundTrip)
{
    // The bound is taken from four bytes per pixel, the size of the 8-bit data, not the eight
    // bytes a pixel takes in the layer.
    const int64_t capacity = bindings::ZDeflateBound(kW * kH * 4);
    std::vector<uint8_t> stream(static_cast<size_t>(capacity));
    const int32_t size = TAV_GetRGBA32LayerCompressed(stream.data(), 0, static_cast<int32_t>(capacity), 2, 9);
    ASSERT_GT(size, 0);
    EXPECT_LT(size, kW * kH * 4);
    std::memset(engine::layers[2].pixels, 0, kW * kH * 8);
    TAV_LoadRGBA32LayerCompressed(stream.data(), 0, size, 2);
    EXPECT_EQ(Current(), original);

    // A damaged stream, or one cut short, leaves the layer as it is.
    std::memset(engine::layers[2].pixels, 0, kW * kH * 8);
    const auto cleared = Current();
    // The cut stream is tried first because it needs intact bytes; the next step damages the same
    // buffer in place. The layer is all zero here, so even a partly written result would show up
    // as non-zero alpha.
    TAV_LoadRGBA32LayerCompressed(stream.data(), 0, size / 2, 2);
    EXPECT_EQ(Current(), cleared);
    stream[size / 2] ^= 0x5A;
    TAV_LoadRGBA32LayerCompressed(stream.data(), 0, size, 2);
    EXPECT_EQ(Current(), cleared);

    // Too small an output: 0.
    EXPECT_EQ(TAV_GetRGBA32LayerCompressed(stream.data(), 0, 8, 2, 6), 0);
}

TEST_F(LayerTransfer, AllocationFaultsReportTheirText)
{
    std::vector<uint8_t> stream(1 << 16);
    // With the countdown at 0 the next allocation fails. It isn't set again before the load, which
    // is expected to fail as well.
    allocationsUntilFailure = 0;
    EXPECT_EQ(TAV_GetRGBA32LayerCompressed(stream.data(), 0, 1 << 16, 2, 6), 0);
    // Both texts are compared character by character, so rewording either message in the library
    // breaks this test.
    EXPECT_STREQ(TAV_GetLastError(), "GetRGBA32Layer Excpt");
    TAV_LoadRGBA32LayerCompressed(stream.data(), 0, 1 << 16, 2);
    EXPECT_STREQ(TAV_GetLastError(), "LoadRGBA32LayerCompressed Excpt");
    // Allocation must work again before Current() builds its vector. The comparison then shows
    // that the failed load left the layer untouched.
    allocationsUntilFailure = -1;
    EXPECT_EQ(Current(), original);
}

// Every export with bad arguments: before any canvas, with a canvas but empty or invalid slots, null
// buffers, negative sizes, rectangles off the canvas. Each must give its neutral result and touch
// nothing it does not own (the sanitizer build reports any stray access).
struct BadCall {
    // Shown in the trace when a row fails, since the loop reports the same source line for each of
    // them.
    const char* name;
    std::function<int32_t()> call;
    int32_t want;
};

// Builds the table around one scratch buffer that serves as both source and destination. The
// lambdas copy the pointer, not the bytes, so the storage must outlive the returned rows. Slots -1
// and 64 stand for invalid indexes; slots 3, 5 and 7 are ones this test never fills.
std::vector<BadCall> BadCalls(uint8_t* buf)
{
    // Wraps a call without a result so that it fits the table and yields 0. For these rows the
    // value proves nothing; what counts is that the call returns and leaves the buffer unchanged.
    auto v = [](auto f) { return [f] { f(); return 0; }; };
    return {
        {"RectToRGBA32 null", v([] { TAV_RGBA64RectToRGBA32(nullptr, 0, 0, 4, 4, 4, 0, nullptr); }), 0},
        {"RectToRGBA32 negative x", v([=] { TAV_RGBA64RectToRGBA32(buf, -1, 0, 1, 1, 4, 0, buf); }), 0},
        {"RectToRGBA24 pitch short", v([=] { TAV_RGBA64RectToRGBA24(buf, 2, 0, 4, 1, 5, 0, buf); }), 0},
        {"FromRGBA64Rect negative size", v([=] { TAV_GetRGBA32FromRGBA64Rect(buf, 16, buf, 32, 0, 0, -4, 4); }), 0},
        {"FromRGBA64Rect short pitch", v([=] { TAV_GetRGB24FromRGBA64Rect(buf, 2, buf, 32, 0, 0, 4, 4); }), 0},
        {"FromRGBA64 null source", v([=] { TAV_GetRGBA32FromRGBA64(buf, 16, 4, 4, nullptr, 32); }), 0},
        {"RGB24FromRGBA64 negative pitch", v([=] { TAV_GetRGB24FromRGBA64(buf, -3, buf, -8); }), 0},
        {"packed converters", v([=] {
             TAV_RGBAlphaToRGB(nullptr, 4, 4, buf);
             TAV_RGBToRGBAlpha(buf, -4, 4, buf);
             TAV_RGBToRGBA(buf, 4, -4, nullptr);
             TAV_RGBAToRGB(buf, 0, 100000, buf);
         }), 0},
        {"SetPixelRGB24 outside", v([=] { TAV_SetPixelRGB24(buf, 3, 100000, 0, 1, 1, 1); }), 0},
        {"clears with short pitch or null", v([=] {
             // A pitch of 8 bytes holds a single 64-bit pixel, too little for a canvas row. In the
             // next call the pitch is ample, so the null pointer is the reason to refuse.
             TAV_ClearRGBA64(buf, 8, 1, 1, 1, 1);
             TAV_ClearRGBA32(nullptr, 1 << 20, 1, 1, 1, 1);
             TAV_ClearRGBA32Buf(buf, -1, 5, 1, 1, 1, 1);
         }), 0},
        {"RLE compress null", [=] { return TAV_RLECompressRGBA64ToRGBA32(nullptr, buf, 5); }, 0},
        {"RLE compress negative", [=] { return TAV_RLECompressRGBA64ToRGBA32(buf, buf, -5); }, 0},
        {"G8 compress null", [=] { return TAV_RLECompressG16ToG8(buf, nullptr, 5); }, 0},
        {"RLE expand null", v([=] {
             TAV_RLEUncompressRGBA32ToRGBA64(nullptr, buf, 5);
             TAV_RLEUncompressG8ToG16(buf, nullptr, 5);
             TAV_RLEUncompressG8ToG16(buf, buf, -1);
         }), 0},
        {"GetRGBA64LayerRect bad slot", v([=] { TAV_GetRGBA64LayerRect(buf, 64, 64, 0, 0, 2, 2); }), 0},
        {"GetRGBA64LayerRect off canvas", v([=] { TAV_GetRGBA64LayerRect(buf, 64, 2, 1000, -1000, 2, 2); }), 0},
        {"GetRGBA64LayerRect negative size", v([=] { TAV_GetRGBA64LayerRect(buf, 64, 2, 0, 0, -2, 2); }), 0},
        {"GetRGBA64Layer slot -1", v([=] { TAV_GetRGBA64Layer(buf, 1 << 20, -1); }), 0},
        {"GetRGBA32Layer empty slot", [=] { return TAV_GetRGBA32Layer(buf, 1 << 20, 3); }, 0},
        {"GetRGBA32Layer short pitch", [=] { return TAV_GetRGBA32Layer(buf, 4, 2); }, 0},
        {"GetRGBA32 null", [] { return TAV_GetRGBA32(nullptr, 1 << 20); }, 0},
        {"RGB24 reads", v([=] {
             TAV_GetRGB24Layer(buf, 1 << 20, 64);
             TAV_GetRGB24(nullptr, 1 << 20);
             TAV_GetRGB24FromAlpha(buf, 1);
         }), 0},
        {"LineRLE bad row", [=] { return TAV_GetRGBA32LayerLineRLE(buf, 2, -1); }, 0},
        {"LineRLE slot 64", [=] { return TAV_GetRGBA32LayerLineRLE(buf, 64, 0); }, 0},
        {"PutLineRLE bad", v([=] {
             TAV_PutRGBA32LayerLineRLE(nullptr, 2, 0);
             TAV_PutRGBA32LayerLineRLE(buf, 2, 1000);
             TAV_PutRGBA32LayerLineRLE(buf, -1, 0);
         }), 0},
        {"Compressed read empty slot", [=] { return TAV_GetRGBA32LayerCompressed(buf, 0, 1 << 16, 7, 6); }, 0},
        {"Compressed read null", [] { return TAV_GetRGBA32LayerCompressed(nullptr, 0, 1 << 16, 2, 6); }, 0},
        {"Compressed read negative size", [=] { return TAV_GetRGBA32LayerCompressed(buf, 0, -5, 2, 6); }, 0},
        {"Compressed load bad", v([=] {
             TAV_LoadRGBA32LayerCompressed(nullptr, 0, 100, 2);
             TAV_LoadRGBA32LayerCompressed(buf, 0, -100, 2);
             TAV_LoadRGBA32LayerCompressed(buf, 0, 100, 64);
         }), 0},
        {"SetRGBA64Layer bad", v([=] {
             TAV_SetRGBA64Layer(nullptr, 1 << 20, 2);
             TAV_SetRGBA64Layer(buf, 8, 2);
             TAV_SetRGBA64Layer(buf, 1 << 20, -1);
         }), 0},
        {"LoadRGBA32Layer bad", v([=] {
             // Four 32-bit pixels need exactly 16 bytes, so a pitch of 16 is valid and the null
             // pointer, slot, size or position is what is wrong. The call with pitch 8 is the one
             // that falls short.
             TAV_LoadRGBA32Layer(nullptr, 16, 2, 0, 0, 4, 4, 0);
             TAV_LoadRGBA32Layer(buf, 16, 64, 0, 0, 4, 4, 0);
             TAV_LoadRGBA32Layer(buf, 16, 2, 0, 0, -4, 4, 1);
             TAV_LoadRGBA32Layer(buf, 8, 2, 0, 0, 4, 4, 1);
             TAV_LoadRGBA32Layer(buf, 16, 2, 100000, 5, 4, 4, 1);
             TAV_LoadRGBA32Layer(buf, 16, 2, -100000, 5, 4, 4, 0);
             TAV_LoadRGBA32Into(buf, 16, 5, 0, 0, 4, 4);
             TAV_LoadRGBA32(nullptr, 16, 1);
         }), 0},
        {"RGB24 loads bad", v([=] {
             TAV_LoadRGB24(nullptr, 1 << 20, 1);
             TAV_LoadRGB24(buf, 3, 0);
             TAV_LoadRGB24ToAlpha(buf, -3, 1);
             // The arguments after the pitch are width and height: first a negative height, then a
             // pitch of 3 where four pixels need 12 bytes, then a null source.
             TAV_Load(buf, 3, 4, -1);
             TAV_Load(buf, 3, 4, 4);
             TAV_Load(nullptr, 1 << 20, 4, 4);
         }), 0},
        {"channel reads outside", [] {
             // The literals 64 and 48 are the first column and row past the edge, so they have to
             // follow any change of the test canvas size.
             return TAV_GetRed64(-1, 0) + TAV_GetGreen64(0, 100000) + TAV_GetBlue64(64, 0) + TAV_GetAlpha64(0, 48);
         }, 0},
        {"RGBAAt null", [] { return TAV_GetRGBAAt(3, 3, nullptr); }, 0},
        {"ColorAt null", [] { return TAV_GetColorAt(3, 3, nullptr); }, 0},
        {"ColorAtLayer slot 64", [] { return TAV_GetColorAtLayer(3, 3, 64); }, 0},
        {"RGBAAtLayer slot -1", [] { return TAV_GetRGBAAtLayer(3, 3, -1); }, 0},
    };
}

TEST(PixelBadInput, EveryCallIsNeutralBeforeAndAfterCreateImage)
{
    std::vector<uint8_t> storage(4096, 0x5A);
    // Starting 64 bytes in leaves filler on both sides, so a write just before the offered pointer
    // is noticed too.
    uint8_t* buf = storage.data() + 64;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) {
            TAV_CreateImage(nullptr, kW, kH, 16, 0);
            // Slot 2 gets a real layer so that in this pass the rows naming it are refused for
            // their other arguments, not for an empty slot.
            ASSERT_EQ(TAV_CreateLayer(2, kW, kH), 1);
        }
        if (pass == 2)
            TAV_DeleteImage();
        for (const BadCall& c : BadCalls(buf)) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ": " << c.name);
            EXPECT_EQ(c.call(), c.want);
        }
        // Exports with no buffer to read before a canvas exists.
        if (pass != 1) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ": reads without a canvas");
            if (pass == 0) {
                // The buffer is full of 0x5A, so a pixel read from it could not be 0.
                EXPECT_EQ(TAV_GetRGBAAt(0, 0, buf), 0); // 0 x 0 canvas: nothing to clamp into
            }
            EXPECT_EQ(TAV_GetColorAtSurface(0, 0), 0);
            EXPECT_EQ(TAV_GetRGBAAtUnderLayer(0, 0), 0);
            EXPECT_EQ(TAV_GetColorAtTrace(0, 0), 0);
            EXPECT_EQ(TAV_GetColorAtHistory(0, 0), 0);
            TAV_Clear(1, 2, 3, 4);
            TAV_ClearMasked(1, 2, 3, 4);
            TAV_ClearMaskedAlpha(1, 2, 3, 4);
        }
    }
    // Only bytes 64.. of the host block were offered, and no call above was allowed to write.
    EXPECT_EQ(std::count(storage.begin(), storage.end(), 0x5A), static_cast<long>(storage.size()));
}


TEST(PixelBadInput, LayersOfAnotherSizeStayInsideTheirBuffers)
{
    TAV_CreateImage(nullptr, kW, kH, 16, 0);
    // Rows of this layer are 100 pixels apart, not kW, which is why the indexes below use y * 100
    // + x.
    ASSERT_EQ(TAV_CreateLayer(3, 100, 100), 1); // larger than the canvas
    ASSERT_EQ(TAV_CreateLayer(4, 32, 32), 1);   // smaller: whole-canvas calls skip it
    std::vector<uint8_t> image(100 * 100 * 4, 200);
    TAV_LoadRGBA32Into(image.data(), 100 * 4, 3, 0, 0, 100, 100); // weighted: the planes end at the canvas
    // Column 63 of row 47 is the last pixel inside the canvas. Its neighbour in column 64 exists
    // in the layer but must stay 0. The 8-bit 200 is stored as 200 << 8 = 51200.
    EXPECT_EQ(engine::layers[3].pixels[(47 * 100 + 63) * 4], 200 << 8);
    EXPECT_EQ(engine::layers[3].pixels[(47 * 100 + 64) * 4], 0);
    TAV_LoadRGBA32Layer(image.data(), 100 * 4, 3, 0, 0, 100, 100, 0); // plain: the whole layer
    EXPECT_EQ(engine::layers[3].pixels[(99 * 100 + 99) * 4], 200 << 8);
    // The source is larger than the layer in both directions, so the copy has to be clipped to 32
    // x 32. Pixel (31, 31) is the last one in the buffer.
    TAV_LoadRGBA32Into(image.data(), 100 * 4, 4, 0, 0, 100, 100);
    EXPECT_EQ(engine::layers[4].pixels[(31 * 32 + 31) * 4], 200 << 8);

    // Large enough for a full canvas at eight bytes per pixel, so the zeros below come from the
    // layer's size and not from a lack of room.
    std::vector<uint8_t> out(kW * kH * 8);
    EXPECT_EQ(TAV_GetRGBA32Layer(out.data(), kW * 4, 4), 0);
    EXPECT_EQ(TAV_GetRGBA32LayerLineRLE(out.data(), 4, 0), 0);
    // Position (0, 0) lies inside the small layer and was loaded just above, yet the read gives 0
    // because the layer doesn't match the canvas.
    EXPECT_EQ(TAV_GetColorAtLayer(0, 0, 4), 0);
    // The calls that follow take no slot and work on the layer selected here.
    TAV_SetLayer(4);
    TAV_Clear(1, 2, 3, 4); // the layer's own size
    EXPECT_EQ(engine::layers[4].pixels[(31 * 32 + 31) * 4 + 3], 4 << 8);
    // These four calls have no result to compare. They are run on the small layer to show that
    // canvas-sized loops don't run past its 32 x 32 pixels.
    TAV_ClearMasked(1, 2, 3, 4);
    TAV_ClearMaskedAlpha(1, 2, 3, 4);
    TAV_LoadRGB24(out.data(), kW * 3, 1);
    TAV_Load(out.data(), kW * 3, kW, kH);
    EXPECT_EQ(TAV_GetAlpha64(0, 0), 0);
    // The same masked clear on the layer that is larger than the canvas, where the row lengths
    // differ the other way.
    TAV_SetLayer(3);
    TAV_ClearMaskedAlpha(9, 9, 9, 9);
    TAV_DeleteImage();
}

} // namespace
