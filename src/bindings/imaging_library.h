// The imaging library's call shapes, as the engine's callers use them, each naming the function of
// src/codecs/ or src/imageops/ that does the work.
#pragma once

#include <utility>

#include "codecs/deflate.h"
#include "codecs/dib.h"
#include "codecs/image_files.h"
#include "imageops/blur.h"
#include "imageops/box_blur.h"
#include "imageops/convert.h"
#include "imageops/draw.h"
#include "imageops/effects.h"
#include "imageops/flood_fill.h"
#include "imageops/gradient.h"
#include "imageops/lookup_planes.h"
#include "imageops/mirror.h"
#include "imageops/opencv_resize.h"
#include "imageops/resample.h"
#include "imageops/spline.h"
#include "imageops/text.h"
#include "imageops/warp.h"
#include "imageops/window_effects.h"

namespace tav::bindings {

using namespace tav::codecs;
using namespace tav::imageops;

// Each binding of this form is a reference to a function, so a call runs the target directly with
// its exact parameter types. A reference does not carry default arguments, so callers must write
// out all of them. It also needs a name with one meaning: auto cannot deduce a type from an
// overloaded function, and adding an overload to a target would stop its line from compiling.
inline constexpr auto& IS3AdjustBrightnessContrast = imageops::AdjustBrightnessContrast;
inline constexpr auto& IS3AdjustGamma = imageops::AdjustGamma;
// Three blur names lead to three different functions: this one to BlurImage, ISE3BlurImage to
// BoxBlurImage and ISE40_BlurImage to BoxBlurMix. A changed prefix therefore changes the work
// done, not just the spelling.
inline constexpr auto& IS3BlurImage = imageops::BlurImage;
inline constexpr auto& IS3BrightnessHistogramStretchImageInHSL = imageops::BrightnessHistogramStretchImageInHSL;
// IS40_CloseDest below is bound to this same function, and the two OpenFileDest names also share
// one target. A destination opened under either prefix can thus be closed under the other.
inline constexpr auto& IS3CloseDest = codecs::CloseDest;
inline constexpr auto& IS3CloseSource = codecs::CloseSource;
inline constexpr auto& IS3ColorReplaceImage = imageops::ColorReplaceImage;
// A forwarding template takes the place of a reference here, since it can also reach an overloaded
// or templated target and lets default arguments apply. The decltype return keeps the target's
// exact return type, references included, and makes a call with unsuitable arguments fail at
// overload resolution instead of inside the body.
template <class... Args>
inline auto IS3CombineImageChannels(Args&&... args) -> decltype(imageops::CombineImageChannels(std::forward<Args>(args)...))
{
    // Forwarding keeps each argument an lvalue or rvalue as the caller wrote it. A literal 0 is
    // deduced as int, though, and no longer converts to a pointer, so pass nullptr for a null
    // pointer; a braced list cannot be deduced at all.
    return imageops::CombineImageChannels(std::forward<Args>(args)...);
}
inline constexpr auto& IS3CropImage = imageops::CropImage;
inline constexpr auto& IS3DIBBytes = codecs::DIBBytes;
inline constexpr auto& IS3DIBHeight = codecs::DIBHeight;
inline constexpr auto& IS3DIBToRGBA = codecs::DIBToRGBA;
inline constexpr auto& IS3DIBWidth = codecs::DIBWidth;
inline constexpr auto& IS3DecimateImage = imageops::DecimateImage;
inline constexpr auto& IS3Deinterlace = imageops::Deinterlace;
inline constexpr auto& IS3DespeckleImage = imageops::DespeckleImage;
using IS3Dest = codecs::FileDest;
using IS3Dims = codecs::ImageDims;
inline constexpr auto& IS3DrawEllipseOnImage = imageops::DrawEllipseOnImage;
inline constexpr auto& IS3EmbossRGB = imageops::EmbossRGB;
using IS3FileType = codecs::FileType;
inline constexpr auto& IS3FillSolidRect = imageops::FillSolidRect;
inline constexpr auto& IS3FillTransparentRectOnImage = imageops::FillTransparentRectOnImage;
inline constexpr auto& IS3FloodFillImage = imageops::FloodFillImage;
// The size readers are separate for each format, so a caller has to know the format before
// choosing one, and IS3GuessFileType is the binding that supplies it.
inline constexpr auto& IS3GetBMPDims = codecs::GetBMPDims;
inline constexpr auto& IS3GetColorMatchMaskFromImage = imageops::GetColorMatchMaskFromImage;
inline constexpr auto& IS3GetJPGDims = codecs::GetJPGDims;
inline constexpr auto& IS3GetPNGDims = codecs::GetPNGDims;
inline constexpr auto& IS3GetPSDDims = codecs::GetPSDDims;
inline constexpr auto& IS3GetRotatedPixelSize = codecs::GetRotatedPixelSize;
inline constexpr auto& IS3GetTIFFDims = codecs::GetTIFFDims;
inline constexpr auto& IS3GuessFileType = codecs::GuessFileType;
inline constexpr auto& IS3HorizontalFlipImage = imageops::HorizontalFlipImage;
inline constexpr auto& IS3ImageToGrayScale8Bit = imageops::ImageToGrayScale8Bit;
inline constexpr auto& IS3ModifyImageSaturation = imageops::ModifyImageSaturation;
inline constexpr auto& IS3OpenFileDest = codecs::OpenFileDest;
inline constexpr auto& IS3OpenFileSource = codecs::OpenFileSource;
inline constexpr auto& IS3OpenMemorySource = codecs::OpenMemorySource;
// The IS3 and IS40 overlays are not the same function: IS40_OverlayImage is bound to
// OverlayImageWithOpacity. By contrast, the two RotateImage names do share one target.
inline constexpr auto& IS3OverlayImage = imageops::OverlayImage;
using IS3Point = imageops::Point;
inline constexpr auto& IS3PolygonWarpImage = imageops::PolygonWarpImage;
// GIF stores palette indexes of at most 8 bits, so a 24-bit picture has to be reduced to 256
// colours or fewer before IS3Write8BitToGIF can take it. This is the reducing step.
inline constexpr auto& IS3QuantizeRGBTo8Bit = codecs::QuantizeRGBTo8Bit;
inline constexpr auto& IS3QuickRotateImage = imageops::QuickRotateImage;
inline constexpr auto& IS3RGBAToBGRA = imageops::RGBAToBGRA;
inline constexpr auto& IS3RGBAToDIB = codecs::RGBAToDIB;
inline constexpr auto& IS3RGBToRGBA = codecs::RGBToRGBA;
inline constexpr auto& IS3ReadImageToRGB = codecs::ReadImageToRGB;
inline constexpr auto& IS3ReadImageToRGBA = codecs::ReadImageToRGBA;
inline constexpr auto& IS3ReadImageToRGBAInto = codecs::ReadImageToRGBAInto;
inline constexpr auto& IS3ReadMetafile = codecs::ReadMetafile;
inline constexpr auto& IS3ReadMetafileMemory = codecs::ReadMetafileMemory;
using IS3Rect = imageops::TextRect;
inline constexpr auto& IS3ResizeFilterImage = imageops::ResizeFilterImage;
inline constexpr auto& IS3ResizeImage = imageops::ResizeImage;
inline constexpr auto& IS3ResizeImageBicubic = imageops::ResizeImageBicubic;
inline constexpr auto& IS3RotateImage = codecs::RotateImage;
inline constexpr auto& IS3Seek = codecs::Seek;
// The two SharpenImage names differ in method: this one reaches SharpenFourNeighbours and
// ISE3SharpenImage reaches SharpenAgainstBoxMean. Swapping the prefix would change the picture.
inline constexpr auto& IS3SharpenImage = imageops::SharpenFourNeighbours;
inline constexpr auto& IS3SimpleResampleImage = imageops::SimpleResampleImage;
using IS3Source = codecs::FileSource;
inline constexpr auto& IS3SplitImage = imageops::SplitImage;
inline constexpr auto& IS3SplitRGBAToRGBPlusA = codecs::SplitRGBAToRGBPlusA;
inline constexpr auto& IS3UnsharpMaskImage = imageops::UnsharpMaskImage;
inline constexpr auto& IS3VerticalFlipImage = imageops::VerticalFlipImage;
inline constexpr auto& IS3Write8BitToGIF = codecs::Write8BitToGIF;
inline constexpr auto& IS3WriteBMP = codecs::WriteBMP;
inline constexpr auto& IS3WriteJPG = codecs::WriteJPG;
inline constexpr auto& IS3WritePCX = codecs::WritePCX;
inline constexpr auto& IS3WritePNG = codecs::WritePNG;
inline constexpr auto& IS3WritePSD = codecs::WritePSD;
inline constexpr auto& IS3WriteRGBToEMF = codecs::WriteRGBToEMF;
inline constexpr auto& IS3WriteTGA = codecs::WriteTGA;
inline constexpr auto& IS3WriteTIFF = codecs::WriteTIFF;
inline constexpr auto& IS3ZDeflateBuffer = codecs::ZDeflateBuffer;
inline constexpr auto& IS3ZInflateBuffer = codecs::ZInflateBuffer;
using IS40LineWriter = codecs::LineWriter;
inline constexpr auto& IS40_ApplyLUTsToImage = imageops::ApplyLUTsToImage;
inline constexpr auto& IS40_BrightnessHistogramEqualizeImage = imageops::BrightnessHistogramEqualizeImage;
inline constexpr auto& IS40_BrightnessHistogramStretchImage = imageops::BrightnessHistogramStretchImage;
// This repeats the target of IS3CloseDest, so both names have the same function address. Closing
// once under each name would close the same destination twice.
inline constexpr auto& IS40_CloseDest = codecs::CloseDest;
// The line writers come in threes, an Init, a WriteNext and a Destroy, for BMP, JPG, PNG, TGA and
// TIFF. Destroy is the last step for a writer, after its final row, and the writer must not be
// used afterwards.
inline constexpr auto& IS40_DestroyWriteBMPLines = codecs::DestroyWriteBMPLines;
inline constexpr auto& IS40_DestroyWriteJPGLines = codecs::DestroyWriteJPGLines;
inline constexpr auto& IS40_DestroyWriteLines = codecs::DestroyWriteLines;
inline constexpr auto& IS40_DestroyWritePNGLines = codecs::DestroyWritePNGLines;
inline constexpr auto& IS40_DestroyWriteTGALines = codecs::DestroyWriteTGALines;
inline constexpr auto& IS40_DestroyWriteTIFFLines = codecs::DestroyWriteTIFFLines;
inline constexpr auto& IS40_DrawSmoothTextOnRGBA2 = imageops::DrawSmoothTextOnRGBA2;
inline constexpr auto& IS40_GaussianBlurImage = imageops::GaussianBlurImage;
inline constexpr auto& IS40_HistogramEqualizeImage = imageops::HistogramEqualizeImage;
inline constexpr auto& IS40_HistogramStretchImage = imageops::HistogramStretchImage;
// Only the formats with an Init here can be written row by row. PCX, PSD, GIF and EMF have just
// their whole-image bindings above, so those pictures must be complete in memory first.
inline constexpr auto& IS40_InitWriteBMPLines = codecs::InitWriteBMPLines;
inline constexpr auto& IS40_InitWriteJPGLines = codecs::InitWriteJPGLines;
inline constexpr auto& IS40_InitWritePNGLines = codecs::InitWritePNGLines;
inline constexpr auto& IS40_InitWriteTGALines = codecs::InitWriteTGALines;
inline constexpr auto& IS40_InitWriteTIFFLines = codecs::InitWriteTIFFLines;
inline constexpr auto& IS40_OpenFileDest = codecs::OpenFileDest;
inline constexpr auto& IS40_OverlayImage = imageops::OverlayImageWithOpacity;
inline constexpr auto& IS40_RotateImage = codecs::RotateImage;
inline constexpr auto& IS40_SetJPGDCT = codecs::SetJPGDCT;
inline constexpr auto& IS40_SetJPGDownsampleFactors = codecs::SetJPGDownsampleFactors;
inline constexpr auto& IS40_SetJPGSmoothingFactor = codecs::SetJPGSmoothingFactor;
inline constexpr auto& IS40_WriteNextBMPLine = codecs::WriteNextBMPLine;
inline constexpr auto& IS40_WriteNextJPGLine = codecs::WriteNextJPGLine;
// WriteNextLine and DestroyWriteLines name no format, but there is no matching Init without one. A
// writer is therefore started through the Init of its format before either is used.
inline constexpr auto& IS40_WriteNextLine = codecs::WriteNextLine;
inline constexpr auto& IS40_WriteNextPNGLine = codecs::WriteNextPNGLine;
inline constexpr auto& IS40_WriteNextTGALine = codecs::WriteNextTGALine;
inline constexpr auto& IS40_WriteNextTIFFLine = codecs::WriteNextTIFFLine;
// The Add calls build up a list of transforms, and ISE3TransformProcess is the step that applies
// it to an image. Clear the list with ISE3ClearAllTransforms between unrelated jobs, or transforms
// added earlier can take part in the next one.
inline constexpr auto& ISE3AddEllipticalTransform = imageops::AddEllipticalTransform;
inline constexpr auto& ISE3AddGaussianNoise = imageops::AddGaussianNoise;
inline constexpr auto& ISE3AddLensTransform = imageops::AddLensTransform;
inline constexpr auto& ISE3AddMarbleTransform = imageops::AddMarbleTransform;
inline constexpr auto& ISE3AddNegativeExpNoise = imageops::AddNegativeExpNoise;
inline constexpr auto& ISE3AddOffsetTransform = imageops::AddOffsetTransform;
inline constexpr auto& ISE3AddPinchTransform = imageops::AddPinchTransform;
inline constexpr auto& ISE3AddRandomTransform = imageops::AddRandomTransform;
inline constexpr auto& ISE3AddRayleighNoise = imageops::AddRayleighNoise;
inline constexpr auto& ISE3AddRippleTransform = imageops::AddRippleTransform;
inline constexpr auto& ISE3AddSpinTransform = imageops::AddSpinTransform;
inline constexpr auto& ISE3AddSpinWaveTransform = imageops::AddSpinWaveTransform;
inline constexpr auto& ISE3AddUniformNoise = imageops::AddUniformNoise;
inline constexpr auto& ISE3AddWaveTransform = imageops::AddWaveTransform;
inline constexpr auto& ISE3AddWowTransform = imageops::AddWowTransform;
inline constexpr auto& ISE3AddZigZagTransform = imageops::AddZigZagTransform;
inline constexpr auto& ISE3AdjustTint = imageops::AdjustTint;
inline constexpr auto& ISE3ArithmeticMeanFilter = imageops::ArithmeticMeanFilter;
inline constexpr auto& ISE3BlurImage = imageops::BoxBlurImage;
inline constexpr auto& ISE3CannyEdgeDetector = imageops::CannyEdgeDetector;
inline constexpr auto& ISE3ClearAllTransforms = imageops::ClearAllTransforms;
inline constexpr auto& ISE3CrackleRGB = imageops::CrackleRGB;
inline constexpr auto& ISE3DuotoneImage = imageops::DuotoneImage;
inline constexpr auto& ISE3DustAndScratches = imageops::DustAndScratches;
inline constexpr auto& ISE3Fingerprint = imageops::Fingerprint;
inline constexpr auto& ISE3GauzyRGB = imageops::GauzyRGB;
inline constexpr auto& ISE3GenerateColoredNoise = imageops::GenerateColoredNoise;
inline constexpr auto& ISE3GenerateHugoNoise = imageops::GenerateHugoNoise;
inline constexpr auto& ISE3GeneratePerlinNoise = imageops::GeneratePerlinNoise;
inline constexpr auto& ISE3GeometricMeanFilter = imageops::GeometricMeanFilter;
inline constexpr auto& ISE3GradientFillImageLinear = imageops::GradientFillImageLinear;
inline constexpr auto& ISE3GradientFillImageRadial = imageops::GradientFillImageRadial;
inline constexpr auto& ISE3HalftoneImage = imageops::HalftoneImage;
inline constexpr auto& ISE3HarmonicMeanFilter = imageops::HarmonicMeanFilter;
inline constexpr auto& ISE3InvertImage = imageops::InvertImage;
inline constexpr auto& ISE3MaximumFilter = imageops::MaximumFilter;
// The name speaks of median cut, which usually means choosing a palette, but the target is
// MedianFilter. For palette reduction use IS3QuantizeRGBTo8Bit.
inline constexpr auto& ISE3MedianCutImage = imageops::MedianFilter;
inline constexpr auto& ISE3MidpointFilter = imageops::MidpointFilter;
inline constexpr auto& ISE3MinimumFilter = imageops::MinimumFilter;
inline constexpr auto& ISE3MosaicImage = imageops::MosaicImage;
inline constexpr auto& ISE3MotionBlur = imageops::MotionBlur;
inline constexpr auto& ISE3OilPaintRGB = imageops::OilPaintRGB;
inline constexpr auto& ISE3PosterizeRGB = imageops::PosterizeRGB;
inline constexpr auto& ISE3PushImage = imageops::PushImage;
inline constexpr auto& ISE3Scribble = imageops::Scribble;
inline constexpr auto& ISE3ShadeBevelEdge = imageops::ShadeBevelEdge;
inline constexpr auto& ISE3SharpenImage = imageops::SharpenAgainstBoxMean;
inline constexpr auto& ISE3SolarizeImage = imageops::SolarizeImage;
inline constexpr auto& ISE3Stipple = imageops::Stipple;
inline constexpr auto& ISE3ThresholdFilter = imageops::ThresholdFilter;
inline constexpr auto& ISE3TransformCount = imageops::TransformCount;
inline constexpr auto& ISE3TransformProcess = imageops::TransformProcess;
inline constexpr auto& ISE3WatercolorTintRGB = imageops::WatercolorTintRGB;
inline constexpr auto& ISE40_AdjustImageColorBalance = imageops::AdjustImageColorBalance;
inline constexpr auto& ISE40_BilateralFilterImage = imageops::BilateralFilterImage;
inline constexpr auto& ISE40_BlurImage = imageops::BoxBlurMix;
inline constexpr auto& ISE40_ContrastMaskImage = imageops::ContrastMaskImage;
inline constexpr auto& ISE40_Get3DSplinePoints = imageops::Get3DSplinePoints;
inline constexpr auto& ISE40_SeamCarve = imageops::SeamCarve;

// The transform chain.
namespace warp {
using namespace tav::imageops::warp;
// This name also exists in the enclosing namespace, bound to another function. Inside warp the
// inner one hides it, so the qualifier decides which is called. The target is spelled with
// imageops in front because a bare warp would mean this namespace.
inline constexpr auto& ISE3AddOffsetTransform = imageops::warp::AddOffsetTransform;
// This transform is bound only in the inner namespace, so code that uses it should also clear and
// process through warp, not through the outer names, which reach different functions.
inline constexpr auto& ISE3BumpMapDisplacementTransform = imageops::warp::BumpMapDisplacementTransform;
inline constexpr auto& ISE3ClearAllTransforms = imageops::warp::ClearAllTransforms;
// There is no inner ISE3TransformCount. Written without a qualifier inside warp, that name falls
// through to the outer binding, whose target is imageops::TransformCount and not a function of
// imageops::warp.
inline constexpr auto& ISE3TransformProcess = imageops::warp::TransformProcess;
} // namespace warp

} // namespace tav::bindings
