#include "document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "tavwork.h"

namespace tavpaint {

const char* const kBlendModes[] = {
    "Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Negation", "Exclusion", "Overlay",
    "Hard Light", "Soft Light", "Dodge", "Burn", "Reflect", "Glow", "Add", "Subtract", "Texturize", "Texturize2",
    "Texturize3", "Alpha Normal", "Alpha Filter", "Alpha Black Outline", "Alpha Outline Tint 1",
    "Alpha Outline Tint 2", "Alpha Invert", "Alpha Shader", "Alpha Shader Color", "Alpha Shader Texture2",
    "Alpha Highlight Texture2", "Alpha Smooth", "Alpha Smooth Lum", "Alpha Smooth Lum2", "Alpha Smooth Lum3",
    "Alpha Smooth Lum4", "Alpha Smooth Lum5", "Alpha Overlay Outline", "Alpha Highlight", "Layer Mask",
    "Luminance Alpha", "Luminance Alpha Invert"};
const int kBlendModeCount = static_cast<int>(sizeof kBlendModes / sizeof kBlendModes[0]);

const char* const kWandModes[] = {"Connected",  "Non-connected",   "Color Range",     "Luminance Range",
                                  "Hue Range",  "HSL Range",       "Alpha Connected", "Alpha Non-connected"};
const int kWandModeCount = static_cast<int>(sizeof kWandModes / sizeof kWandModes[0]);

const char* const kFillModes[] = {"Paint Connected",       "Paint Non-connected",      "Erase Connected",
                                  "Erase Non-connected",   "Paint Alpha Connected",    "Paint Alpha Non-Connected"};
const int kFillModeCount = static_cast<int>(sizeof kFillModes / sizeof kFillModes[0]);

const char* const kReadExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tif", ".tiff", ".tga",
                                       ".pcx", ".psd", ".webp", ".emf", ".wmf"};
const int kReadExtensionCount = static_cast<int>(sizeof kReadExtensions / sizeof kReadExtensions[0]);
const char* const kWriteExtensions[] = {".png", ".tga", ".tif", ".bmp", ".jpg", ".gif", ".pcx", ".psd", ".emf", ".wmf"};
const int kWriteExtensionCount = static_cast<int>(sizeof kWriteExtensions / sizeof kWriteExtensions[0]);

namespace {

// The square working area of the brush: the largest dab side the tool panel offers.
constexpr int32_t kBrushArea = 300;
constexpr int32_t kUndoLevels = 200;
constexpr int32_t kMaxSide = 10000;
// The mask plane's colours: black makes a pixel paintable, this grey (and above) protects it.
constexpr int32_t kProtect16 = 65280;

// The two built-in pictures of the image brushes, 64 x 64 RGBA32.
std::vector<uint8_t> ImageBrushPicture(int pattern)
{
    constexpr int n = 64;
    std::vector<uint8_t> rgba(n * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x - 31.5, dy = y - 31.5, r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
            double a = 0;
            uint8_t red = 0, green = 0, blue = 0;
            if (pattern == 0) { // a five-pointed star, warm yellow to orange
                const double edge = 18 + 12 * std::cos(5 * angle);
                a = std::clamp(edge - r + 1, 0.0, 1.0);
                red = 250, green = static_cast<uint8_t>(200 - r * 2), blue = 40;
            } else { // two concentric rings, blue-green
                const double ring = std::min(std::abs(r - 26), std::abs(r - 14));
                a = std::clamp(3.5 - ring, 0.0, 1.0);
                red = 30, green = static_cast<uint8_t>(120 + r * 3), blue = 200;
            }
            uint8_t* p = &rgba[(y * n + x) * 4];
            p[0] = red, p[1] = green, p[2] = blue, p[3] = static_cast<uint8_t>(a * 255);
        }
    return rgba;
}

bool FileHasBytes(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const bool some = std::fgetc(f) != EOF;
    std::fclose(f);
    return some;
}

bool IsOneOf(const std::string& e, const char* const* list, int count)
{
    for (int i = 0; i < count; ++i)
        if (e == list[i])
            return true;
    return false;
}

} // namespace

Rect Rect::United(const Rect& o) const
{
    if (o.Empty())
        return *this;
    if (Empty())
        return o;
    const int32_t left = std::min(x, o.x), top = std::min(y, o.y);
    const int32_t right = std::max(x + width, o.x + o.width), bottom = std::max(y + height, o.y + o.height);
    return {left, top, right - left, bottom - top};
}

