// Imaging-library layer: file sources, destinations, type guessing, header queries, whole-image
// reads, single-image writers and row writers. Every call answers failure with 0 / null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::codecs {

struct FileSource; // an open file being read
struct FileDest;   // an open file being written

FileSource* OpenFileSource(const char* fileName);
void CloseSource(FileSource* source);
// Whole image as packed RGBA32 / RGB24; null on failure. Release the block with platform::GlobalFree.
uint8_t* ReadImageToRGBA(FileSource* source, int32_t* width, int32_t* height);
uint8_t* ReadImageToRGB(FileSource* source, int32_t* width, int32_t* height);
// Decodes straight into a caller's RGBA32 buffer of exactly width x height (rows of width x 4 bytes);
// 1 on success. A picture of another size is refused before the buffer is touched; a file that
// turns out damaged part way may leave the buffer partly written (the result is then 0).
int32_t ReadImageToRGBAInto(FileSource* source, uint8_t* destination, int32_t width, int32_t height);

// ---- Sources -------------------------------------------------------------------------------------

// A source over bytes the caller keeps alive (tests and fuzzers); closed with CloseSource.
FileSource* OpenMemorySource(const uint8_t* bytes, size_t size);
// Origin 0 = from the start, 1 = from the current position, 2 = from the end. 1 on success.
int32_t Seek(FileSource* source, int64_t offset, int32_t origin);

// Type codes of GuessFileType.
enum FileType : int32_t {
    kIS3Unknown = 0,
    kIS3BMP = 1,
    kIS3GIF = 2,
    kIS3JPG = 3,
    kIS3PNG = 4,
    kIS3PCX = 5,
    kIS3TIFF = 6,
    kIS3WMF = 7, // metafile
    kIS3EMF = 8, // metafile
    kIS3PSD = 9,
    kIS3TGA = 10,
    kIS3WEBP = 11,
};
// Guesses from the leading bytes (TGA, which has no signature, from a plausible header).
int32_t GuessFileType(FileSource* source);

// Largest picture any reader accepts, in pixels (the test and fuzz builds lower it).
extern int64_t imagePixelLimit;

// Header queries: size, bits per pixel, resolution and its unit code. 1 on success.
struct ImageDims {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    double xResolution = 0;
    double yResolution = 0;
    int32_t unit = 0;
};
// BMP: unit 2 with the header's pixels per metre (0 = none stated).
int32_t GetBMPDims(FileSource* source, ImageDims* dims);
// JPEG: the JFIF density unit (0 none, 1 per inch, 2 per centimetre).
int32_t GetJPGDims(FileSource* source, ImageDims* dims);
// PNG: the pHYs unit (0 unknown, 1 per metre).
int32_t GetPNGDims(FileSource* source, ImageDims* dims);
// TIFF: the ResolutionUnit tag (1 none, 2 inch, 3 centimetre) of the given page.
int32_t GetTIFFDims(FileSource* source, int32_t page, ImageDims* dims);
// PSD: the ResolutionInfo resource (2 per inch, 3 per centimetre; 0 without the resource).
int32_t GetPSDDims(FileSource* source, ImageDims* dims);

// Renders a metafile at (targetWidth, targetHeight) on the background colour (0x00BBGGRR) as RGB24.
uint8_t* ReadMetafile(const char* fileName, int32_t* width, int32_t* height, int32_t targetWidth,
                      int32_t targetHeight, uint32_t background, int32_t option);
uint8_t* ReadMetafileMemory(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height,
                            int32_t targetWidth, int32_t targetHeight, uint32_t background);

// ---- Pixel helpers -------------------------------------------------------------------------------

// RGB24 to a new RGBA32 block with alpha 255 (GlobalFree it); null on failure.
uint8_t* RGBToRGBA(const uint8_t* rgb, int32_t width, int32_t height, int32_t stride);
// RGBA32 into RGB24 and (optionally, may be null) one alpha byte per pixel.
int32_t SplitRGBAToRGBPlusA(const uint8_t* rgba, int32_t width, int32_t height, int32_t stride, uint8_t* rgb,
                            int32_t rgbStride, uint8_t* alpha, int32_t alphaStride);
// 256-colour quantiser (median cut; dither != 0 adds Floyd-Steinberg error diffusion).
// Writes one palette index per pixel and colours x 3 palette bytes (r, g, b).
int32_t QuantizeRGBTo8Bit(const uint8_t* rgb, int32_t width, int32_t height, int32_t stride, uint8_t* indices,
                          int32_t colours, uint8_t* palette, int32_t dither, int32_t option);

