#include "script/lua_sandbox.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

// Everything here runs under Lua's longjmp-based errors: no object with a destructor is alive across
// a call that can raise.

namespace tav::script {

bool countHookEnabled = true;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kDefaultMemoryBytes = size_t{1} << 30;
// Decision: the hook runs every 4096 instructions: a few microseconds of script, so Escape and the
// time limit act at once, and the hook's own cost (one clock read) disappears in the count.
constexpr int kHookInstructions = 4096;
// Lua's pattern matcher recurses once per quantifier or capture and has no depth limit of its own;
// 200 matches the interpreter's own limit on nested C calls.
constexpr int kMaxPatternItems = 200;
constexpr double kMaxTimeoutSeconds = 1e9;

const char* const kBinaryRefused = "precompiled (binary) chunks are not accepted; only script text is";

enum class Stop : uint8_t { kNone, kCancelled, kTimedOut };

struct Sandbox {
    size_t used = 0;
    size_t budget = 0;
    bool timed = false;
    bool watchEscape = false;
    Clock::time_point deadline;
    Stop stop = Stop::kNone;
    int cancelledRef = LUA_NOREF, timedOutRef = LUA_NOREF;
    char cancelledText[96] = {};
    char timedOutText[160] = {};
};

Sandbox sandbox;

// Lua's allocator: frees at size 0, never fails to shrink, and fails (Lua then raises "not enough
// memory") when growing would pass the budget. Lua passes each block's size back, so no header is needed.
void* Allocate(void*, void* pointer, size_t oldSize, size_t newSize) noexcept
{
    if (!pointer)
        oldSize = 0;
    if (newSize == 0) {
        std::free(pointer);
        sandbox.used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && newSize - oldSize > sandbox.budget - sandbox.used)
        return nullptr;
    void* block = std::realloc(pointer, newSize);
    if (!block) {
        if (newSize > oldSize)
            return nullptr;
        block = pointer; // a shrink that realloc refused keeps the larger block
    }
    sandbox.used = sandbox.used - oldSize + newSize;
    return block;
}

// Polls Escape and the clock; once either has ended the run, every instruction raises the same error,
// so a pcall in the script only catches it for one instruction.
void CountHook(lua_State* L, lua_Debug*)
{
    if (sandbox.stop == Stop::kNone) {
        if (sandbox.watchEscape && platform::EscapePresses() != 0)
            sandbox.stop = Stop::kCancelled;
        else if (sandbox.timed && Clock::now() >= sandbox.deadline)
            sandbox.stop = Stop::kTimedOut;
        else
            return;
    }
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    // The texts were interned when the state opened, so raising allocates nothing.
    lua_rawgeti(L, LUA_REGISTRYINDEX, sandbox.stop == Stop::kCancelled ? sandbox.cancelledRef : sandbox.timedOutRef);
    lua_error(L);
}

// ---- Replacements of library functions --------------------------------------------------------------

bool IsBinaryChunk(const char* text, size_t length) noexcept { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

// nil and the message after a failed load, the function after a good one.
int LoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LoadString(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (IsBinaryChunk(text, length))
        return luaL_error(L, "%s", kBinaryRefused);
    return LoadResult(L, luaL_loadbuffer(L, text, length, name));
}

struct PieceReader {
    bool first = true;
    bool binary = false;
};

// The pieces of load's reader function; the first piece decides between text and bytecode, so a
// binary first piece ends the chunk before the loader sees it.
const char* ReadPiece(lua_State* L, void* data, size_t* size)
{
    auto& reader = *static_cast<PieceReader*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    *size = 0;
    if (lua_isnil(L, -1))
        return nullptr;
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    const bool first = reader.first;
    reader.first = false;
    if (first && IsBinaryChunk(piece, *size)) {
        reader.binary = true;
        *size = 0;
        return nullptr;
    }
    return piece;
}

int Load(lua_State* L)
{
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3); // the function, the name and a slot that keeps the current piece alive
    PieceReader reader;
    const int status = lua_load(L, ReadPiece, &reader, name);
    if (reader.binary)
        return luaL_error(L, "%s", kBinaryRefused);
    return LoadResult(L, status);
}

// Decision: of collectgarbage only "count" remains; stopping the collector or retuning it is a way
// to hold memory, and a full collection on demand is time the script can spend without instructions.
int CollectGarbage(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "count") != 0)
        return luaL_error(L, "collectgarbage: only \"count\" is available to scripts");
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
    return 1;
}