Rect Rect::Intersected(const Rect& o) const
{
    const int32_t left = std::max(x, o.x), top = std::max(y, o.y);
    const int32_t right = std::min(x + width, o.x + o.width), bottom = std::min(y + height, o.y + o.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

std::string Extension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return e;
}

bool IsReadableExtension(const std::string& e) { return IsOneOf(e, kReadExtensions, kReadExtensionCount); }
bool IsWritableExtension(const std::string& e) { return IsOneOf(e, kWriteExtensions, kWriteExtensionCount); }

Document::Document()
{
    TAV_IPLInit(0);
    // The history's length and budget outlive a canvas.
    TAV_SetUndoLevels(kUndoLevels);
    TAV_SetUndoMB(undoMegabytes_);
    Reset(1024, 768, false);
}

Document::~Document()
{
    TAV_DeleteImage();
    TAV_IPLExit();
}

void Document::Reset(int32_t width, int32_t height, bool placeImported)
{
    const int32_t oldWidth = width_, oldHeight = height_;
    width_ = std::clamp(width, 1, kMaxSide);
    height_ = std::clamp(height, 1, kMaxSide);
    const bool sameSize = hasCanvas_ && width_ == oldWidth && height_ == oldHeight;
    // A canvas changes size as the engine intends: its buffers are made for the new size, and of
    // the layers only the background stays, to be made again at that size.
    if (hasCanvas_) {
        // At the same size the background's buffer is kept. Parked outside the current slot while
        // the size changes, it is not copied into the undo snapshot the change takes, which the
        // new content would make stale at once.
        constexpr int32_t kParking = 63;
        if (sameSize)
            TAV_SwapLayers(1, kParking);
        for (int32_t slot = 0; slot < 64; ++slot)
            if (!sameSize || slot != kParking)
                TAV_DeleteLayer(slot);
        TAV_NewSize(nullptr, width_, height_, kBrushArea, 0);
        if (sameSize)
            TAV_SwapLayers(1, kParking);
    } else {
        TAV_DeleteImage(); // whatever canvas the process had before this document
        TAV_CreateImage(nullptr, width_, height_, kBrushArea, 0);
        hasCanvas_ = true;
    }
    TAV_SetRandomSeed(1);
    // An opaque picture covers the white background wholly and, with every pixel selectable, loads
    // as a plain copy of each pixel, so the background need not be made white first: the picture
    // goes over the background of the same size as it is, or straight onto fresh pages of a
    // transparent layer made beside it and moved into its slot.
    const bool straight = placeImported && TAV_IsNewRGBA32Transparent() == 0;
    if (straight && sameSize) {
        // The background always holds a canvas-sized buffer; the load below writes every pixel.
    } else if (straight) {
        TAV_DeleteLayer(1);
        TAV_CreateLayer(2, width_, height_);
        TAV_SwapLayers(1, 2);
    } else {
        TAV_CreateLayer(1, width_, height_);
    }
    layers_.clear();
    layers_.push_back(Layer{1, "Background", true, 100, "Normal", false});
    ApplyLayerOptions(layers_[0]);
    current_ = 0;
    nextLayerNumber_ = 1;
    // The undo snapshot that selecting the layer takes would be taken again by ClearUndo below.
    TAV_PauseUndo();
    TAV_SetLayer(1);
    if (placeImported) {
        TAV_EnableMask(straight ? 0 : 1); // without the mask the load is the plain copy
        TAV_SetInNewRGBA();
        TAV_DeleteNewRGBA();
    }
    TAV_EnableMask(1);
    TAV_DisplayMask(1);
    TAV_SetMaskOptions(90, 140, 255, 150, 190, 255, 0);
    hasSelection_ = false;
    inStroke_ = false;
    paintLayer_ = false; // went with the canvas
    TAV_ClearUndo();     // also ends the pause
    TouchAll();
    LayersChanged();
}

void Document::New(int32_t width, int32_t height) { Reset(width, height, false); }

bool Document::Open(const std::string& path)
{
    if (TAV_ReadFromFile(path.c_str()) != 1)
        return false;
    const int32_t w = TAV_GetNewRGBAWidth(), h = TAV_GetNewRGBAHeight();
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        TAV_DeleteNewRGBA();
        return false;
    }
    // The picture waits in the imported buffer while the canvas is made at its size.
    Reset(w, h, true);
    return true;
}