// ---- Destinations and single-image writers ------------------------------------------------------

FileDest* OpenFileDest(const char* fileName, int32_t option);
// Closes and returns 1 if every write reached the file.
int32_t CloseDest(FileDest* dest);

// Unit codes of the writers: BMP 0 = pixels per metre; PNG 1 = per metre; JPEG 1 = per inch,
// 2 = per centimetre; TIFF 2 = per inch, 3 = per centimetre; PSD per inch.
// Input pixels are RGB24 for 24 bits and RGBA32 for 32 bits.
int32_t WriteBMP(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t stride, int32_t xResolution, int32_t yResolution, int32_t unit);
int32_t WritePNG(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 int32_t bitDepth, int32_t colourType, int32_t xResolution, int32_t yResolution,
                 int32_t unit);
int32_t WriteJPG(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t quality,
                 int32_t bitsPerPixel, int32_t xResolution, int32_t yResolution, int32_t unit);
int32_t WriteTIFF(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int32_t xResolution, int32_t yResolution, int32_t unit);
int32_t WriteTGA(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel);
int32_t WritePCX(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t dpi);
int32_t WritePSD(FileDest* dest, const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                 int32_t dpi);
// An enhanced metafile holding the picture as one stretched device-independent bitmap.
int32_t WriteRGBToEMF(FileDest* dest, const uint8_t* rgb, int32_t width, int32_t height, int32_t dpi);
// palette: 2^bits entries of r, g, b (shorter palettes are padded to 256 with black); transparentIndex -1 = none.
int32_t Write8BitToGIF(FileDest* dest, const uint8_t* indices, int32_t width, int32_t height,
                       int32_t transparentIndex, int32_t bits, const uint8_t* palette);

// ---- Row writers ---------------------------------------------------------------------------------

struct LineWriter; // one per file being written row by row

// JPEG options for the next InitWriteJPGLines: DCT method (0 accurate integer, 1 fast integer,
// 2 float, 3 best = accurate integer), smoothing 0 .. 100, sampling factors of the three components.
void SetJPGDCT(int32_t method);
void SetJPGSmoothingFactor(int32_t factor);
void SetJPGDownsampleFactors(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3, int32_t v3);

LineWriter* InitWriteBMPLines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel,
                              double xResolution, double yResolution, int32_t unit);
LineWriter* InitWritePNGLines(FileDest* dest, int32_t width, int32_t height, int32_t stride, int32_t bitDepth,
                              int32_t colourType, double xResolution, double yResolution, int32_t unit);
LineWriter* InitWriteJPGLines(FileDest* dest, int32_t width, int32_t height, int32_t quality,
                              int32_t bitsPerPixel, double xResolution, double yResolution, int32_t unit);
LineWriter* InitWriteTGALines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel);
LineWriter* InitWriteTIFFLines(FileDest* dest, int32_t width, int32_t height, int32_t bitsPerPixel,
                               double xResolution, double yResolution, int32_t unit);
// One row per call (BMP rows bottom first, the others top first); 1 on success.
int32_t WriteNextLine(LineWriter* writer, const uint8_t* row);
// Finishes the file; 1 if every row was written.
int32_t DestroyWriteLines(LineWriter* writer);

inline int32_t WriteNextBMPLine(LineWriter* w, const uint8_t* row)
{
    return WriteNextLine(w, row);
}
inline int32_t WriteNextPNGLine(LineWriter* w, const uint8_t* row)
{
    return WriteNextLine(w, row);
}
inline int32_t WriteNextJPGLine(LineWriter* w, const uint8_t* row)
{
    return WriteNextLine(w, row);
}
inline int32_t WriteNextTGALine(LineWriter* w, const uint8_t* row)
{
    return WriteNextLine(w, row);
}
inline int32_t WriteNextTIFFLine(LineWriter* w, const uint8_t* row)
{
    return WriteNextLine(w, row);
}
inline int32_t DestroyWriteBMPLines(LineWriter* w)
{
    return DestroyWriteLines(w);
}
inline int32_t DestroyWritePNGLines(LineWriter* w)
{
    return DestroyWriteLines(w);
}
inline int32_t DestroyWriteJPGLines(LineWriter* w)
{
    return DestroyWriteLines(w);
}
inline int32_t DestroyWriteTGALines(LineWriter* w)
{
    return DestroyWriteLines(w);
}
inline int32_t DestroyWriteTIFFLines(LineWriter* w)
{
    return DestroyWriteLines(w);
}

} // namespace tav::codecs
