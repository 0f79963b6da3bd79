/* tavwork: layered 16-bit painting engine. One canvas per process; every call on the host's thread. */
#ifndef TAVWORK_H
#define TAVWORK_H

#include <stdint.h>

#if defined(__GNUC__)
/* Default visibility keeps a function in the shared library's export table even when the build
   hides symbols with -fvisibility=hidden. A declaration without this mark would still compile and
   link inside the engine, but in such a build a host looking it up by name would not find it. */
#define TAV_API __attribute__((visibility("default")))
#else
#define TAV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Canvas lifecycle, error text and host services */
TAV_API void TAV_CreateImage(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved);
/* With C linkage the exported symbol is the bare name and carries no argument types. If a
   parameter is added or moved, a host built against a different list still binds to the function
   and passes its arguments in the wrong places, so header and host must change together. */
TAV_API void TAV_NewSize(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved);
TAV_API void TAV_DeleteImage(void);
TAV_API void TAV_SetLastError(const char* text);
/* The text comes back as a pointer, with no length and no buffer from the caller. Callers must not
   write through it or hand it to TAV_Free, and a host that needs the text beyond later engine
   calls should copy it first. */
TAV_API const char* TAV_GetLastError(void);
TAV_API int32_t TAV_IsDisplayChanged(void);
TAV_API int32_t TAV_SetWindowRedraw(void* window, int32_t flag);
TAV_API int32_t TAV_RedrawWindow(void* window);
TAV_API void TAV_SetStartDir(const char* path);
TAV_API int32_t TAV_GetWindowBackgroundColor(void);
TAV_API int32_t TAV_GetWindowTextColor(void);
TAV_API int32_t TAV_GetWindowCaptionSize(void);
TAV_API int32_t TAV_GetWindowSmallCaptionSize(void);
TAV_API int32_t TAV_GetWindowFixedFrameSize(void);
/* The memory figures are unsigned 64-bit because int32_t ends at 2,147,483,647, one short of 2 GiB
   in bytes. A machine with 8 GiB has 8,589,934,592 bytes, which needs 34 bits, so a host must not
   narrow the result to int. */
TAV_API uint64_t TAV_GetTotalPhyMemory(void);
TAV_API uint64_t TAV_GetAvailPhyMemory(void);
TAV_API uint64_t TAV_GetTotalPgMemory(void);
TAV_API uint64_t TAV_GetAvailPgMemory(void);
TAV_API uint64_t TAV_GetTotalVirMemory(void);
TAV_API uint64_t TAV_GetAvailVirMemory(void);
TAV_API int32_t TAV_IsCompositionEnabled(void);
TAV_API const char* TAV_GetDirInfo(void);
TAV_API void TAV_SetGrid(int32_t value);
TAV_API void TAV_SetGridSpacing(int32_t value);
TAV_API int32_t TAV_RenameFile(const char* oldPath, const char* newPath);
/* The signed 32-bit count caps a request at 2,147,483,647 bytes. A picture with four 16-bit
   channels takes 8 bytes a pixel, so 16384 x 16384 needs 2,147,483,648 bytes, one more than fits.
   Multiply in 64 bits and test the range before calling, since signed overflow is undefined. */
TAV_API void* TAV_Alloc(int32_t bytes);
/* Give back a TAV_Alloc block here and not through the host's own free: library and host may be
   linked to different C runtimes with separate heaps. The parameter is a plain pointer, so the
   caller's variable keeps the old address afterwards and must not be used again. */
TAV_API void TAV_Free(void* block);
/* The destination comes first, as in memcpy, while TAV_CopyLayerData below takes its source slot
   first. Both calls compile with the arguments reversed if neither pointer is const, so check the
   direction at each call. */
TAV_API void TAV_Memcpy(void* destination, const void* source, int32_t bytes);
/* This is the one export without the TAV_ prefix. Its plain C name shares a single symbol space
   with the host's other C functions, so another global function called BankAdrs would collide with
   it. */
TAV_API int32_t BankAdrs(int32_t value);

/* Layers */
TAV_API int32_t TAV_CreateLayer(int32_t slot, int32_t width, int32_t height);
TAV_API void TAV_DeleteLayer(int32_t slot);
TAV_API void TAV_SetLayer(int32_t slot);
/* Opacity is named as a percentage and the blend mode is passed as text, so the compiler cannot
   catch a misspelt mode name. The call carries visibility, alpha lock, opacity and mode together:
   to change one of them a caller must supply the other three as well. */
