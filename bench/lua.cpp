// Cost of the filter host's count hook (Escape and the time limit): a per-pixel inverting script on a
// 2048 x 2048 canvas, run alternately with the hook on and off; "hook_ratio" is the median of on / off
// processor time over the pairs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ipl_buffers.h"
#include "script/lua_sandbox.h"
#include "tavwork.h"

namespace {

constexpr int32_t kSide = 2048;

const char* const kInvert = R"lua(
local half = 0.5 / 255
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local r, g, b = get_rgb(x, y)
        set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
    end
end
)lua";

// The processor time of one run: other work on the machine does not count.
double RunSeconds(const std::string& path, bool hook)
{
    tav::script::countHookEnabled = hook;
    timespec start{}, end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    TAV_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// Every byte of the destination is 255 minus the source's, alpha kept.
bool Inverted()
{
    const uint8_t* s = tav::imaging::IPLSrcBuffer32.data;
    const uint8_t* d = tav::imaging::IPLDstBuffer32.data;
    for (size_t i = 0; i < size_t{kSide} * kSide * 4; ++i)
        if (d[i] != (i % 4 == 3 ? s[i] : 255 - s[i]))
            return false;
    return true;
}

void BM_CountHookCost(benchmark::State& state)
{
    TAV_CreateImage(nullptr, kSide, kSide, 64, 0);
    TAV_CreateLayer(1, kSide, kSide);
    TAV_SetLayerOptions(1, 1, 0, 100, "Normal");
    TAV_SetLayer(1);
    TAV_Clear(180, 90, 30, 255);
    TAV_IPLAllocSrcBuffer32();
    TAV_IPLAllocDstBuffer32();
    // A time limit far away: the hook is installed and polls the clock, and never fires.
    ::setenv("TAVWORK_LUA_TIMEOUT", "3600", 1);
    const std::string path = "/tmp/tavwork_bench_invert_" + std::to_string(::getpid()) + ".lua";
    std::ofstream(path) << kInvert;
    // The two runs swap places every iteration, so neither gains from going first.
    double on = 0, off = 0;
    bool hookFirst = true;
    std::vector<double> ratios;
    for (auto _ : state) {
        bool inverted = true;
        double pair[2] = {}; // off, on
        for (const bool hook : {hookFirst, !hookFirst}) {
            pair[hook] = RunSeconds(path, hook);
            inverted = inverted && Inverted();
        }
        off += pair[0];
        on += pair[1];
        ratios.push_back(pair[0] > 0 ? pair[1] / pair[0] : 0);
        hookFirst = !hookFirst;
        if (!inverted) {
            state.SkipWithError("the script did not invert the picture");
            break;
        }
    }
    tav::script::countHookEnabled = true;
    std::remove(path.c_str());
    TAV_IPLFreeSrcBuffer32();
    TAV_IPLFreeDstBuffer32();
    TAV_DeleteImage();
    const double runs = static_cast<double>(state.iterations());
    state.counters["hook_on_ms"] = on / runs * 1e3;
    state.counters["hook_off_ms"] = off / runs * 1e3;
    // The median of the pairs' ratios: a pair disturbed by other work on the machine does not move it.
    std::sort(ratios.begin(), ratios.end());
    state.counters["hook_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["Mpixels_per_s_on"] = on > 0 ? runs * kSide * kSide / on / 1e6 : 0;
}
BENCHMARK(BM_CountHookCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