// print as the base library has it, to the console the message boxes use.
int Print(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            platform::ConsoleOutput("\t", 1);
        platform::ConsoleOutput(text, length);
        lua_pop(L, 1);
    }
    platform::ConsoleOutput("\n", 1);
    return 0;
}

// Calls the library function in upvalue 1 with this call's arguments and returns all its results.
int CallOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// string.find, match, gmatch and gsub with a bound on the matcher's recursion: each "(", ")" and
// quantifier of the pattern may add one level, so the pattern may hold only so many of them.
int PatternFunction(lua_State* L)
{
    luaL_checkstring(L, 1);
    const char* pattern = luaL_checkstring(L, 2);
    const bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
    int items = 0;
    for (const char* p = pattern; *p && !plain; ++p)
        items += std::strchr("()*+-?", *p) != nullptr;
    if (items > kMaxPatternItems)
        return luaL_error(L, "pattern too complex");
    return CallOriginal(L);
}

// string.rep without its two traps: an empty text repeated a huge number of times loops without end
// and without instructions, and a result past the budget is refused before it is built.
int StringRep(lua_State* L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number times = luaL_checknumber(L, 2);
    if (length == 0 || !(times >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (times >= 2147483648.0 || times * static_cast<lua_Number>(length) > static_cast<lua_Number>(sandbox.budget))
        return luaL_error(L, "resulting string too large");
    return CallOriginal(L);
}

void Wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper, int extra = -1)
{
    lua_getfield(L, table, name);
    int upvalues = 1;
    if (extra >= 0) {
        lua_pushboolean(L, extra);
        upvalues = 2;
    }
    lua_pushcclosure(L, wrapper, upvalues);
    lua_setfield(L, table, name);
}

void SetFunction(lua_State* L, int table, const char* name, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    lua_setfield(L, table, name);
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Clears every field of the table at index except those named; the table is shared with the
// registry's list of loaded libraries, so nothing removed stays reachable there.
void KeepOnly(lua_State* L, int table, std::initializer_list<const char*> kept)
{
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        bool keep = false;
        if (lua_type(L, -1) == LUA_TSTRING)
            for (const char* name : kept)
                keep = keep || std::strcmp(lua_tostring(L, -1), name) == 0;
        if (!keep) {
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, table); // clearing a field that exists is allowed during traversal
        }
    }
}

void Intern(lua_State* L, const char* text, int& ref)
{
    lua_pushstring(L, text);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

} // namespace

SandboxLimits LimitsFromEnvironment() noexcept
{
    SandboxLimits limits;
    // Decision: where the machine has less than 2 GiB, half of it; an error is better than swapping.
    const uint64_t physical = platform::GetMemoryStatus().totalPhys;
    limits.memoryBytes = physical > 0 && physical / 2 < kDefaultMemoryBytes ? static_cast<size_t>(physical / 2)
                                                                           : kDefaultMemoryBytes;
    const char* memory = std::getenv("TAVWORK_LUA_MEMORY_MB");
    if (memory && *memory >= '0' && *memory <= '9') {
        char* end = nullptr;
        const unsigned long long mb = std::strtoull(memory, &end, 10);
        if (*end == '\0' && mb > 0 && mb <= SIZE_MAX / kMiB / 2)
            limits.memoryBytes = static_cast<size_t>(mb) * kMiB;
    }
    const char* timeout = std::getenv("TAVWORK_LUA_TIMEOUT");
    if (timeout && *timeout) {
        char* end = nullptr;
        const double seconds = std::strtod(timeout, &end);
        if (*end == '\0' && seconds > 0 && seconds <= kMaxTimeoutSeconds)
            limits.timeoutSeconds = seconds;
    }
    return limits;
}

