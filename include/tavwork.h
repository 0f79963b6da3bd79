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
TAV_API void TAV_DeleteNewRGBA(void);
TAV_API int32_t TAV_GetNewRGBAWidth(void);
TAV_API int32_t TAV_GetNewRGBAHeight(void);
TAV_API int32_t TAV_IsNewRGBA32Transparent(void);
TAV_API int32_t TAV_SetInNewRGBA(void);
TAV_API void TAV_GetNewRGBA32(void* destination);
TAV_API void TAV_GetNewRGBA24(void* destination);
TAV_API void TAV_GetResizedNewRGBA24(void* destination, int32_t newWidth, int32_t newHeight);
TAV_API int32_t TAV_GetDPIFromFile(const char* path);
TAV_API int32_t TAV_ReadFromFile(const char* path);
TAV_API int32_t TAV_ReadFromFileRGB24(void* destination, int32_t width, int32_t height, const char* path);
TAV_API int32_t TAV_ReadFromFileRGBA32(void* destination, int32_t width, int32_t height, const char* path);
TAV_API int32_t TAV_WriteToFileRGB24(const void* pixels, int32_t width, int32_t height, const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_WriteToFileRGBA32(const void* pixels, int32_t width, int32_t height, const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_MakeThumbnail(const char* sourcePath, const char* destinationPath);
TAV_API int32_t TAV_MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight);
TAV_API int32_t TAV_SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi);
TAV_API int32_t TAV_SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi);

#ifdef __cplusplus
}
#endif

#endif /* TAVWORK_H */
