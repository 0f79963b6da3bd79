// The paint session over the engine's C API, with no toolkit in it: the canvas, its layers, the
// strokes, the selection tools, effects, files and undo. The window drives one Document; a test
// can drive another with the same calls and compare the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stroke.h"

namespace tavpaint {

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    Rect United(const Rect& other) const;
    Rect Intersected(const Rect& other) const;
};

struct Colour {
    int32_t r = 0, g = 0, b = 0;
};

struct Layer {
    int32_t slot = 0;
    std::string name;
    bool visible = true;
    int32_t opacity = 100;
    std::string mode = "Normal";
    bool texture = false; // a Texturize3 source: shapes the brush instead of being drawn
};

// The generic controls every named effect and Lua filter takes.
struct EffectControls {
    int32_t sliders[6] = {500, 500, 500, 500, 500, 500};
    int32_t styles[2] = {0, 0};
    int32_t flags[6] = {};
    Colour colour{0, 0, 0};
    int32_t seed = 1;
    std::string file;
};

// Every blend mode a layer can take, in the engine's numbering order.
extern const char* const kBlendModes[];
extern const int kBlendModeCount;
// Magic wand and fill variants by the engine's names.
extern const char* const kWandModes[];
extern const int kWandModeCount;
extern const char* const kFillModes[];
extern const int kFillModeCount;

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- Canvas and files
    void New(int32_t width, int32_t height);
    bool Open(const std::string& path); // any picture the engine reads; false leaves the canvas
    bool Save(const std::string& path) const; // by extension; false for an unknown one or a failed write
    bool ExportPdf(const std::string& path) const;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // RGBA32 of the composited page (what Save writes).
    std::vector<uint8_t> Composite() const;

    // ---- Layers (index 0 is the bottom of the stack, the background)
    const std::vector<Layer>& Layers() const { return layers_; }
    int CurrentIndex() const { return current_; }
    void SelectLayer(int index);
    bool AddLayer(const std::string& mode = "Normal");
    bool AddTextureLayer();
    void DeleteLayer();
    void MoveLayer(int delta); // +1 up, -1 down
    void SetLayerVisible(int index, bool visible);
    void SetLayerOpacity(int index, int32_t percent);
    void SetLayerMode(int index, const std::string& mode);

    // ---- Painting: one stroke is one undo step
    void SetBrush(const BrushSettings& brush) { brush_ = brush; }
    const BrushSettings& Brush() const { return brush_; }
    void SetColour(Colour c) { colour_ = c; }
    Colour CurrentColour() const { return colour_; }
    void SetColourBanks(const Colour banks[4]);
    void BeginStroke(const StrokeSample& at);
    void StrokeTo(const StrokeSample& to);
    void EndStroke();
    bool InStroke() const { return inStroke_; }
    const std::vector<Dab>& LastStrokeDabs() const { return stroke_.Dabs(); }

    // ---- Selections and tools (canvas coordinates)
    void SelectRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool add);
    void SelectEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool add);
    void MagicWand(int32_t x, int32_t y, int32_t tolerance, const std::string& mode, bool add);
    void InvertSelection();
    void ClearSelection();
    bool HasSelection() const { return hasSelection_; }
    void FloodFill(int32_t x, int32_t y, int32_t tolerance, const std::string& mode);
    void Text(int32_t x, int32_t y, const std::string& text);
    void Gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour to, bool radial);

    // ---- Effects
    bool ApplyEffect(const std::string& name, const EffectControls& controls);
    bool RunLuaFilter(const std::string& path, const EffectControls& controls);

    // ---- Clipboard
    void Copy() const;
    bool Paste();

    // ---- Undo
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void SetUndoBudget(int32_t megabytes);
    int32_t UndoBudget() const { return undoMegabytes_; }

    // The canvas area changed since the last call (empty when nothing changed).
    Rect TakeChanged();
    // Bumped on every change of the layer list or its options.
    uint64_t LayersGeneration() const { return layersGeneration_; }

private:
    void Reset(int32_t width, int32_t height, bool placeImported);
    void Touch(const Rect& r) { changed_ = changed_.United(r); }
    void TouchAll() { Touch({0, 0, width_, height_}); }
    void LayersChanged() { ++layersGeneration_; }
    int32_t CurrentSlot() const { return layers_.empty() ? 0 : layers_[current_].slot; }
    int32_t FreeSlot() const;
    void ApplyLayerOptions(const Layer& layer) const;
    void RecordStep(bool colour, bool mask);
    void PlaceDab(const Dab& dab);
    void RefreshTexture();
    void FollowEngineLayer();
    void DropPaintLayer();
    void StartSelection(bool add);

    int32_t width_ = 0, height_ = 0;
    bool hasCanvas_ = false;
    std::vector<Layer> layers_;
    int current_ = 0;
    int nextLayerNumber_ = 1;
    BrushSettings brush_;
    Colour colour_{0, 0, 0};
    Stroke stroke_;
    bool inStroke_ = false;
    bool strokeUsesPaintLayer_ = false;
    bool paintLayer_ = false;
    bool hasSelection_ = false;
    int32_t undoMegabytes_ = 256;
    Rect changed_;
    uint64_t layersGeneration_ = 0;
};

std::string Extension(const std::string& path); // lower case, with the dot; "" when none
bool IsReadableExtension(const std::string& extension);
bool IsWritableExtension(const std::string& extension);
extern const char* const kReadExtensions[];
extern const int kReadExtensionCount;
extern const char* const kWriteExtensions[];
extern const int kWriteExtensionCount;

} // namespace tavpaint
