/* tavwork: layered 16-bit painting engine. One canvas per process; every call on the host's thread. */
#ifndef TAVWORK_H
#define TAVWORK_H

#include <stdint.h>

#if defined(__GNUC__)
#define TAV_API __attribute__((visibility("default")))
#else
#define TAV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Canvas lifecycle, error text and host services */
TAV_API void TAV_CreateImage(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved);
TAV_API void TAV_NewSize(void* hostWindow, int32_t width, int32_t height, int32_t brushAreaSize, int32_t reserved);
TAV_API void TAV_DeleteImage(void);
TAV_API void TAV_SetLastError(const char* text);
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
TAV_API void* TAV_Alloc(int32_t bytes);
TAV_API void TAV_Free(void* block);
TAV_API void TAV_Memcpy(void* destination, const void* source, int32_t bytes);
TAV_API int32_t BankAdrs(int32_t value);

/* Layers */
TAV_API int32_t TAV_CreateLayer(int32_t slot, int32_t width, int32_t height);
TAV_API void TAV_DeleteLayer(int32_t slot);
TAV_API void TAV_SetLayer(int32_t slot);
TAV_API void TAV_SetLayerOptions(int32_t slot, int32_t visible, int32_t lockAlpha, int32_t opacityPercent, const char* modeName);
TAV_API void TAV_SwapLayers(int32_t first, int32_t second);
TAV_API int32_t TAV_GetLayerCount(void);
TAV_API int32_t TAV_GetLayerNum(void);
TAV_API void TAV_GetLayerData(void* destination, int32_t slot);
TAV_API void TAV_SetLayerData(const void* source, int32_t slot);
TAV_API void TAV_CopyLayerData(int32_t fromSlot, int32_t toSlot);
TAV_API void TAV_FindDataExtentsLayer(int32_t slot, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

/* Pixel loads, reads, fills, conversions and run-length lines */
TAV_API void TAV_RGBA64RectToRGBA32(const void* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourcePitchPixels, int32_t ignored, void* destination);
TAV_API void TAV_RGBA64RectToRGBA24(const void* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourcePitchPixels, int32_t ignored, void* destination);
TAV_API void TAV_GetRGBA32FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_GetRGB24FromRGBA64Rect(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch, int32_t x, int32_t y, int32_t width, int32_t height);
TAV_API void TAV_GetRGBA32FromRGBA64(void* destination, int32_t destinationPitch, int32_t width, int32_t height, const void* source, int32_t sourcePitch);
TAV_API void TAV_GetRGB24FromRGBA64(void* destination, int32_t destinationPitch, const void* source, int32_t sourcePitch);
TAV_API void TAV_RGBAlphaToRGB(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_RGBToRGBAlpha(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_RGBToRGBA(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_RGBAToRGB(void* destination, int32_t width, int32_t height, const void* source);
TAV_API void TAV_SetPixelRGB24(void* buffer, int32_t pitch, int32_t x, int32_t y, int32_t red16, int32_t green16, int32_t blue16);
TAV_API void TAV_ClearRGBA64(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearRGBA32(void* buffer, int32_t pitch, int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API void TAV_ClearRGBA32Buf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);
TAV_API int32_t TAV_RLECompressRGBA64ToRGBA32(const void* source, void* destination, int32_t pixelCount);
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
TAV_API int32_t TAV_GetRGBA32LayerCompressed(void* output, int32_t ignored, int32_t argA, int32_t slot, int32_t argB);
TAV_API void TAV_SetRGBA64Layer(const void* source, int32_t pitch, int32_t slot);
TAV_API void TAV_PutRGBA32LayerLineRLE(const void* source, int32_t slot, int32_t row);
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
TAV_API int32_t TAV_GetRed64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetGreen64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetBlue64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetAlpha64(int32_t x, int32_t y);
TAV_API int32_t TAV_GetRGBAAt(int32_t x, int32_t y, const void* buffer);
TAV_API int32_t TAV_GetColorAt(int32_t x, int32_t y, const void* buffer);
TAV_API int32_t TAV_GetRGBAAtSurface(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtSurface(int32_t x, int32_t y);
TAV_API int32_t TAV_GetRGBAAtUnderLayer(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtUnderLayer(int32_t x, int32_t y);
TAV_API int32_t TAV_GetRGBAAtLayer(int32_t x, int32_t y, int32_t slot);
TAV_API int32_t TAV_GetColorAtLayer(int32_t x, int32_t y, int32_t slot);
TAV_API int32_t TAV_GetRGBAAtTrace(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtTrace(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtHistory(int32_t x, int32_t y);
TAV_API int32_t TAV_GetColorAtMerged(int32_t x, int32_t y);

/* Merges */

/* Display */

/* Tool settings */

/* Brush shapes */

/* Dabs */

/* Paint layer and alpha utilities */

/* Blend buffer */

/* Textures, blobs, pre/post filters */

/* Mask */

/* Undo */
TAV_API int32_t TAV_SetUndoLevels(int32_t levels);
TAV_API void TAV_SetUndoMB(int32_t megabytes);
TAV_API int32_t TAV_GetTotalUndoMemory(void);
TAV_API int32_t TAV_GetCurrentUndoMemory(void);
TAV_API void TAV_PauseUndo(void);
TAV_API void TAV_ResumeUndo(void);
TAV_API void TAV_SaveUndoBackBuffer(int32_t slot);
TAV_API void TAV_SaveUndoBuffer(int32_t saveColour, int32_t saveMask);
TAV_API void TAV_ReduceUndo(int32_t kilobytes);
TAV_API void TAV_ClearUndo(void);
TAV_API void TAV_Undo(void);
TAV_API void TAV_Redo(void);
TAV_API int32_t TAV_CanUndo(void);
TAV_API int32_t TAV_CanRedo(void);
TAV_API int32_t TAV_GetRedoCount(void);
TAV_API int32_t TAV_GetUndoCount(void);

/* Working buffers and flips */

/* Named effects */

/* Drawing and adjustment */

/* Files, thumbnails, web pictures and the imported image */

#ifdef __cplusplus
}
#endif

#endif /* TAVWORK_H */
