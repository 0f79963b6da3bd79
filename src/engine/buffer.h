// Owning heap buffers and the one allocation function every large buffer goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace tav {

// All engine-owned blocks come from here. Returns null on failure (never throws). Blocks of a large
// page or more are backed by large pages where the system allows.
void* AllocateBytes(size_t bytes) noexcept;
// As AllocateBytes, with every byte zero. A large block comes zeroed from fresh pages, so nothing
// is written until its owner writes.
void* AllocateZeroedBytes(size_t bytes) noexcept;
void FreeBytes(void* block) noexcept;

// Test hook: when >= 0, the allocation after this many successful ones fails (then it counts on).
// -1 (the default) never fails.
extern int64_t allocationsUntilFailure;

// Owns count elements of T (uninitialised). Reset() may be called any number of times.
template <class T>
struct Buffer {
    T* data = nullptr;
    size_t count = 0;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept : data(std::exchange(other.data, nullptr)), count(std::exchange(other.count, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept
    {
        if (this != &other) {
            Reset();
            data = std::exchange(other.data, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    ~Buffer() { Reset(); }

    // Replaces the content with a fresh block of n elements; false (and empty) on failure.
    bool Allocate(size_t n) noexcept
    {
        Reset();
        // A zero-sized request still yields a valid block so "allocated" and "empty" stay distinct.
        void* block = AllocateBytes(n * sizeof(T) == 0 ? 1 : n * sizeof(T));
        if (!block)
            return false;
        data = static_cast<T*>(block);
        count = n;
        return true;
    }
    // As Allocate, but a failure throws std::bad_alloc (for bodies run under the export guard).
    void AllocateOrThrow(size_t n)
    {
        if (!Allocate(n))
            throw std::bad_alloc();
    }
    void Reset() noexcept
    {
        FreeBytes(data);
        data = nullptr;
        count = 0;
    }
    size_t Bytes() const noexcept { return count * sizeof(T); }
    explicit operator bool() const noexcept { return data != nullptr; }
    T* get() const noexcept { return data; }
    T& operator[](size_t i) const noexcept { return data[i]; }
};

} // namespace tav
