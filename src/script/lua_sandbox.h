// The Lua state a filter script runs in. Scripts come from anywhere, so the state reaches no files,
// commands, native code or bytecode, and each run is bounded in memory and, on request, in time;
// Escape on the desktop cancels it.
#pragma once

#include <cstddef>
#include <cstdio>

extern "C" {
#include <lua.h>
}

namespace tav::script {

struct SandboxLimits {
    size_t memoryBytes = 0;     // every block of the state counts
    double timeoutSeconds = 0;  // wall clock; 0 means no limit
    bool watchEscape = false;   // the desktop's Escape key cancels the run
};

// TAVWORK_LUA_MEMORY_MB (default 1 GiB, or half the physical memory of a smaller machine) and
// TAVWORK_LUA_TIMEOUT (seconds, fractions allowed; unset means no limit).
SandboxLimits LimitsFromEnvironment() noexcept;

// The count hook that ends a cancelled or overdue run, installed when there is a time limit or an
// Escape key to watch; the benchmarks switch it off to measure it.
extern bool countHookEnabled;

// A script file opened for loading. A precompiled chunk is refused here, before any state exists.
struct ScriptFile {
    std::FILE* file = nullptr;
    bool extraLine = false; // a first "#" line was skipped; its line break still counts
    char buffer[4096];
};
// False with the message to show (Lua's wording where Lua has one) when the file cannot be used.
bool OpenScriptFile(const char* path, ScriptFile& script, char* error, size_t errorBytes) noexcept;
void CloseScriptFile(ScriptFile& script) noexcept;

// A state whose memory comes from a counting allocator with the budget; null when even the empty
// state does not fit. One sandbox exists at a time.
lua_State* NewSandbox(const SandboxLimits& limits) noexcept;
// Opens the libraries scripts may use and installs the count hook. Runs inside a protected call.
void OpenSandboxLibraries(lua_State* L);
// Pushes the file's chunk (chunk name "@path") or raises Lua's error. Runs inside a protected call.
void LoadScriptFile(lua_State* L, ScriptFile& script, const char* path);
// The failed run's message: the cancel or time-out text when the hook ended it, else the error
// object on top of the stack as text. Allocates nothing inside the state.
void FailureText(lua_State* L, char* text, size_t bytes) noexcept;
// Closes the state; harmless on null.
void CloseSandbox(lua_State* L) noexcept;

} // namespace tav::script