TAV_API void TAV_SetLayerOptions(int32_t slot, int32_t visible, int32_t lockAlpha, int32_t opacityPercent, const char* modeName);
TAV_API void TAV_SwapLayers(int32_t first, int32_t second);
TAV_API int32_t TAV_GetLayerCount(void);
TAV_API int32_t TAV_GetLayerNum(void);
/* Neither a size nor a pitch goes with the pointer, so the engine cannot tell how large the
   caller's buffer is. The buffer must already have room for the whole layer, and the same holds
   for what TAV_SetLayerData reads. */
TAV_API void TAV_GetLayerData(void* destination, int32_t slot);
TAV_API void TAV_SetLayerData(const void* source, int32_t slot);
TAV_API void TAV_CopyLayerData(int32_t fromSlot, int32_t toSlot);
/* The four edges are written through pointers and the function returns nothing, so the return
   value cannot tell a layer with content from an empty one. A caller has to judge that from the
   edges themselves. */
TAV_API void TAV_FindDataExtentsLayer(int32_t slot, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

/* Pixel loads, reads, fills, conversions and run-length lines */
TAV_API void TAV_RGBA64RectToRGBA32(const void* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourcePitchPixels, int32_t ignored, void* destination);
/* The source pitch here is named in pixels, whereas the mask calls name theirs in bytes. For rows
   of 100 pixels at 8 bytes each, the pixel pitch is 100 and the byte pitch 800. The ignored
   argument still has to be passed, because it holds the destination pointer in its eighth place. */
TAV_API void TAV_RGBA64RectToRGBA24(const void* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourcePitchPixels, int32_t ignored, void* destination);
/* Unlike the two RectTo conversions above, this form puts the destination first and gives each
   side its own pitch, with the rectangle at the end. Pointers convert to void without a warning,
   so arguments copied from a call to the other form need reordering by hand. */
TAV_API void TAV_GetRGBA32FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_GetRGB24FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_GetRGBA32FromRGBA64(void* destination, int32_t destinationPitch, int32_t width, int32_t height, const void* source, int32_t sourcePitch);
/* Width and height are not passed, unlike in TAV_GetRGBA32FromRGBA64 just above. The extent
   therefore has to come from the engine's own state, and the buffers must suit that extent and not
   a size the caller has in mind. */
TAV_API void TAV_GetRGB24FromRGBA64(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch);
TAV_API void TAV_RGBAlphaToRGB(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_RGBToRGBAlpha(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_RGBToRGBA(void* destination, int32_t width, int32_t height, const void* source);
/* There is no pitch in this group of four conversions, so a caller with padding at the end of its
   rows has no way to say so. Such an image has to be packed before the call. */
TAV_API void TAV_RGBAToRGB(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_SetPixelRGB24(void* buffer, int32_t pitch, int32_t x, int32_t y, int32_t red16, int32_t green16, int32_t blue16);
TAV_API void TAV_ClearRGBA64(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearRGBA32(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearRGBA32Buf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);
/* The destination's capacity is not a parameter, so the caller must allow for data that does not
   shrink: run-length coding adds overhead where neighbouring pixels differ. The packed form also
   holds 8 bits a channel, so 65,536 possible levels fall to 256 and a round trip does not restore
   the exact 16-bit values. */
TAV_API int32_t TAV_RLECompressRGBA64ToRGBA32(const void* source, void* destination, int32_t pixelCount);
/* The count is in pixels to produce, not in bytes of packed input. It must match the count given
   when the line was compressed, because the length of the packed data is not passed and cannot
   serve as a second limit. */
TAV_API void TAV_RLEUncompressRGBA32ToRGBA64(const void* source, void* destination, int32_t pixelCount);
TAV_API int32_t TAV_RLECompressG16ToG8(const void* source, void* destination, int32_t valueCount);
TAV_API void TAV_RLEUncompressG8ToG16(const void* source, void* destination, int32_t valueCount);
TAV_API void TAV_GetRGBA64LayerRect(void* destination, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_GetRGBA64Layer(void* destination, int32_t pitch, int32_t slot);
TAV_API int32_t TAV_GetRGBA32Layer(void* destination, int32_t pitch, int32_t slot);
TAV_API int32_t TAV_GetRGBA32(void* destination, int32_t pitch);
TAV_API void TAV_GetRGB24Layer(void* destination, int32_t pitch, int32_t slot);
TAV_API void TAV_GetRGB24(void* destination, int32_t pitch);
TAV_API void TAV_GetRGB24FromAlpha(void* destination, int32_t pitch);
TAV_API int32_t TAV_GetRGBA32LayerLineRLE(void* destination, int32_t slot, int32_t row);
/* The slot is the fourth argument here and in TAV_LoadRGBA32LayerCompressed, with the ignored
   value and argA before it. This call has one more argument after the slot, so the two lists match
   only as far as the slot. */
TAV_API int32_t TAV_GetRGBA32LayerCompressed(void* output, int32_t ignored, int32_t argA, int32_t slot, int32_t argB);
TAV_API void TAV_SetRGBA64Layer(const void* source, int32_t pitch, int32_t slot);
TAV_API void TAV_PutRGBA32LayerLineRLE(const void* source, int32_t slot, int32_t row);
/* The rectangle and slot are ordered as in TAV_LoadRGBA32Into, but this form ends with a selection
   flag. As all these arguments are int32_t, a misplaced value compiles without complaint and shows
   up only in the picture. */
TAV_API void TAV_LoadRGBA32Layer(const void* source, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t withSelection);
TAV_API void TAV_LoadRGBA32(const void* source, int32_t pitch, int32_t withSelection);
TAV_API void TAV_LoadRGBA32Into(const void* source, int32_t pitch, int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_LoadRGBA32LayerCompressed(const void* input, int32_t ignored, int32_t argA, int32_t slot);
TAV_API void TAV_LoadRGB24(const void* source, int32_t pitch, int32_t withSelection);
TAV_API void TAV_LoadRGB24ToAlpha(const void* source, int32_t pitch, int32_t withSelection);
TAV_API void TAV_Load(const void* source, int32_t pitch, int32_t width, int32_t height);
TAV_API void TAV_Clear(int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);
/* One call reads one channel, so a whole pixel takes four calls. The int32_t result can hold the
   full unsigned 16-bit range up to 65535; storing it in a signed 16-bit variable would turn 65535
   into -1 on ordinary two's complement machines. */
TAV_API int32_t TAV_GetRed64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetGreen64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetBlue64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetAlpha64(int32_t x, int32_t y);
/* Four 8-bit channels fill all 32 bits of the signed result, so a top byte of 128 or more makes it
   negative: 0xFF000000 reads as -16777216. Convert to uint32_t before shifting or comparing, and
   do not treat a negative value as a failure code. */
TAV_API int32_t TAV_GetRGBAAt(int32_t x, int32_t y, const void* buffer);
TAV_API int32_t TAV_GetColorAt(int32_t x, int32_t y, const void* buffer);
TAV_API int32_t TAV_GetRGBAAtSurface(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtSurface(int32_t x, int32_t y);
TAV_API int32_t TAV_GetRGBAAtUnderLayer(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtUnderLayer(int32_t x, int32_t y);
/* The slot comes last here, while TAV_CopyBlendBufferLayer and TAV_MixBlendBufferLayer take it
   first. All are int32_t, so a call with the order of the other family compiles and reads the
   wrong pixel of the wrong layer. */
TAV_API int32_t TAV_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot);
TAV_API int32_t TAV_GetColorAtLayer(int32_t x, int32_t y, int32_t slot);
TAV_API int32_t TAV_GetRGBAAtTrace(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtTrace(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtHistory(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtMerged(int32_t x, int32_t y);

/* Merges */
TAV_API void TAV_MergeLayer(int32_t sourceSlot, int32_t destinationSlot);
/* The destination has no pitch and is only the place to write to, and the rectangle follows it.
   TAV_MergeRect has the same shape without the source slot, so turning one call into the other
   means dropping or adding the first argument. */
TAV_API void TAV_MergeLayerIntoRect(int32_t sourceSlot, void* destination, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_MergeLayerInto(int32_t sourceSlot, void* destination);
TAV_API void TAV_MergeRect(void* destination, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_Merge(void* destination);
/* This list is not interchangeable with TAV_LoadRGBA32Layer: the second argument is ignored
   instead of being a pitch, there is no x or y, and the image pointer is not const, so the call is
   free to write into the caller's pixels. */
TAV_API void TAV_LoadRGBA32Layer_BAD(void* image, int32_t ignored, int32_t slot, int32_t width, int32_t height, int32_t adjust);

/* Display */
TAV_API int32_t TAV_Render(void* destination, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height);
/* The scale is passed in both an integer and a float argument. A binding written in another
   language must declare the second as a 32-bit float, because common calling conventions pass
   float, double and integer values differently. */
TAV_API void TAV_SetScale(int32_t scaleInt, float scale);
TAV_API void TAV_SetViewSize(int32_t viewWidth, int32_t viewHeight);
TAV_API void TAV_SetOffset(int32_t offsetX, int32_t offsetY);
TAV_API void TAV_SetTracingMode(int32_t flag);

/* Tool settings */
TAV_API void TAV_SetRandomSeed(int32_t seed);
TAV_API void TAV_SetColor(int32_t r, int32_t g, int32_t b);
/* The argument types equal those of TAV_SetColor, so the compiler cannot tell which range a caller
   has in mind. Choose between the two by the range of the numbers at hand; swapping the names
   alone changes how the same three numbers are taken. */
TAV_API void TAV_SetColor16(int32_t r, int32_t g, int32_t b);
/* Four colours follow one another as red, green, blue, with banks numbered from 0. Counting
   arguments from 0, a channel sits at 3 x bank + channel: g2 is at 3 x 2 + 1 = 7, the eighth
   argument. */
TAV_API void TAV_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3);
TAV_API void TAV_SetShapeBlur(int32_t blur);
TAV_API void TAV_SetBlendStrength(int32_t strength);
TAV_API void TAV_SetBlendPrimaryColorStrength(int32_t strength);
TAV_API void TAV_SetBlendRemix(int32_t flag);
TAV_API void TAV_SetDensity(int32_t density);
TAV_API void TAV_SetAlpha(int32_t percent);
TAV_API void TAV_SetColorVary(int32_t vary);
TAV_API void TAV_SetAlphaLocked(int32_t flag);
TAV_API void TAV_SetColorLocked(int32_t flag);
TAV_API void TAV_SetBlobLocked(int32_t flag);
TAV_API void TAV_SetAlphaLevel(int32_t level);
TAV_API void TAV_SetImageBrushMode(int32_t flag);
TAV_API void TAV_SetSolidBrushMode(int32_t flag);
TAV_API void TAV_SetRotateBrushMode(int32_t mode, int32_t degrees);
TAV_API void TAV_SetMixMode(int32_t mode, int32_t amount);
TAV_API void TAV_DecDrawingLength(void);
TAV_API void TAV_TempDisableBlend(void);
TAV_API void TAV_SetMaskMakerOn(void);
/* There is no flag, so a call can turn this on but not off, and the header declares no matching
   Off call. The same is true of TAV_SetMaskMakerOn; most other tool switches here take an int32_t
   flag instead. */
TAV_API void TAV_SetEraseModeOn(void);
TAV_API void TAV_SetSize(int32_t size);
TAV_API void TAV_SetScaleSize(int32_t count);
TAV_API void TAV_SetPixColorVary(int32_t vary);
TAV_API void TAV_SetPixLumVary(int32_t vary);
/* Twelve int32_t values stand in a row after the float, so two swapped settings compile unnoticed;
   count positions when editing a call. Colour variation, blend strength, primary colour strength
   and remix also have setters of their own above, so when both routes are used, mind which call
   comes last. */
TAV_API void TAV_SetTool(float shapeIntensity, int32_t gritCellSize, int32_t gritCellThreshold, int32_t gritPixelThreshold, int32_t softness, int32_t colorVary, int32_t gritLength, int32_t blendStrength, int32_t blendPrimaryColorStrength, int32_t blendRemix, int32_t toolByte11, int32_t invertShape, int32_t toolByte13, const char* gritSource, const char* shapeName, int32_t shapeRotation);
TAV_API void TAV_SetColorAlpha(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_SetColorAlphaRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
TAV_API void TAV_SetColorRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);

/* Brush shapes */
TAV_API void TAV_SetBrushShape(const char* name, int32_t param);
TAV_API void TAV_SetBrushShape_ORIGINAL(const char* name, int32_t param);

/* Dabs */
TAV_API void TAV_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
TAV_API void TAV_DrawDabGritMask(int32_t x, int32_t y);

/* Paint layer and alpha utilities */
TAV_API void TAV_CreatePaintLayer(int32_t opacityPercent, const char* modeName);
TAV_API void TAV_ClearPaintLayer(void);
TAV_API void TAV_ClearPaintLayer_old(void);
/* The paint layer has no handle: create, clear, merge and delete all speak of the one layer, and
   the slot here names a normal layer. The intended order is create, draw, merge, then clear for
   reuse or delete. */
TAV_API void TAV_MergePaintLayer(int32_t slot);
TAV_API void TAV_DeletePaintLayer(void);
TAV_API void TAV_SetAlphaLayerOpacity(int32_t percent);
TAV_API void TAV_BlurPaintLayerAlpha(void);
TAV_API void TAV_SetLayerAlpha(int32_t slot, int32_t value);
TAV_API void TAV_NormalizeLayerAlpha(int32_t slot);
TAV_API void TAV_InvertAlpha(int32_t slot);
TAV_API void TAV_InvertAlpha_RGBA32(void* buffer);
TAV_API void TAV_SetAlphaFromRGBAImageColor(void* buffer, int32_t r, int32_t g, int32_t b);

/* Blend buffer */
TAV_API void TAV_DoCopyBlendBuffer(int32_t x, int32_t y, const void* plane, int32_t amount, int32_t keepColour);
/* The Surface, Layer, History, UnderLayer and Trace forms name their source, whereas the Do form
   takes the plane as a pointer. The keepColour flag exists on this call and the Do form but not on
   the other four named copies. */
TAV_API void TAV_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t amount, int32_t keepColour);
TAV_API void TAV_CopyBlendBufferLayer(int32_t slot, int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_DoMixBlendBuffer(int32_t x, int32_t y, const void* plane, int32_t amount);
TAV_API void TAV_MixBlendBufferSurface(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_MixBlendBufferLayer(int32_t slot, int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_MixBlendBufferHistory(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_MixBlendBufferTrace(int32_t x, int32_t y, int32_t amount);
TAV_API void TAV_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t amount);
/* The sixth argument is ignored, and amount is the seventh. Leaving out the ignored value would
   move amount into its place, so pass a filler there. */
TAV_API void TAV_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t ignored, int32_t amount);
TAV_API void TAV_FilterBlendBuffer(int32_t mode, int32_t value);
TAV_API void TAV_ClearBlendBuffer(void);
TAV_API void TAV_FillBlendBuffer(int32_t first, int32_t second, int32_t third, int32_t value);

/* Image brushes */
TAV_API void TAV_LoadImageBrush(const char* fileName);
TAV_API void TAV_LoadImageBrushFromRGBA32(const void* rgba, int32_t width, int32_t height);
TAV_API void TAV_LoadImageBrushArray(const char* fileName);
/* The parameter is a float, not an element index. The call has no file name either, so it depends
   on an array loaded earlier with TAV_LoadImageBrushArray. */
TAV_API void TAV_CopyFromImageBrushArray(float t);
TAV_API void TAV_SaveImageBrush(const char* fileName);
TAV_API void TAV_FillImageBrush(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_ColorImageBrush(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_CopyToImageBrush(void);
TAV_API void TAV_SizeImageBrush(void);
TAV_API void TAV_CopyFromImageBrush(int32_t amount);
TAV_API void TAV_RotateImageBrush(int32_t angle);
/* No angle is passed, so the rotation has to come from state set by an earlier call. Compare
   TAV_RotateImageBrush, which takes the angle as its argument. */
TAV_API void TAV_CopyFromImageBrushRotate(int32_t amount);

/* Textures, blobs, pre/post filters */
TAV_API void TAV_CreateTexture(int32_t slot);
/* Creation names a slot but deletion does not, so a caller cannot use this to pick out one slot. */
TAV_API void TAV_DeleteTexture(void);
TAV_API int32_t TAV_AdjustRGBA32RectByMaskAndTexture(void* image, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA32ByMaskAndTexture(void* image, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA32ForAlphaComp(int32_t flag, void* image);
TAV_API void TAV_AdjustRGBA32PreFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA32PostFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA64PreFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_AdjustRGBA64PostFilter(void* image, int32_t width, int32_t height);
TAV_API void TAV_CreateBlobFromImage(int32_t slot, int32_t mode);

/* Mask */
TAV_API void TAV_EnableMask(int32_t flag);
TAV_API void TAV_DisplayMask(int32_t flag);
TAV_API void TAV_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t fullStrength);
TAV_API void TAV_ClearMask(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_InvertMask(void);
TAV_API void TAV_CreateMaskFromImage(void);
TAV_API void TAV_CreateMaskFromAlpha(void);
TAV_API void TAV_CreateAlphaFromMask(void);
TAV_API void TAV_CreateImageFromMask(void);
/* Despite its name this call takes no file: it fills the caller's buffer, which is why the pointer
   is not const. The pitch is in bytes. For 101 pixels at 3 bytes a row holds 303 bytes, or 304
   when rows are padded to a multiple of four as in a Windows bitmap. */
TAV_API void TAV_SaveMask(void* rgb24, int32_t pitchBytes);
TAV_API void TAV_LoadMask(const void* rgb24, int32_t pitchBytes, int32_t width, int32_t height);
TAV_API void TAV_GetMaskData16(void* destination);
TAV_API void TAV_SetMaskData16(const void* source);
TAV_API int32_t TAV_GetMask64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetMaskLineRLE(void* destination, int32_t row);
TAV_API void TAV_PutMaskLineRLE(const void* runs, int32_t row);
TAV_API void TAV_CreateMaskFromRGBAImageColor(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t k);
TAV_API void TAV_CreateMaskFromRGB24ImageColor(const void* rgb24, int32_t r, int32_t g, int32_t b, int32_t k);
TAV_API void TAV_CreateMaskFromRGBAImageColorRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t, int32_t k);
TAV_API void TAV_CreateMaskFromRGBAImageAlphaRange(const void* rgba32, int32_t a, int32_t t, int32_t k);
TAV_API void TAV_CreateMaskFromRGBAImageLuminanceRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t, int32_t k);
TAV_API void TAV_CreateMaskFromRGBAImageHueRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t, int32_t k);
/* The three tolerances are doubles, while the other colour range calls take a single integer
   tolerance. With this prototype in scope C converts integers to double by itself; a binding made
   without it must pass 64-bit floats. */
TAV_API void TAV_CreateMaskFromRGBAImageHSLRange(const void* rgba32, int32_t r, int32_t g, int32_t b, double hueTol, double satTol, double lumTol, int32_t k);
TAV_API void TAV_CreateMaskFromFloodMask(const void* floodMap, int32_t k);
TAV_API void TAV_CreateMaskFromDiff_RGBA32(const void* a, const void* b, int32_t value);
/* The area is given by two corners, not by a corner and a size. A rectangle at 10, 20 that is 30
   wide and 40 high has its far edge at 40, 60, so passing 30, 40 would describe a smaller area. */
TAV_API void TAV_ApplyMaskToAlphaRect_RGBA32(void* rgba32, int32_t pitchBytes, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
TAV_API void TAV_ApplyMaskToAlpha_RGBA32(void* rgba32);
TAV_API void TAV_ReplaceFromRGBAImageAlphaRange(void* rgba32, int32_t a, int32_t t, int32_t r, int32_t g, int32_t b, int32_t alpha);

/* Undo */
TAV_API int32_t TAV_SetUndoLevels(int32_t levels);
TAV_API void TAV_SetUndoMB(int32_t megabytes);
TAV_API int32_t TAV_GetTotalUndoMemory(void);
TAV_API int32_t TAV_GetCurrentUndoMemory(void);
TAV_API void TAV_PauseUndo(void);
TAV_API void TAV_ResumeUndo(void);
TAV_API void TAV_SaveUndoBackBuffer(int32_t slot);
TAV_API void TAV_SaveUndoBuffer(int32_t saveColour, int32_t saveMask);
/* The unit is kilobytes here but megabytes in TAV_SetUndoMB. A caller thinking of 64 megabytes has
   to pass 64 x 1024 = 65536; passing 64 would mean a thousandth of that. */
TAV_API void TAV_ReduceUndo(int32_t kilobytes);
TAV_API void TAV_ClearUndo(void);
/* Nothing is returned, so the call itself cannot report that there was no step to take. Ask
   TAV_CanUndo or TAV_GetUndoCount first when the host needs to know. */
TAV_API void TAV_Undo(void);
TAV_API void TAV_Redo(void);
TAV_API int32_t TAV_CanUndo(void);
TAV_API int32_t TAV_CanRedo(void);
TAV_API int32_t TAV_GetRedoCount(void);
TAV_API int32_t TAV_GetUndoCount(void);

/* Working buffers and flips */
TAV_API int32_t TAV_IPLInit(int32_t reserved);
TAV_API int32_t TAV_IPLExit(void);
TAV_API void TAV_IPLAllocSrcBuffer32(void);
TAV_API int32_t TAV_IPLUpdateSrcBuffer32(void);
TAV_API void TAV_IPLSetSrcBuffer32(const void* pixels);
TAV_API void TAV_IPLFreeSrcBuffer32(void);
TAV_API void TAV_IPLAllocDstBuffer32(void);
TAV_API void TAV_IPLSetDstBuffer32(const void* pixels);
TAV_API void TAV_IPLFreeDstBuffer32(void);
TAV_API void TAV_IPLAllocSrcBuffer24(void);
TAV_API void TAV_IPLFreeSrcBuffer24(void);
TAV_API void TAV_IPLAllocDstBuffer24(void);
TAV_API void TAV_IPLFreeDstBuffer24(void);
TAV_API void TAV_ApplyMaskToAlpha_IPLSrcRGBA(void);
TAV_API void TAV_IPLFlipHorizontal(void);
TAV_API void TAV_IPLFlipVertical(void);

/* Named effects */
TAV_API int32_t TAV_IPLImageProcess(int32_t reserved, const char* effectName, int32_t seed, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red, int32_t green, int32_t blue, const char* fileName);

/* Drawing and adjustment */
TAV_API int32_t TAV_ProcessBuffer_HSLAdjust(void* buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationDelta, int32_t lightnessDelta);
TAV_API int32_t TAV_ProcessBuffer_HSVAdjust(void* buffer, int32_t width, int32_t height, int32_t hueShift, int32_t saturationDelta, int32_t valueDelta);

/* Files, thumbnails, web pictures and the imported image */
TAV_API void TAV_DeleteNewRGBA(void);
TAV_API int32_t TAV_GetNewRGBAWidth(void);
TAV_API int32_t TAV_GetNewRGBAHeight(void);
TAV_API int32_t TAV_IsNewRGBA32Transparent(void);
TAV_API int32_t TAV_SetInNewRGBA(void);
/* Read the width and height first and allocate from them, since no size is passed. At 640 x 480,
   tightly packed, the 32-bit copy takes 640 x 480 x 4 = 1,228,800 bytes and the 24-bit copy
   921,600. */
TAV_API void TAV_GetNewRGBA32(void* destination);
TAV_API void TAV_GetNewRGBA24(void* destination);
TAV_API void TAV_GetResizedNewRGBA24(void* destination, int32_t newWidth, int32_t newHeight);
TAV_API int32_t TAV_GetDPIFromFile(const char* path);
TAV_API int32_t TAV_ReadFromFile(const char* path);
TAV_API int32_t TAV_ReadFromFileRGB24(void* destination, int32_t width, int32_t height, const char* path);
TAV_API int32_t TAV_ReadFromFileRGBA32(void* destination, int32_t width, int32_t height, const char* path);
/* The extension is a separate argument from the path, so the two can disagree; a caller that lets
   users type a file name has to keep them in step. */
TAV_API int32_t TAV_WriteToFileRGB24(const void* pixels, int32_t width, int32_t height, const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_WriteToFileRGBA32(const void* pixels, int32_t width, int32_t height, const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_MakeThumbnail(const char* sourcePath, const char* destinationPath);
TAV_API int32_t TAV_MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight);
TAV_API int32_t TAV_SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi);

/* Drawing operations */
TAV_API int32_t TAV_ChooseFont(void);
/* The four unused integers hold text in the tenth position and premultiplied in the eleventh.
   Removing them would shift both for hosts already bound to this list. */
TAV_API void TAV_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t unused1, int32_t unused2, int32_t unused3, int32_t unused4, const char* text, int32_t premultiplied);
TAV_API void TAV_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t opacityPercent);
TAV_API void TAV_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t opacityPercent);
/* All twelve colour values must be passed even for a gradient of fewer colours; colourCount, the
   thirteenth argument, carries the number separately. The corner points and the kind name come
   after it. */
TAV_API void TAV_IPLGradient(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3, int32_t r4, int32_t g4, int32_t b4, int32_t colourCount, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* kindName);
TAV_API void TAV_IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t useSelection);
TAV_API void TAV_WarpPointToPoint(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
TAV_API void TAV_IPLDisplacementBummp(const char* scriptName, double amount, int32_t backgroundColor);
TAV_API void TAV_BlurMoreBufferRGB24(void* buffer, int32_t width, int32_t height, int32_t radiusValue, int32_t amountPercent);
TAV_API int32_t TAV_IPLPhotoPop(int32_t strength, double saturationAmount, int32_t extraContrast);

/* Filter scripts */
TAV_API void TAV_LuaFilterRun(const char* path, int32_t slider1, int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6);

/* Fill and selection tools */
TAV_API void TAV_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance, const char* modeName);
TAV_API void TAV_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent);
TAV_API void TAV_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t percent);
TAV_API void TAV_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t percent, const char* modeName);
TAV_API int32_t TAV_ColorRGBA32FromFloodMask(void* image, const void* byteMap, int32_t r, int32_t g, int32_t b, int32_t a);

/* Geometry */
TAV_API void TAV_IPLResize(int32_t newWidth, int32_t newHeight, const char* filterName);
TAV_API void TAV_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t ignored);
TAV_API void TAV_IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor);
TAV_API void TAV_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);
TAV_API void TAV_IPLRotateLeft(void);
TAV_API void TAV_IPLRotateRight(void);

/* Clipboard and screen capture */
TAV_API void TAV_ToClipboard(void);
TAV_API void TAV_ToClipboardRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* This rectangle is x, y, width, height, but TAV_ToClipboardRect takes left, top, right, bottom.
   Four plain integers fit either call, so convert when moving from one to the other: width is
   right minus left if right is exclusive. */
TAV_API void TAV_RGBA32ToClipboardRect(const void* image, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API int32_t TAV_FromClipboard(void);
TAV_API int32_t TAV_FromClipboardInto(int32_t x, int32_t y, int32_t centre);
TAV_API int32_t TAV_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centre, int32_t smooth);
/* The third argument is an integer size, where TAV_FromClipboardIntoEX has a float scale. C would
   silently cut a scale of 0.5 down to 0 if it were passed here. */
TAV_API int32_t TAV_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth);
TAV_API int32_t TAV_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth);
TAV_API int32_t TAV_ScreenCapture(void);
TAV_API int32_t TAV_ScreenCaptureInto(void);

/* Tablet input */
TAV_API int32_t TAV_InitTablet(void* window);
TAV_API int32_t TAV_SetTabletOrigin(void);
TAV_API void TAV_CloseTablet(void);
TAV_API void TAV_ResetTabletPressure(void);
/* The per-packet readers below take an index but no packet data, so they rely on what this call
   has gathered. Call it first, then read pressure, position and status for each index before
   calling it again. */
TAV_API int32_t TAV_ReadTabletPackets(void);
TAV_API int32_t TAV_ReadTabletPressure(int32_t index);
TAV_API int32_t TAV_ReadRawTabletPressure(int32_t index);
TAV_API int32_t TAV_IsPacketInvert(int32_t index);
TAV_API int32_t TAV_PacketStatus(int32_t index);
TAV_API int32_t TAV_ReadTabletX(int32_t index);
TAV_API int32_t TAV_ReadTabletY(int32_t index);

/* AVI recording */
TAV_API int32_t TAV_CreateAVI(const char* path, int32_t frameDuration);
/* Each frame is named by the path of a bitmap file, and no recording handle is passed. The order
   is therefore TAV_CreateAVI, one call here for each frame, then TAV_CloseAVI, with a single
   recording at a time. */
TAV_API int32_t TAV_WriteAVI(const char* bmpPath);
TAV_API int32_t TAV_CloseAVI(void);

/* PDF export and scanner */
TAV_API int32_t TAV_I2PDF_Reset(void);
TAV_API int32_t TAV_I2PDF_AddImage(const char* path);
/* Pages are gathered in the engine, not passed here: reset, add each image by path, then make the
   file. Without a reset, images from an earlier document could still be in the list. */
TAV_API int32_t TAV_I2PDF_MakePDF(const char* path);
TAV_API int32_t TAV_I2PDF_MakePDFSlideshow(const char* path);
TAV_API int32_t TAV_IsTwain(void);
TAV_API int32_t TAV_TwainSelectSource(void);
TAV_API int32_t TAV_TwainAcquire(void);

/* Spline points */
TAV_API int32_t TAV_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t ignored);
/* Run TAV_CalcSpline3 first, then use this count as the limit for the X and Y readers. Valid
   indexes start at 0 in the C manner, and a fresh calculation makes an earlier count stale. */
TAV_API int32_t TAV_GetSplinePointCount(void);
TAV_API int32_t TAV_GetSplinePointX(int32_t index);
TAV_API int32_t TAV_GetSplinePointY(int32_t index);

/* Procedural pattern scripts (docs/pattern-scripts.md): size and picture of a script file; 0 and the reason in the last error when refused */
TAV_API int32_t TAV_ReadPatternScriptSize(const char* fileName, int32_t* width, int32_t* height);
/* Take the size from TAV_ReadPatternScriptSize, allocate width x height x 4 bytes, then pass that
   same size here. A 256 x 128 pattern needs 131,072 bytes. Test each result, because a refused
   script leaves no size to allocate from. */
TAV_API int32_t TAV_RenderPatternScriptRGBA32(const char* fileName, void* rgba, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif /* TAVWORK_H */