bool OpenScriptFile(const char* path, ScriptFile& script, char* error, size_t errorBytes) noexcept
{
    script.extraLine = false;
    script.file = std::fopen(path, "r");
    if (!script.file) {
        std::snprintf(error, errorBytes, "cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    // As Lua's own loader: a first line starting with '#' is skipped, and the byte after it decides.
    int c = std::getc(script.file);
    if (c == '#') {
        script.extraLine = true;
        while ((c = std::getc(script.file)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(script.file);
    }
    if (std::ferror(script.file)) {
        std::snprintf(error, errorBytes, "cannot read %s: %s", path, std::strerror(errno));
        CloseScriptFile(script);
        return false;
    }
    if (c == LUA_SIGNATURE[0]) {
        std::snprintf(error, errorBytes, "%s: %s", path, kBinaryRefused);
        CloseScriptFile(script);
        return false;
    }
    if (c != EOF)
        std::ungetc(c, script.file);
    return true;
}

void CloseScriptFile(ScriptFile& script) noexcept
{
    if (script.file)
        std::fclose(script.file);
    script.file = nullptr;
}

lua_State* NewSandbox(const SandboxLimits& limits) noexcept
{
    sandbox = Sandbox{};
    sandbox.budget = limits.memoryBytes;
    sandbox.watchEscape = limits.watchEscape;
    if (limits.timeoutSeconds > 0) {
        sandbox.timed = true;
        sandbox.deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.timeoutSeconds));
    }
    std::snprintf(sandbox.cancelledText, sizeof sandbox.cancelledText, "script cancelled: Escape was pressed");
    std::snprintf(sandbox.timedOutText, sizeof sandbox.timedOutText,
                  "script ran out of time: it ran longer than the limit of %g seconds (TAVWORK_LUA_TIMEOUT)",
                  limits.timeoutSeconds);
    return lua_newstate(Allocate, nullptr);
}

void OpenSandboxLibraries(lua_State* L)
{
    // base (with coroutine), string, table, math and the clock and calendar of os. Decision: io,
    // package (require, module, loadlib), debug, dofile and loadfile are never opened, and newproxy
    // goes too: it is the only way a script could make a userdata, whose __gc the interpreter runs
    // with hooks switched off, so a finalizer that loops could never be stopped.
    OpenLibrary(L, "", luaopen_base);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L, LUA_OSLIBNAME, luaopen_os);

    lua_getglobal(L, LUA_OSLIBNAME);
    KeepOnly(L, lua_gettop(L), {"clock", "time", "date", "difftime"});
    lua_pop(L, 1);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, globals, "dofile");
    lua_pushnil(L);
    lua_setfield(L, globals, "loadfile");
    lua_pushnil(L);
    lua_setfield(L, globals, "newproxy");
    SetFunction(L, globals, "print", Print);
    SetFunction(L, globals, "load", Load);
    SetFunction(L, globals, "loadstring", LoadString);
    SetFunction(L, globals, "collectgarbage", CollectGarbage);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_STRLIBNAME);
    const int string = lua_gettop(L);
    Wrap(L, string, "find", PatternFunction, 1);
    Wrap(L, string, "match", PatternFunction, 0);
    Wrap(L, string, "gmatch", PatternFunction, 0);
    Wrap(L, string, "gsub", PatternFunction, 0);
    Wrap(L, string, "rep", StringRep);
    lua_pop(L, 1);

    Intern(L, sandbox.cancelledText, sandbox.cancelledRef);
    Intern(L, sandbox.timedOutText, sandbox.timedOutRef);
    // Without a limit or a key to watch the hook could never act, and it costs a few percent of
    // every instruction, so it is left out.
    if (countHookEnabled && (sandbox.timed || sandbox.watchEscape))
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInstructions);
}

namespace {

const char* ReadScript(lua_State*, void* data, size_t* size)
{
    auto& script = *static_cast<ScriptFile*>(data);
    if (script.extraLine) {
        script.extraLine = false;
        *size = 1;
        return "\n";
    }
    *size = std::feof(script.file) ? 0 : std::fread(script.buffer, 1, sizeof script.buffer, script.file);
    return *size > 0 ? script.buffer : nullptr;
}

} // namespace

void LoadScriptFile(lua_State* L, ScriptFile& script, const char* path)
{
    lua_pushfstring(L, "@%s", path);
    const int status = lua_load(L, ReadScript, &script, lua_tostring(L, -1));
    if (std::ferror(script.file))
        luaL_error(L, "cannot read %s", path);
    if (status != 0)
        lua_error(L);
    lua_remove(L, -2);
}

void FailureText(lua_State* L, char* text, size_t bytes) noexcept
{
    if (sandbox.stop != Stop::kNone) {
        std::snprintf(text, bytes, "%s", sandbox.stop == Stop::kCancelled ? sandbox.cancelledText : sandbox.timedOutText);
        return;
    }
    switch (lua_type(L, -1)) {
    case LUA_TSTRING:
        std::snprintf(text, bytes, "%s", lua_tostring(L, -1));
        break;
    case LUA_TNUMBER:
        std::snprintf(text, bytes, LUA_NUMBER_FMT, lua_tonumber(L, -1));
        break;
    default:
        std::snprintf(text, bytes, "(error object is a %s value)", lua_typename(L, lua_type(L, -1)));
        break;
    }
}

void CloseSandbox(lua_State* L) noexcept
{
    // Scripts cannot make a userdata, so no finalizer of theirs runs here.
    if (L)
        lua_close(L);
    sandbox.used = 0;
}

} // namespace tav::script