std::vector<uint8_t> Document::Composite() const
{
    std::vector<uint16_t> wide(static_cast<size_t>(width_) * height_ * 4);
    TAV_Merge(wide.data());
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < wide.size(); ++i)
        rgba[i] = static_cast<uint8_t>(wide[i] >> 8);
    return rgba;
}

bool Document::Save(const std::string& path) const
{
    const std::string e = Extension(path);
    if (!IsWritableExtension(e))
        return false;
    std::remove(path.c_str());
    if (e == ".png" || e == ".tga" || e == ".tif") {
        // The page streams row by row from the layer stack; it reports nothing, so the file tells.
        TAV_SavePageToFileRGB32(path.c_str(), e.c_str(), 96);
        return FileHasBytes(path);
    }
    const std::vector<uint8_t> rgba = Composite();
    std::vector<uint8_t> rgb(static_cast<size_t>(width_) * height_ * 3);
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i)
        std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
    return TAV_WriteToFileRGB24(rgb.data(), width_, height_, path.c_str(), e.c_str(), 96) != 0;
}

bool Document::ExportPdf(const std::string& path) const
{
    // The PDF maker takes picture files and deletes them once converted: hand it a private copy.
    char temp[] = "/tmp/tavpaint-pdf-XXXXXX.png";
    const int fd = ::mkstemps(temp, 4);
    if (fd < 0)
        return false;
    ::close(fd);
    if (!Save(temp)) {
        std::remove(temp);
        return false;
    }
    std::remove(path.c_str());
    TAV_I2PDF_Reset();
    TAV_I2PDF_AddImage(temp);
    TAV_I2PDF_MakePDF(path.c_str());
    std::remove(temp);
    return FileHasBytes(path);
}

// ---- Layers --------------------------------------------------------------------------------------------

void Document::ApplyLayerOptions(const Layer& layer) const
{
    TAV_SetLayerOptions(layer.slot, layer.visible ? 1 : 0, 0, layer.opacity,
                        layer.texture ? "Texturize3" : layer.mode.c_str());
}

int32_t Document::FreeSlot() const
{
    for (int32_t slot = 2; slot < 64; ++slot) {
        bool used = false;
        for (const Layer& l : layers_)
            used = used || l.slot == slot;
        if (!used)
            return slot;
    }
    return 0;
}

void Document::SelectLayer(int index)
{
    if (index < 0 || index >= static_cast<int>(layers_.size()) || index == current_)
        return;
    current_ = index;
    TAV_SetLayer(layers_[index].slot); // also the undo snapshot of the newly selected layer
    LayersChanged();
}

bool Document::AddLayer(const std::string& mode)
{
    // Layers stack in slot order; a new layer goes on top, so slots stay ascending up the list.
    int32_t slot = 0;
    const int32_t top = layers_.back().slot;
    if (top < 63)
        slot = top + 1;
    if (slot == 0 || TAV_CreateLayer(slot, width_, height_) != 1)
        return false;
    Layer layer{slot, "Layer " + std::to_string(nextLayerNumber_++), true, 100, mode, false};
    ApplyLayerOptions(layer);
    layers_.push_back(layer);
    current_ = static_cast<int>(layers_.size()) - 1;
    TAV_SetLayer(slot);
    RefreshTexture();
    LayersChanged();
    TouchAll();
    return true;
}

bool Document::AddTextureLayer()
{
    if (!AddLayer("Normal"))
        return false;
    Layer& layer = layers_[current_];
    layer.name = "Texture " + std::to_string(nextLayerNumber_ - 1);
    // Fill it with a grain the brush can take up, then make it the texture source.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    TAV_IPLImageProcess(0, "Perlin Noise", 1, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_SetLayerAlpha(layer.slot, 65535);
    layer.texture = true;
    ApplyLayerOptions(layer);
    // The texture plane comes from a Texturize3 layer that is not the current one: paint below it.
    SelectLayer(current_ - 1);
    RefreshTexture();
    TAV_ClearUndo();
    LayersChanged();
    TouchAll();
    return true;
}

