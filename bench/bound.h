// Timing of an operation against the memory-bandwidth bound of the bytes it must read and write,
// measured in the same iteration: the bound is a plain streaming loop over buffers of the same sizes.
// Counter "of_bound" = bound time / operation time (1.0 = the operation runs at the memory limit).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tav::bench {

// The streaming loops bounds are made of. Each touches every byte once, in address order.
struct Stream {
    // Reads n 64-bit words.
    static void Read(const void* p, size_t bytes) noexcept
    {
        const uint64_t* q = static_cast<const uint64_t*>(p);
        uint64_t sum = 0;
        for (size_t i = 0; i < bytes / 8; ++i)
            sum += q[i];
        benchmark::DoNotOptimize(sum);
    }
    // Reads both, writes to: to ^= from (an in-place update, as a merge makes).
    static void XorInto(void* to, const void* from, size_t bytes) noexcept
    {
        uint64_t* t = static_cast<uint64_t*>(to);
        const uint64_t* f = static_cast<const uint64_t*>(from);
        for (size_t i = 0; i < bytes / 8; ++i)
            t[i] ^= f[i];
        benchmark::ClobberMemory();
    }
    static void Fill(void* to, size_t bytes) noexcept
    {
        uint64_t* t = static_cast<uint64_t*>(to);
        for (size_t i = 0; i < bytes / 8; ++i)
            t[i] = i;
        benchmark::ClobberMemory();
    }
    static void Copy(void* to, const void* from, size_t bytes) noexcept
    {
        std::memcpy(to, from, bytes);
        benchmark::ClobberMemory();
    }
};

// Runs setup (untimed), then op and bound, timing each; the reported time is op's.
template <class Setup, class Op, class Bound>
void AgainstBound(benchmark::State& state, Setup&& setup, Op&& op, Bound&& bound)
{
    double opSeconds = 0, boundSeconds = 0;
    for (auto _ : state) {
        setup();
        const auto t0 = std::chrono::steady_clock::now();
        op();
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        bound();
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        opSeconds += seconds;
        boundSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["of_bound"] = boundSeconds / opSeconds;
    state.counters["bound_ms"] = 1000 * boundSeconds / runs;
}

} // namespace tav::bench
