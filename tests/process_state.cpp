// Every test starts from the engine's load-time state, also when the whole binary runs as one process.
// The engine keeps settings that outlive a canvas on purpose (slot options, tool settings, undo budget,
// view size, alpha-layer opacity); tests that change them, or toggle a fast path and fail before
// switching it back, must not shape the next test. The values are taken once before the first test
// and put back, after releasing any canvas, before each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <vector>

#include "brush/brush_state.h"
#include "brush/dab.h"
#include "brush/paint_layer.h"
#include "brush/texture.h"
#include "compose/view.h"
#include "engine/buffer.h"
#include "engine/canvas.h"
#include "engine/errors.h"
#include "engine/layers.h"
#include "engine/pixels.h"
#include "imaging/drawing.h"
#include "imaging/effects_compound.h"
#include "imaging/filters.h"
#include "io/files.h"
#include "io/spline_points.h"
#include "io/tablet.h"
#include "mask/mask.h"
#include "script/lua_host.h"
#include "tavwork.h"
#include "undo/undo.h"

namespace {

using namespace tav;

class LoadTimeState : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        Keep(engine::layers);
        Keep(engine::currentLayer);
        Keep(engine::currentLayerIndex);
        Keep(engine::topLayerIndex);
        Keep(engine::tracingMode);
        Keep(engine::viewScaleInt);
        Keep(engine::viewScale);
        Keep(engine::lastErrorText);
        Keep(engine::startDir);
        Keep(allocationsUntilFailure);
        Keep(engine::weightedLoadSimd);
        Keep(compose::viewWidth);
        Keep(compose::viewHeight);
        Keep(brush::brushState);
        Keep(brush::randomState);
        Keep(brush::alphaLayerOpacity);
        Keep(brush::dabFastPaths);
        Keep(brush::dabSimd);
        Keep(brush::adjustSimd);
        Keep(mask::maskActive);
        Keep(mask::displayMask);
        Keep(mask::maskOptions);
        Keep(mask::hueSimd);
        Keep(undo::undoLevels);
        Keep(undo::redoCount);
        Keep(undo::undoPaused);
        Keep(undo::undoBudget);
        Keep(undo::undoBudgetAuto);
        Keep(imaging::filterFastPaths);
        Keep(imaging::engineFont);
        Keep(script::singleBuffer);
        Keep(io::splinePointCount);
        Keep(io::pressureScale);
        Keep(io::lastPressure);
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        TAV_DeleteImage();
        TAV_DeleteNewRGBA();
        imaging::patternExplorerPath.clear();
        imaging::patternExplorerPicture.Reset();
        for (brush::PatternArray* pattern : {&brush::pixColorPattern, &brush::pixLumPattern}) {
            pattern->data.Reset();
            pattern->modulus = pattern->seed = pattern->length = 0;
        }
        for (const auto& restore : restores_)
            restore();
    }

private:
    template <class T>
    void Keep(T& variable)
    {
        if constexpr (std::is_array_v<T>)
            restores_.push_back([&variable, saved = std::to_array(variable)] {
                std::copy(saved.begin(), saved.end(), std::begin(variable));
            });
        else
            restores_.push_back([&variable, saved = variable] { variable = saved; });
    }

    std::vector<std::function<void()>> restores_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LoadTimeState);
    return true;
}();

} // namespace