void Document::RefreshTexture()
{
    TAV_DeleteTexture();
    for (const Layer& l : layers_)
        if (l.texture && l.visible && &l != &layers_[current_]) {
            TAV_CreateTexture(l.slot);
            return;
        }
}

void Document::DeleteLayer()
{
    if (current_ == 0 || layers_.size() < 2)
        return; // the background stays
    TAV_DeleteLayer(layers_[current_].slot);
    layers_.erase(layers_.begin() + current_);
    current_ = std::min(current_, static_cast<int>(layers_.size()) - 1);
    TAV_SetLayer(layers_[current_].slot);
    // Undo steps of the deleted slot would write into a layer that is gone.
    TAV_ClearUndo();
    RefreshTexture();
    LayersChanged();
    TouchAll();
}

void Document::MoveLayer(int delta)
{
    const int other = current_ + (delta > 0 ? 1 : -1);
    if (current_ == 0 || other <= 0 || other >= static_cast<int>(layers_.size()))
        return;
    Layer& a = layers_[current_];
    Layer& b = layers_[other];
    TAV_SwapLayers(a.slot, b.slot);
    std::swap(a.slot, b.slot);
    std::swap(a, b);
    current_ = other;
    TAV_SetLayer(layers_[current_].slot);
    // Undo entries name slots, whose contents just moved.
    TAV_ClearUndo();
    RefreshTexture();
    LayersChanged();
    TouchAll();
}

void Document::SetLayerVisible(int index, bool visible)
{
    if (index < 0 || index >= static_cast<int>(layers_.size()))
        return;
    layers_[index].visible = visible;
    ApplyLayerOptions(layers_[index]);
    RefreshTexture();
    LayersChanged();
    TouchAll();
}

void Document::SetLayerOpacity(int index, int32_t percent)
{
    if (index < 0 || index >= static_cast<int>(layers_.size()))
        return;
    layers_[index].opacity = std::clamp(percent, 0, 100);
    ApplyLayerOptions(layers_[index]);
    LayersChanged();
    TouchAll();
}

void Document::SetLayerMode(int index, const std::string& mode)
{
    if (index < 0 || index >= static_cast<int>(layers_.size()))
        return;
    layers_[index].mode = mode;
    layers_[index].texture = mode == "Texturize3";
    ApplyLayerOptions(layers_[index]);
    RefreshTexture();
    LayersChanged();
    TouchAll();
}

// ---- Painting ------------------------------------------------------------------------------------------

void Document::SetColourBanks(const Colour b[4])
{
    TAV_SetColorBanks(b[0].r, b[0].g, b[0].b, b[1].r, b[1].g, b[1].b, b[2].r, b[2].g, b[2].b, b[3].r, b[3].g, b[3].b);
}

void Document::BeginStroke(const StrokeSample& at)
{
    if (inStroke_)
        EndStroke();
    inStroke_ = true;
    const BrushSettings& b = brush_;
    // The tool is set afresh for every stroke: it reseeds the grit, so one stroke paints the same
    // however many came before.
    TAV_SetRandomSeed(1);
    TAV_SetSize(std::clamp(b.size, 1, kBrushArea));
    TAV_SetDensity(b.density);
    TAV_SetAlpha(100);
    TAV_SetTool(1.0f, b.gritCell, b.gritCellThreshold, b.gritPixelThreshold, b.softness, 0, 40, b.blendStrength, 0,
                b.blendRemix ? 1 : 0, 0, 0, 0, b.gritSource.c_str(), "", 0);
    TAV_SetMixMode(32, 256);
    TAV_SetImageBrushMode(b.kind == BrushKind::Image ? 1 : 0);
    // Ordinary brushes paint into the paint layer, which shows above the current layer and merges
    // into it at the end; tools that read or clear the layer itself work on it directly.
    strokeUsesPaintLayer_ = b.kind == BrushKind::Round || b.kind == BrushKind::Grit || b.kind == BrushKind::Image;
    // The paint layer stays allocated from stroke to stroke (the merge clears it): making a
    // canvas-sized layer for every stroke would cost more than the stroke.
    if (strokeUsesPaintLayer_)
        TAV_CreatePaintLayer(b.opacity, "Normal");
    else
        DropPaintLayer();
    paintLayer_ = paintLayer_ || strokeUsesPaintLayer_;
    if (b.kind == BrushKind::Mask) {
        // The mask brush paints a selection: without one, everything starts protected.
        // That start is an undo step of its own: the stroke's step holds only the rectangle it painted.
        if (!hasSelection_) {
            TAV_ClearMask(kProtect16, kProtect16, kProtect16);
            RecordStep(false, true);
        }
        hasSelection_ = true;
        TAV_SetMaskMakerOn();
    }
    stroke_.Begin(b, at);
    const Dab& first = stroke_.Dabs().front();
    if (b.kind == BrushKind::Smudge)
        TAV_CopyBlendBufferSurface(first.x, first.y, 0, 0);
    if (b.kind == BrushKind::Image) {
        const std::vector<uint8_t> picture = ImageBrushPicture(b.imagePattern);
        TAV_LoadImageBrushFromRGBA32(picture.data(), 64, 64);
        TAV_CopyFromImageBrush(0);
    }
    PlaceDab(first);
}

