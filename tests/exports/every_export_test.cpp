// Every export called with null pointers and one integer value for all numbers: before a canvas
// exists, with a small canvas and a current layer, and after the canvas is gone. Nothing may crash or
// touch memory it does not own (the sanitizer build checks that). Regenerate the call list when the
// public header gains exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tavwork.h"
#include "test_fixture.h"

namespace {

// Passes v to every numeric parameter and null to every pointer, and drops every result; it
// asserts nothing, so a call fails here only by crashing or tripping a sanitizer. The calls share
// global state and run in a fixed order, so each one sees what earlier ones left: TAV_CreateLayer
// and TAV_DeleteLayer run before the pixel calls, and the image filters come after their buffers
// were allocated and freed again. TAV_CreateImage, TAV_DeleteImage and TAV_SetLastError are left
// out, because the tests use them to set the stage around a sweep. Keep them out when the list is
// regenerated.
void CallEveryExport(int32_t v)
{
    (void)TAV_GetLastError();
    (void)TAV_IsDisplayChanged();
    (void)TAV_SetWindowRedraw(nullptr, v);
    (void)TAV_RedrawWindow(nullptr);
    (void)TAV_SetStartDir(nullptr);
    (void)TAV_GetWindowBackgroundColor();
    (void)TAV_GetWindowTextColor();
    (void)TAV_GetWindowCaptionSize();
    (void)TAV_GetWindowSmallCaptionSize();
    (void)TAV_GetWindowFixedFrameSize();
    (void)TAV_GetTotalPhyMemory();
    (void)TAV_GetAvailPhyMemory();
    (void)TAV_GetTotalPgMemory();
    (void)TAV_GetAvailPgMemory();
    (void)TAV_GetTotalVirMemory();
    (void)TAV_GetAvailVirMemory();
    (void)TAV_IsCompositionEnabled();
    (void)TAV_GetDirInfo();
    (void)TAV_SetGrid(v);
    (void)TAV_SetGridSpacing(v);
    (void)TAV_RenameFile(nullptr, nullptr);
    (void)TAV_Free(nullptr);
    (void)TAV_Memcpy(nullptr, nullptr, v);
    (void)BankAdrs(v);
    (void)TAV_CreateLayer(v, v, v);
    (void)TAV_DeleteLayer(v);
    (void)TAV_SetLayer(v);
    (void)TAV_SetLayerOptions(v, v, v, v, nullptr);
    (void)TAV_SwapLayers(v, v);
    (void)TAV_GetLayerCount();
    (void)TAV_GetLayerNum();
    (void)TAV_GetLayerData(nullptr, v);
    (void)TAV_SetLayerData(nullptr, v);
    (void)TAV_CopyLayerData(v, v);
    (void)TAV_FindDataExtentsLayer(v, nullptr, nullptr, nullptr, nullptr);
    (void)TAV_RGBA64RectToRGBA32(nullptr, v, v, v, v, v, v, nullptr);
    (void)TAV_RGBA64RectToRGBA24(nullptr, v, v, v, v, v, v, nullptr);
    (void)TAV_GetRGBA32FromRGBA64Rect(nullptr, v, nullptr, v, v, v, v, v);
    (void)TAV_GetRGB24FromRGBA64Rect(nullptr, v, nullptr, v, v, v, v, v);
    (void)TAV_GetRGBA32FromRGBA64(nullptr, v, v, v, nullptr, v);
    (void)TAV_GetRGB24FromRGBA64(nullptr, v, nullptr, v);
    (void)TAV_RGBAlphaToRGB(nullptr, v, v, nullptr);
    (void)TAV_RGBToRGBAlpha(nullptr, v, v, nullptr);
    (void)TAV_RGBToRGBA(nullptr, v, v, nullptr);
    (void)TAV_RGBAToRGB(nullptr, v, v, nullptr);
    (void)TAV_SetPixelRGB24(nullptr, v, v, v, v, v, v);
    (void)TAV_ClearRGBA64(nullptr, v, v, v, v, v);
    (void)TAV_ClearRGBA32(nullptr, v, v, v, v, v);
    (void)TAV_ClearRGBA32Buf(nullptr, v, v, v, v, v, v);
    (void)TAV_RLECompressRGBA64ToRGBA32(nullptr, nullptr, v);
    (void)TAV_RLEUncompressRGBA32ToRGBA64(nullptr, nullptr, v);
    (void)TAV_RLECompressG16ToG8(nullptr, nullptr, v);
    (void)TAV_RLEUncompressG8ToG16(nullptr, nullptr, v);
    (void)TAV_GetRGBA64LayerRect(nullptr, v, v, v, v, v, v);
    (void)TAV_GetRGBA64Layer(nullptr, v, v);
    (void)TAV_GetRGBA32Layer(nullptr, v, v);
    (void)TAV_GetRGBA32(nullptr, v);
    (void)TAV_GetRGB24Layer(nullptr, v, v);
    (void)TAV_GetRGB24(nullptr, v);
    (void)TAV_GetRGB24FromAlpha(nullptr, v);
    (void)TAV_GetRGBA32LayerLineRLE(nullptr, v, v);
    (void)TAV_GetRGBA32LayerCompressed(nullptr, v, v, v, v);
    (void)TAV_SetRGBA64Layer(nullptr, v, v);
    (void)TAV_PutRGBA32LayerLineRLE(nullptr, v, v);
    (void)TAV_LoadRGBA32Layer(nullptr, v, v, v, v, v, v, v);
    (void)TAV_LoadRGBA32(nullptr, v, v);
    (void)TAV_LoadRGBA32Into(nullptr, v, v, v, v, v, v);
    (void)TAV_LoadRGBA32LayerCompressed(nullptr, v, v, v);
    (void)TAV_LoadRGB24(nullptr, v, v);
    (void)TAV_LoadRGB24ToAlpha(nullptr, v, v);
    (void)TAV_Load(nullptr, v, v, v);
    (void)TAV_Clear(v, v, v, v);
    (void)TAV_ClearMasked(v, v, v, v);
    (void)TAV_ClearMaskedAlpha(v, v, v, v);
    (void)TAV_GetRed64(v, v);
    (void)TAV_GetGreen64(v, v);
    (void)TAV_GetBlue64(v, v);
    (void)TAV_GetAlpha64(v, v);
    (void)TAV_GetRGBAAt(v, v, nullptr);
    (void)TAV_GetColorAt(v, v, nullptr);
    (void)TAV_GetRGBAAtSurface(v, v);
    (void)TAV_GetColorAtSurface(v, v);
    (void)TAV_GetRGBAAtUnderLayer(v, v);
    (void)TAV_GetColorAtUnderLayer(v, v);
    (void)TAV_GetRGBAAtLayer(v, v, v);
    (void)TAV_GetColorAtLayer(v, v, v);
    (void)TAV_GetRGBAAtTrace(v, v);
    (void)TAV_GetColorAtTrace(v, v);
    (void)TAV_GetColorAtHistory(v, v);
    (void)TAV_GetColorAtMerged(v, v);
    (void)TAV_MergeLayer(v, v);
    (void)TAV_MergeLayerIntoRect(v, nullptr, v, v, v, v);
    (void)TAV_MergeLayerInto(v, nullptr);
    (void)TAV_MergeRect(nullptr, v, v, v, v);
    (void)TAV_Merge(nullptr);
    (void)TAV_LoadRGBA32Layer_BAD(nullptr, v, v, v, v, v);
    (void)TAV_Render(nullptr, v, v, v, v, v);
    (void)TAV_SetScale(v, static_cast<float>(v));
    (void)TAV_SetViewSize(v, v);
    (void)TAV_SetOffset(v, v);
    (void)TAV_SetTracingMode(v);
    (void)TAV_SetRandomSeed(v);
    (void)TAV_SetColor(v, v, v);
    (void)TAV_SetColor16(v, v, v);
    (void)TAV_SetColorBanks(v, v, v, v, v, v, v, v, v, v, v, v);
    (void)TAV_SetShapeBlur(v);
    (void)TAV_SetBlendStrength(v);
    (void)TAV_SetBlendPrimaryColorStrength(v);
    (void)TAV_SetBlendRemix(v);
    (void)TAV_SetDensity(v);
    (void)TAV_SetAlpha(v);
    (void)TAV_SetColorVary(v);
    (void)TAV_SetAlphaLocked(v);
    (void)TAV_SetColorLocked(v);
    (void)TAV_SetBlobLocked(v);
    (void)TAV_SetAlphaLevel(v);
    (void)TAV_SetImageBrushMode(v);
    (void)TAV_SetSolidBrushMode(v);
    (void)TAV_SetRotateBrushMode(v, v);
    (void)TAV_SetMixMode(v, v);
    (void)TAV_DecDrawingLength();
    (void)TAV_TempDisableBlend();
    (void)TAV_SetMaskMakerOn();
    (void)TAV_SetEraseModeOn();
    (void)TAV_SetSize(v);
    (void)TAV_SetScaleSize(v);
    (void)TAV_SetPixColorVary(v);
    (void)TAV_SetPixLumVary(v);
    (void)TAV_SetTool(static_cast<float>(v), v, v, v, v, v, v, v, v, v, v, v, v, nullptr, nullptr, v);
    (void)TAV_SetColorAlpha(v, v, v);
    (void)TAV_SetColorAlphaRGBABuf(nullptr, v, v, v, v, v);
    (void)TAV_SetColorRGBABuf(nullptr, v, v, v, v, v);
    (void)TAV_SetBrushShape(nullptr, v);
    (void)TAV_SetBrushShape_ORIGINAL(nullptr, v);
    (void)TAV_DrawDabGrit(v, v, v, v, v);
    (void)TAV_DrawDabGritMask(v, v);
    (void)TAV_CreatePaintLayer(v, nullptr);
    (void)TAV_ClearPaintLayer();
    (void)TAV_ClearPaintLayer_old();
    (void)TAV_MergePaintLayer(v);
    (void)TAV_DeletePaintLayer();
    (void)TAV_SetAlphaLayerOpacity(v);
    (void)TAV_BlurPaintLayerAlpha();
    (void)TAV_SetLayerAlpha(v, v);
    (void)TAV_NormalizeLayerAlpha(v);
    (void)TAV_InvertAlpha(v);
    (void)TAV_InvertAlpha_RGBA32(nullptr);
    (void)TAV_SetAlphaFromRGBAImageColor(nullptr, v, v, v);
    (void)TAV_DoCopyBlendBuffer(v, v, nullptr, v, v);
    (void)TAV_CopyBlendBufferSurface(v, v, v, v);
    (void)TAV_CopyBlendBufferLayer(v, v, v, v);
    (void)TAV_CopyBlendBufferHistory(v, v, v);
    (void)TAV_CopyBlendBufferUnderLayer(v, v, v);
    (void)TAV_CopyBlendBufferTrace(v, v, v);
    (void)TAV_DoMixBlendBuffer(v, v, nullptr, v);
    (void)TAV_MixBlendBufferSurface(v, v, v);
    (void)TAV_MixBlendBufferLayer(v, v, v, v);
    (void)TAV_MixBlendBufferHistory(v, v, v);
    (void)TAV_MixBlendBufferUnderLayer(v, v, v);
    (void)TAV_MixBlendBufferTrace(v, v, v);
    (void)TAV_DoCopyBlendBufferMask(v, v, v);
    (void)TAV_DoColorBlendBuffer(v, v, v, v, v, v, v);
    (void)TAV_FilterBlendBuffer(v, v);
    (void)TAV_ClearBlendBuffer();
    (void)TAV_FillBlendBuffer(v, v, v, v);
    (void)TAV_LoadImageBrush(nullptr);
    (void)TAV_LoadImageBrushFromRGBA32(nullptr, v, v);
    (void)TAV_LoadImageBrushArray(nullptr);
    (void)TAV_CopyFromImageBrushArray(static_cast<float>(v));
    (void)TAV_SaveImageBrush(nullptr);
    (void)TAV_FillImageBrush(v, v, v);
    (void)TAV_ColorImageBrush(v, v, v);
    (void)TAV_CopyToImageBrush();
    (void)TAV_SizeImageBrush();
    (void)TAV_CopyFromImageBrush(v);
    (void)TAV_RotateImageBrush(v);
    (void)TAV_CopyFromImageBrushRotate(v);
    (void)TAV_CreateTexture(v);
    (void)TAV_DeleteTexture();
    (void)TAV_AdjustRGBA32RectByMaskAndTexture(nullptr, v, v, v, v);
    (void)TAV_AdjustRGBA32ByMaskAndTexture(nullptr, v, v);
    (void)TAV_AdjustRGBA32ForAlphaComp(v, nullptr);
    (void)TAV_AdjustRGBA32PreFilter(nullptr, v, v);
    (void)TAV_AdjustRGBA32PostFilter(nullptr, v, v);
    (void)TAV_AdjustRGBA64PreFilter(nullptr, v, v);
    (void)TAV_AdjustRGBA64PostFilter(nullptr, v, v);
    (void)TAV_CreateBlobFromImage(v, v);
    (void)TAV_EnableMask(v);
    (void)TAV_DisplayMask(v);
    (void)TAV_SetMaskOptions(v, v, v, v, v, v, v);
    (void)TAV_ClearMask(v, v, v);
    (void)TAV_InvertMask();
    (void)TAV_CreateMaskFromImage();
    (void)TAV_CreateMaskFromAlpha();
    (void)TAV_CreateAlphaFromMask();
    (void)TAV_CreateImageFromMask();
    (void)TAV_SaveMask(nullptr, v);
    (void)TAV_LoadMask(nullptr, v, v, v);
    (void)TAV_GetMaskData16(nullptr);
    (void)TAV_SetMaskData16(nullptr);
    (void)TAV_GetMask64(v, v);
    (void)TAV_GetMaskLineRLE(nullptr, v);
    (void)TAV_PutMaskLineRLE(nullptr, v);
    (void)TAV_CreateMaskFromRGBAImageColor(nullptr, v, v, v, v);
    (void)TAV_CreateMaskFromRGB24ImageColor(nullptr, v, v, v, v);
    (void)TAV_CreateMaskFromRGBAImageColorRange(nullptr, v, v, v, v, v);
    (void)TAV_CreateMaskFromRGBAImageAlphaRange(nullptr, v, v, v);
    (void)TAV_CreateMaskFromRGBAImageLuminanceRange(nullptr, v, v, v, v, v);
    (void)TAV_CreateMaskFromRGBAImageHueRange(nullptr, v, v, v, v, v);
    (void)TAV_CreateMaskFromRGBAImageHSLRange(nullptr, v, v, v, static_cast<double>(v), static_cast<double>(v), static_cast<double>(v), v);
    (void)TAV_CreateMaskFromFloodMask(nullptr, v);
    (void)TAV_CreateMaskFromDiff_RGBA32(nullptr, nullptr, v);
    (void)TAV_ApplyMaskToAlphaRect_RGBA32(nullptr, v, v, v, v, v);
    (void)TAV_ApplyMaskToAlpha_RGBA32(nullptr);
    (void)TAV_ReplaceFromRGBAImageAlphaRange(nullptr, v, v, v, v, v, v);
    (void)TAV_SetUndoLevels(v);
    (void)TAV_SetUndoMB(v);
    (void)TAV_GetTotalUndoMemory();
    (void)TAV_GetCurrentUndoMemory();
    (void)TAV_PauseUndo();
    (void)TAV_ResumeUndo();
    (void)TAV_SaveUndoBackBuffer(v);
    (void)TAV_SaveUndoBuffer(v, v);
    (void)TAV_ReduceUndo(v);
    (void)TAV_ClearUndo();
    (void)TAV_Undo();
    (void)TAV_Redo();
    (void)TAV_CanUndo();
    (void)TAV_CanRedo();
    (void)TAV_GetRedoCount();
    (void)TAV_GetUndoCount();
    (void)TAV_IPLInit(v);
    (void)TAV_IPLExit();
    (void)TAV_IPLAllocSrcBuffer32();
    (void)TAV_IPLUpdateSrcBuffer32();
    (void)TAV_IPLSetSrcBuffer32(nullptr);
    (void)TAV_IPLFreeSrcBuffer32();
    (void)TAV_IPLAllocDstBuffer32();
    (void)TAV_IPLSetDstBuffer32(nullptr);
    (void)TAV_IPLFreeDstBuffer32();
    (void)TAV_IPLAllocSrcBuffer24();
    (void)TAV_IPLFreeSrcBuffer24();
    (void)TAV_IPLAllocDstBuffer24();
    (void)TAV_IPLFreeDstBuffer24();
    (void)TAV_ApplyMaskToAlpha_IPLSrcRGBA();
    (void)TAV_IPLFlipHorizontal();
    (void)TAV_IPLFlipVertical();
    (void)TAV_IPLImageProcess(v, nullptr, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, nullptr);
    (void)TAV_ProcessBuffer_HSLAdjust(nullptr, v, v, v, v, v);
    (void)TAV_ProcessBuffer_HSVAdjust(nullptr, v, v, v, v, v);
    (void)TAV_DeleteNewRGBA();
    (void)TAV_GetNewRGBAWidth();
    (void)TAV_GetNewRGBAHeight();
    (void)TAV_IsNewRGBA32Transparent();
    (void)TAV_SetInNewRGBA();
    (void)TAV_GetNewRGBA32(nullptr);
    (void)TAV_GetNewRGBA24(nullptr);
    (void)TAV_GetResizedNewRGBA24(nullptr, v, v);
    (void)TAV_GetDPIFromFile(nullptr);
    (void)TAV_ReadFromFile(nullptr);
    (void)TAV_ReadFromFileRGB24(nullptr, v, v, nullptr);
    (void)TAV_ReadFromFileRGBA32(nullptr, v, v, nullptr);
    (void)TAV_WriteToFileRGB24(nullptr, v, v, nullptr, nullptr, v);
    (void)TAV_WriteToFileRGBA32(nullptr, v, v, nullptr, nullptr, v);
    (void)TAV_MakeThumbnail(nullptr, nullptr);
    (void)TAV_MakeWebPic(nullptr, nullptr, v, v);
    (void)TAV_SavePageToFileRGB24(nullptr, nullptr, v);
    (void)TAV_SavePageToFileRGB32(nullptr, nullptr, v);
    (void)TAV_ChooseFont();
    (void)TAV_IPLText(v, v, v, v, v, v, v, v, v, nullptr, v);
    (void)TAV_IPLRectangle(v, v, v, v, v, v, v, v);
    (void)TAV_IPLEllipse(v, v, v, v, v, v, v, v);
    (void)TAV_IPLGradient(v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, nullptr);
    (void)TAV_IPLPan(v, v, v, v, v, v, v, v);
    (void)TAV_WarpPointToPoint(v, v, v, v);
    (void)TAV_IPLDisplacementBummp(nullptr, static_cast<double>(v), v);
    (void)TAV_BlurMoreBufferRGB24(nullptr, v, v, v, v);
    (void)TAV_IPLPhotoPop(v, static_cast<double>(v), v);
    (void)TAV_LuaFilterRun(nullptr, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
    (void)TAV_IPLFloodFill(v, v, v, v, v, v, nullptr);
    (void)TAV_IPLMaskEllipse(v, v, v, v, v);
    (void)TAV_IPLMaskRectangle(v, v, v, v, v);
    (void)TAV_IPLMaskWand(v, v, v, v, nullptr);
    (void)TAV_ColorRGBA32FromFloodMask(nullptr, nullptr, v, v, v, v);
    (void)TAV_IPLResize(v, v, nullptr);
    (void)TAV_IPLSeamCarvingRGBA(v, v, v);
    (void)TAV_IPLResizePage(v, v, nullptr);
    (void)TAV_IPLCrop(v, v, v, v);
    (void)TAV_IPLRotateLeft();
    (void)TAV_IPLRotateRight();
    (void)TAV_ToClipboard();
    (void)TAV_ToClipboardRect(v, v, v, v);
    (void)TAV_RGBA32ToClipboardRect(nullptr, v, v, v, v);
    (void)TAV_FromClipboard();
    (void)TAV_FromClipboardInto(v, v, v);
    (void)TAV_FromClipboardIntoEX(v, v, static_cast<float>(v), v, v, v);
    (void)TAV_FromClipboardIntoEX2(v, v, v, v, v, v);
    (void)TAV_FromClipboardIntoEX2_1602(v, v, v, v, v, v);
    (void)TAV_ScreenCapture();
    (void)TAV_ScreenCaptureInto();
    (void)TAV_InitTablet(nullptr);
    (void)TAV_SetTabletOrigin();
    (void)TAV_CloseTablet();
    (void)TAV_ResetTabletPressure();
    (void)TAV_ReadTabletPackets();
    (void)TAV_ReadTabletPressure(v);
    (void)TAV_ReadRawTabletPressure(v);
    (void)TAV_IsPacketInvert(v);
    (void)TAV_PacketStatus(v);
    (void)TAV_ReadTabletX(v);
    (void)TAV_ReadTabletY(v);
    (void)TAV_CreateAVI(nullptr, v);
    (void)TAV_WriteAVI(nullptr);
    (void)TAV_CloseAVI();
    (void)TAV_I2PDF_Reset();
    (void)TAV_I2PDF_AddImage(nullptr);
    (void)TAV_I2PDF_MakePDF(nullptr);
    (void)TAV_I2PDF_MakePDFSlideshow(nullptr);
    (void)TAV_IsTwain();
    (void)TAV_TwainSelectSource();
    (void)TAV_TwainAcquire();
    (void)TAV_CalcSpline3(v, v, v, v, v, v, v);
    (void)TAV_GetSplinePointCount();
    (void)TAV_GetSplinePointX(v);
    (void)TAV_GetSplinePointY(v);
    (void)TAV_ReadPatternScriptSize(nullptr, nullptr, nullptr);
    (void)TAV_RenderPatternScriptRGBA32(nullptr, nullptr, v, v);
}

// Runs each test below once per integer of the instantiation at the end, with the value read
// through GetParam(). The environment is prepared again before every run, so a single value can be
// filtered out and run alone. There is no canvas fixture behind it: a test that wants a canvas
// makes and deletes it itself.
class EveryExport : public ::testing::TestWithParam<int32_t> {
protected:
    // No desktop and none of the machine's scanners or pens: the sweep runs the neutral paths.
    void SetUp() override
    {
        // X programs find their server through DISPLAY. Without it the window, clipboard, font and
        // screen capture calls cannot reach the desktop of whoever runs the tests, so the sweep
        // neither opens dialogs nor waits for a user.
        unsetenv("DISPLAY");
        // SANE is the scanner library, so this has to be in place before the sweep gets to
        // TAV_TwainSelectSource and TAV_TwainAcquire near its end. Otherwise the result would
        // depend on the devices attached to the machine.
        tav::test::UseSaneConfig("");
        // The last argument 1 replaces a value already set in the environment, so a developer's
        // own tablet setting cannot leak into the run. The path is one that should not exist,
        // which leaves TAV_InitTablet and the packet calls after it without a device to read.
        setenv("TAVWORK_TABLET", "/nonexistent", 1);
    }
};

// Without a canvas every export answers with its neutral result: no layer appears and no fault is
// caught (the font chooser may still report that it has no desktop).
void ExpectNoCanvasAppeared()
{
    // The sweep itself asks for layers, including plausible ones such as slot 1 at 1 x 1 and slot
    // 7 at 7 x 7. A count of 0 afterwards shows that these were refused for lack of a canvas, and
    // that no later load, paste or resize call brought one into being.
    EXPECT_EQ(TAV_GetLayerCount(), 0);
    // Searches the error text only for the marker of a caught fault; any other message passes,
    // since refusing a call with an error is a valid answer. Building the std::string needs a
    // non-null pointer from TAV_GetLastError. The text is streamed as well, so a failure shows
    // which error it was.
    EXPECT_EQ(std::string(TAV_GetLastError()).find("Excpt"), std::string::npos) << TAV_GetLastError();
}

// Covers the state before any canvas has been made by the test: every call has to cope with
// missing layers, planes and buffers by itself.
TEST_P(EveryExport, WithoutCanvas)
{
    CallEveryExport(GetParam());
    ExpectNoCanvasAppeared();
}

// Makes two sweeps in one test. The first has a canvas, two layers and a current layer, so calls
// get past their no-canvas checks and have to deal with v itself. The second runs after the canvas
// is deleted and looks for calls that still use memory which went away with it, a state that a
// process without any canvas history cannot show.
TEST_P(EveryExport, WithSmallCanvas)
{
    // The size is chosen so that the values split: 0, 1 and 7 are valid coordinates in both
    // directions of 16 x 12, while -1, 100000 and INT32_MIN lie outside. A much smaller canvas
    // would push 7 out of range and lose the in-range case.
    TAV_CreateImage(nullptr, 16, 12, 8, 0);
    // Gives undo some room for the first part of the sweep. Further down, the sweep's own
    // TAV_SetUndoLevels(v) replaces the 4, so the undo calls after that point work with whatever v
    // asks for.
    TAV_SetUndoLevels(4);
    // None of the swept values is 2, so TAV_DeleteLayer(v) can name slot 1 but never slot 2. Even
    // the run with v = 1 therefore has a layer left that the sweep did not ask to delete by
    // number. Adding 2 to the values would end that.
    for (int32_t slot : {1, 2})
        TAV_CreateLayer(slot, 16, 12);
    // Has to follow the creation of slot 2. Many exports take no slot and work on the current
    // layer, so without this line the first sweep would exercise them with nothing to draw on.
    TAV_SetLayer(2);
    // No check follows this sweep, because the number of layers and the last error legitimately
    // depend on v. Getting through it without a crash or a sanitizer report is the whole test.
    CallEveryExport(GetParam());
    // Removes the canvas but not everything else the first sweep set, such as brush, colour and
    // tool options. The second sweep therefore starts from used state, not from that of a fresh
    // process.
    TAV_DeleteImage();
    // Resets the error text, so that a message left by the sweep with a canvas is not taken by the
    // final check for one raised after the canvas was gone.
    TAV_SetLastError("");
    // The same value again, so that a slot, size or position accepted a moment ago is now offered
    // with no canvas behind it.
    CallEveryExport(GetParam());
    ExpectNoCanvasAppeared();
}

// Each value stresses something different: 0 gives empty sizes, 1 the smallest real ones, -1 sits
// just below the range, and 7 is an ordinary value inside the small canvas. 100000 squared is
// 10000000000, too large for 32 bits, so an area has to be computed wider or refused early.
// INT32_MIN has no positive counterpart in 32 bits, so negating it or subtracting from it
// overflows. By default gtest names the runs by index and not by value: the one ending in /5 is
// INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Values, EveryExport, ::testing::Values(0, 1, -1, 7, 100000, INT32_MIN));

} // namespace
