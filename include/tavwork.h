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

/* Merges */

/* Display */

/* Tool settings */
TAV_API void TAV_SetRandomSeed(int32_t seed);
TAV_API void TAV_SetColor(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_SetColor16(int32_t r, int32_t g, int32_t b);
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
TAV_API void TAV_SetEraseModeOn(void);
TAV_API void TAV_SetSize(int32_t size);
TAV_API void TAV_SetScaleSize(int32_t count);
TAV_API void TAV_SetPixColorVary(int32_t vary);
TAV_API void TAV_SetPixLumVary(int32_t vary);
TAV_API void TAV_SetTool(float shapeIntensity, int32_t gritCellSize, int32_t gritCellThreshold, int32_t gritPixelThreshold, int32_t softness, int32_t colorVary, int32_t gritLength, int32_t blendStrength, int32_t blendPrimaryColorStrength, int32_t blendRemix, int32_t toolByte11, int32_t invertShape, int32_t toolByte13, const char* gritSource, const char* shapeName, int32_t shapeRotation);
TAV_API void TAV_SetColorAlpha(int32_t r, int32_t g, int32_t b);
TAV_API void TAV_SetColorAlphaRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
TAV_API void TAV_SetColorRGBABuf(void* buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);

/* Brush shapes */
TAV_API void TAV_SetBrushShape(const char* name, int32_t param);
TAV_API void TAV_SetBrushShape_ORIGINAL(const char* name, int32_t param);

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