void Document::PlaceDab(const Dab& dab)
{
    const BrushSettings& b = brush_;
    TAV_SetScaleSize(std::min(dab.size, std::clamp(b.size, 1, kBrushArea)));
    const int32_t alpha = b.kind == BrushKind::Eraser || b.kind == BrushKind::Mask || b.kind == BrushKind::Smudge
                              ? b.opacity * dab.opacity / 100
                              : dab.opacity;
    TAV_SetAlpha(std::max(1, alpha));
    if (b.kind == BrushKind::Eraser)
        TAV_SetEraseModeOn();
    // Mask dabs take their value from the colour: black makes the pixels paintable.
    const Colour c = b.kind == BrushKind::Mask ? Colour{0, 0, 0} : colour_;
    TAV_DrawDabGrit(dab.x, dab.y, c.r << 8, c.g << 8, c.b << 8);
    TAV_DecDrawingLength();
    const int32_t side = std::min(dab.size, b.size);
    Touch(Rect{dab.x - side / 2, dab.y - side / 2, side, side}.Intersected({0, 0, width_, height_}));
}

void Document::StrokeTo(const StrokeSample& to)
{
    if (!inStroke_)
        return;
    for (const Dab& dab : stroke_.To(to))
        PlaceDab(dab);
}

void Document::EndStroke()
{
    if (!inStroke_)
        return;
    inStroke_ = false;
    if (strokeUsesPaintLayer_)
        TAV_MergePaintLayer(CurrentSlot());
    if (brush_.kind == BrushKind::Mask) {
        // Mask dabs leave the mask maker on until the tool is set again.
        TAV_SetTool(1.0f, 0, 150, 180, brush_.softness, 0, 40, 0, 0, 0, 0, 0, 0, "", "", 0);
        RecordStep(false, true);
    } else {
        RecordStep(true, false);
    }
}

// Tools other than strokes work on the current layer itself; no paint layer may stand between.
void Document::DropPaintLayer()
{
    if (paintLayer_)
        TAV_DeletePaintLayer();
    paintLayer_ = false;
}

void Document::RecordStep(bool colour, bool mask) { TAV_SaveUndoBuffer(colour ? 1 : 0, mask ? 1 : 0); }

// ---- Selections and tools --------------------------------------------------------------------------------

void Document::StartSelection(bool add)
{
    if (!add || !hasSelection_)
        TAV_ClearMask(kProtect16, kProtect16, kProtect16);
    hasSelection_ = true;
}

void Document::SelectRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool add)
{
    StartSelection(add);
    TAV_IPLMaskRectangle(x0, y0, x1, y1, 0);
    RecordStep(false, true);
    TouchAll();
}

void Document::SelectEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool add)
{
    StartSelection(add);
    TAV_IPLMaskEllipse(x0, y0, x1, y1, 0);
    RecordStep(false, true);
    TouchAll();
}

void Document::MagicWand(int32_t x, int32_t y, int32_t tolerance, const std::string& mode, bool add)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    StartSelection(add);
    TAV_IPLMaskWand(x, y, tolerance, 0, mode.c_str());
    RecordStep(false, true);
    TouchAll();
}

void Document::InvertSelection()
{
    if (!hasSelection_)
        TAV_ClearMask(0, 0, 0);
    TAV_InvertMask();
    hasSelection_ = true;
    RecordStep(false, true);
    TouchAll();
}

void Document::ClearSelection()
{
    TAV_ClearMask(0, 0, 0);
    hasSelection_ = false;
    RecordStep(false, true);
    TouchAll();
}

void Document::FloodFill(int32_t x, int32_t y, int32_t tolerance, const std::string& mode)
{
    DropPaintLayer();
    TAV_IPLFloodFill(colour_.r, colour_.g, colour_.b, x, y, tolerance, mode.c_str());
    RecordStep(true, false);
    TouchAll();
}

void Document::Text(int32_t x, int32_t y, const std::string& text)
{
    DropPaintLayer();
    if (text.empty())
        return;
    TAV_IPLText(colour_.r, colour_.g, colour_.b, x, y, 0, 0, 0, 0, text.c_str(), 0);
    RecordStep(true, false);
    TouchAll();
}

void Document::Gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour to, bool radial)
{
    DropPaintLayer();
    const Colour& c = colour_;
    TAV_IPLGradient(c.r, c.g, c.b, to.r, to.g, to.b, 0, 0, 0, 0, 0, 0, 2, x0, y0, x1, y1, radial ? "Radial" : "Linear");
    RecordStep(true, false);
    TouchAll();
}

// ---- Effects -----------------------------------------------------------------------------------------------

bool Document::ApplyEffect(const std::string& name, const EffectControls& c)
{
    DropPaintLayer();
    // The working buffers hold the current layer as it is now; the effect reads and replaces it.
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    const int32_t ran = TAV_IPLImageProcess(
        0, name.c_str(), c.seed, c.sliders[0], c.sliders[1], c.sliders[2], c.sliders[3], c.sliders[4], c.sliders[5],
        c.styles[0], c.styles[1], c.flags[0], c.flags[1], c.flags[2], c.flags[3], c.flags[4], c.flags[5], c.colour.r,
        c.colour.g, c.colour.b, c.file.empty() ? nullptr : c.file.c_str());
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    // Effects that write the selection record it with the step.
    RecordStep(true, true);
    if (name == "Mask Generate HSL" || name == "Mask Detail")
        hasSelection_ = true;
    TouchAll();
    return ran != 0;
}

bool Document::RunLuaFilter(const std::string& path, const EffectControls& controls)
{
    EffectControls c = controls;
    c.file = path;
    return ApplyEffect("Lua Filter", c);
}

// ---- Clipboard ------------------------------------------------------------------------------------------------

void Document::Copy() const
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    TAV_FindDataExtentsLayer(CurrentSlot(), &left, &top, &right, &bottom);
    // The extents include their right and bottom pixels; the clipboard rectangle ends past them.
    if (right >= left && bottom >= top)
        TAV_ToClipboardRect(left, top, right + 1, bottom + 1);
    else
        TAV_ToClipboard();
}

bool Document::Paste()
{
    DropPaintLayer();
    if (!AddLayer("Normal"))
        return false;
    const bool placed = TAV_FromClipboardInto(0, 0, 0) == 1;
    if (!placed) {
        DeleteLayer();
        return false;
    }
    layers_[current_].name = "Pasted " + std::to_string(nextLayerNumber_ - 1);
    RecordStep(true, false);
    LayersChanged();
    TouchAll();
    return true;
}

// ---- Undo -------------------------------------------------------------------------------------------------------

// Undo and redo make the layer of the step current; the list follows.
void Document::FollowEngineLayer()
{
    const int32_t slot = TAV_GetLayerNum();
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].slot == slot && static_cast<int>(i) != current_) {
            current_ = static_cast<int>(i);
            LayersChanged();
        }
    TouchAll();
}

void Document::Undo()
{
    if (inStroke_)
        return;
    TAV_Undo();
    FollowEngineLayer();
}

void Document::Redo()
{
    if (inStroke_)
        return;
    TAV_Redo();
    FollowEngineLayer();
}

bool Document::CanUndo() const { return TAV_CanUndo() != 0; }
bool Document::CanRedo() const { return TAV_CanRedo() != 0; }

void Document::SetUndoBudget(int32_t megabytes)
{
    undoMegabytes_ = std::clamp(megabytes, 0, 1 << 20);
    TAV_SetUndoMB(undoMegabytes_);
}

Rect Document::TakeChanged()
{
    const Rect r = changed_.Intersected({0, 0, width_, height_});
    changed_ = {};
    return r;
}

} // namespace tavpaint
