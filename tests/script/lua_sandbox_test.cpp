// Filter scripts from anywhere: every way out of the interpreter is closed, every run is bounded, and
// each hostile script ends through the error path with the host alive and the layer unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>

#include "platform/platform.h"
#include "script/lua_fixture.h"
#include "script/lua_sandbox.h"
#include "xvfb_session.h"

extern "C" {
#include <lauxlib.h>
}

extern char** environ;

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// The bytecode of a chunk, as luac would write it.
std::string Bytecode(const char* source)
{
    lua_State* L = luaL_newstate();
    std::string out;
    if (luaL_loadstring(L, source) == 0)
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t n, void* data) {
                static_cast<std::string*>(data)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &out);
    lua_close(L);
    return out;
}

// A Lua string literal holding any bytes.
std::string Literal(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes)
        out += "\\" + std::to_string(c);
    return out + "\"";
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class Sandbox : public LuaHost {
protected:
    std::string box = ScratchPath("box");
    void SetUp() override
    {
        LuaHost::SetUp();
        fs::remove_all(box);
        fs::create_directories(box);
        std::ofstream(box + "/victim.txt") << "keep me";
        std::ofstream(box + "/chunk.luac", std::ios::binary) << Bytecode(("os.execute('touch " + box + "/MARK')").c_str());
        ::setenv("TAVWORK_LUA_TIMEOUT", "2", 1);
        ::setenv("TAVWORK_LUA_MEMORY_MB", "64", 1);
    }
    void TearDown() override
    {
        fs::remove_all(box);
        LuaHost::TearDown();
    }
    // Every file under the box with its contents.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(box)) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
        return files;
    }
    // Runs the file at path and checks the error path: one message box saying `want`, the layer and
    // the box unchanged, no child process.
    void ExpectRefused(const std::string& path, const std::string& want)
    {
        const std::map<std::string, std::string> files = Files();
        const std::vector<uint16_t> layer = LayerPixels();
        const int32_t boxes = platform::messageBoxCount;
        TAV_LuaFilterRun(path.c_str(), 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(platform::messageBoxCount, boxes + 1);
        EXPECT_STREQ(platform::lastMessageBoxCaption, "Lua Script Error");
        EXPECT_NE(std::string(platform::lastMessageBoxText).find(want), std::string::npos)
            << platform::lastMessageBoxText;
        EXPECT_EQ(LayerPixels(), layer);
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1); // no child, running or finished
        EXPECT_EQ(errno, ECHILD);
    }
    void ExpectScriptRefused(const std::string& script, const std::string& want)
    {
        const std::string path = ScriptPath();
        // The first write would reach the layer if the script ended normally.
        std::ofstream(path, std::ios::binary) << "set_rgb(0, 0, 1, 1, 1)\n" << Replace(script, "BOX", box);
        ExpectRefused(path, want);
        std::remove(path.c_str());
    }
};

TEST_F(Sandbox, HostileScriptsEndThroughTheErrorPath)
{
    const std::string dumped = Literal(Bytecode(("os.execute('touch " + box + "/MARK')").c_str()));
    struct Case {
        std::string script, want;
    };
    const Case cases[] = {
        // Commands, files and native code.
        {"os.execute('touch BOX/MARK')", "execute"},
        {"io.popen('touch BOX/MARK')", "io"},
        {"io.open('BOX/victim.txt', 'w'):write('x')", "io"},
        {"io.output('BOX/victim.txt') io.write('x')", "io"},
        {"for line in io.lines('BOX/victim.txt') do error(line) end", "io"},
        {"error(io.open('BOX/victim.txt'):read('*a'))", "io"},
        {"assert(os.remove('BOX/victim.txt'))", "remove"},
        {"assert(os.rename('BOX/victim.txt', 'BOX/moved.txt'))", "rename"},
        {"assert(os.tmpname())", "tmpname"},
        {"assert(package.loadlib('BOX/probe.so', 'f'))", "package"},
        {"package.cpath = 'BOX/?.so' require('mod')", "package"},
        {"require('io')", "require"},
        {"setmetatable(_G, nil) local t = getfenv(0) t.io.open('BOX/new.txt', 'w')", "io"},
        // Bytecode in every form.
        {"assert(loadstring(string.dump(function() end)))()", "precompiled"},
        {"assert(loadstring(" + dumped + "))()", "precompiled"},
        {"local n = 0 assert(load(function() n = n + 1 if n == 1 then return " + dumped + " end end))()",
         "precompiled"},
        {"assert(loadfile('BOX/chunk.luac'))()", "loadfile"},
        {"dofile('BOX/chunk.luac')", "dofile"},
        // Ending the host.
        {"assert(pcall(os.exit, 77))", "nil value"},
        {"os.exit(77)", "exit"},
        // Time and memory.
        {"while true do end", "ran out of time"},
        {"local function loop() while true do pcall(loop) end end loop()", "ran out of time"},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 65536) .. #t end", "not enough memory"},
        {"local s = 'x' while true do s = s .. s end", "not enough memory"},
        {"string.rep('', 1e15) string.rep('ab', 1e15)", "resulting string too large"},
        {"collectgarbage('stop')", "collectgarbage"},
        // Recursion in Lua, through C calls, through coroutines and in the pattern matcher.
        {"local function f(n) return 1 + f(n + 1) end f(1)", "stack overflow"},
        {"local function f() local ok, e = pcall(f) error(e, 0) end f()", "stack overflow"},
        {"local function f() coroutine.wrap(f)() end f()", ".lua:2:"},
        {"string.find(string.rep('a', 100000), string.rep('a?', 100000))", "pattern too complex"},
        {"string.rep('a', 100000):gsub(string.rep('(a)', 5000), '')", "pattern too complex"},
        // Error objects that are not strings.
        {"error({})", "(error object is a table value)"},
        {"error(setmetatable({}, {__tostring = function() os.exit(1) end}))", "table value"},
        {"error()", "(error object is a nil value)"},
        {"error(42)", "42"},
        {"error(coroutine.create(function() end))", "thread value"},
        // Errors inside metamethods, comparators and coroutines.
        {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil "
         "for i = 1, 1e7 do local t = {i} end",
         "newproxy"},
        {"setmetatable({}, {__gc = function() error('in gc') end}) for i = 1, 1e6 do local t = {i} end "
         "error('the collector ignores __gc of tables')",
         "ignores"},
        {"local t = setmetatable({}, {__index = function() error('in index') end}) local x = t.x", "in index"},
        {"table.sort({3, 2, 1}, function() error('in sort') end)", "in sort"},
        {"coroutine.wrap(function() error('in coroutine') end)()", "in coroutine"},
        {"error(select(2, coroutine.resume(coroutine.create(function() error({}) end))))", "table value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The endless loops meet a short limit; every other script gets one long enough that a loaded
        // machine still ends it by its own error rather than by the clock.
        ::setenv("TAVWORK_LUA_TIMEOUT", c.want == "ran out of time" ? "1" : "60", 1);
        ExpectScriptRefused(c.script, c.want);
    }
    // The host still runs scripts normally.
    Run("set_rgb(0, 0, 1, 1, 1)");
    EXPECT_EQ(Px(0, 0, 0), 255 << 8);
}

TEST_F(Sandbox, PrecompiledScriptFilesAreRefusedBeforeLoading)
{
    const std::string bytecode = Bytecode(("set_rgb(0, 0, 1, 1, 1) os.execute('touch " + box + "/MARK')").c_str());
    for (const std::string& bytes : {bytecode, "#!/usr/bin/lua\n" + bytecode}) {
        SCOPED_TRACE(bytes.substr(0, 4));
        const std::string path = ScriptPath();
        std::ofstream(path, std::ios::binary) << bytes;
        ExpectRefused(path, "precompiled (binary) chunks are not accepted");
        std::remove(path.c_str());
    }
}

TEST_F(Sandbox, NothingRemovedIsReachable)
{
    // Every table reachable from the globals, through fields, metatables and function environments,
    // holds none of the names of the closed libraries and functions.
    Run(R"lua(
        local banned = {io = 1, package = 1, debug = 1, require = 1, module = 1, dofile = 1, loadfile = 1,
            execute = 1, popen = 1, exit = 1, getenv = 1, tmpname = 1, setlocale = 1,
            loadlib = 1, cpath = 1, sethook = 1, getregistry = 1, lines = 1, output = 1, input = 1, newproxy = 1}
        local seen, queue, found = {}, {_G, getmetatable(""), getfenv(0)}, {}
        while #queue > 0 do
            local v = table.remove(queue)
            if (type(v) == "table" or type(v) == "function") and not seen[v] then
                seen[v] = true
                if type(v) == "table" then
                    for k, x in pairs(v) do
                        if banned[k] then found[#found + 1] = k end
                        queue[#queue + 1] = k
                        queue[#queue + 1] = x
                    end
                    queue[#queue + 1] = getmetatable(v)
                else
                    queue[#queue + 1] = getfenv(v)
                end
            end
        end
        if #found == 0 and not os.remove and not os.rename and os.clock and os.time and os.date and os.difftime and string.format and
            table.concat and math.floor and coroutine.wrap and collectgarbage("count") > 0 then
            set_rgb(0, 0, 1, 1, 1)
        else
            message_box(table.concat(found, " "), "reachable")
        end
    )lua");
    EXPECT_EQ(Px(0, 0, 0), 255 << 8) << platform::lastMessageBoxText;
}

TEST_F(Sandbox, TextChunksStillLoad)
{
    // The replaced loaders keep their results: a function for text, nil and Lua's message on a
    // syntax error; string functions keep theirs under the pattern bound.
    Run(R"lua(
        local f = assert(loadstring("return 1 + ..."))
        local parts, n = {"return ", "2 * 3"}, 0
        local g = assert(load(function() n = n + 1 return parts[n] end, "=pieces"))
        local bad, message = loadstring("return +", "=bad")
        local ok = f(41) == 42 and g() == 6 and bad == nil and message:find("bad:1:") == 1
        ok = ok and ("a,b,,c"):gsub(",", ";") == "a;b;;c" and ("x=12"):match("(%w)=(%d+)") == "x"
        ok = ok and string.rep("ab", 3) == "ababab" and string.rep("ab", 2.9) == "abab" and string.find("a+b", "+", 1, true) == 2
        if ok then set_rgb(0, 0, 1, 1, 1) end
    )lua");
    EXPECT_EQ(Px(0, 0, 0), 255 << 8) << platform::lastMessageBoxText;
}

TEST_F(Sandbox, MemoryBudgetHolds)
{
    // At 16 MB the script runs out of memory, catches it, and finds itself below the budget.
    ::setenv("TAVWORK_LUA_MEMORY_MB", "16", 1);
    Run(R"lua(
        local t = {}
        local ok = pcall(function() while true do t[#t + 1] = string.rep("x", 65536) .. #t end end)
        local kb = collectgarbage("count")
        t = nil
        if not ok and kb <= 16 * 1024 and kb > 12 * 1024 then set_rgb(0, 0, 1, 1, 1) end
    )lua");
    EXPECT_EQ(Px(0, 0, 0), 255 << 8) << platform::lastMessageBoxText;
    // The same 24 MB string fails at 16 MB and fits at 128 MB.
    const std::string big = "local s = string.rep('x', 24 * 2^20) set_rgb(1, 0, 1, 1, 1)";
    Run(big);
    EXPECT_EQ(Px(1, 0, 0), 100 << 8);
    EXPECT_NE(std::string(platform::lastMessageBoxText).find("too large"), std::string::npos);
    ::setenv("TAVWORK_LUA_MEMORY_MB", "128", 1);
    Run(big);
    EXPECT_EQ(Px(1, 0, 0), 255 << 8);
}

TEST(SandboxLimits, ComeFromTheEnvironment)
{
    struct Case {
        const char *memory, *timeout;
        size_t wantBytes;
        double wantSeconds;
    };
    ::unsetenv("TAVWORK_LUA_MEMORY_MB");
    ::unsetenv("TAVWORK_LUA_TIMEOUT");
    const size_t fallback = script::LimitsFromEnvironment().memoryBytes;
    EXPECT_GT(fallback, 0u);
    EXPECT_LE(fallback, size_t{1} << 30);
    EXPECT_EQ(script::LimitsFromEnvironment().timeoutSeconds, 0.0);
    for (const Case& c : {Case{"300", "2.5", 300u << 20, 2.5}, Case{"0", "0", fallback, 0},
                          Case{"-5", "-1", fallback, 0}, Case{"12abc", "soon", fallback, 0}}) {
        SCOPED_TRACE(testing::Message() << c.memory << " MB, " << c.timeout << " s");
        ::setenv("TAVWORK_LUA_MEMORY_MB", c.memory, 1);
        ::setenv("TAVWORK_LUA_TIMEOUT", c.timeout, 1);
        EXPECT_EQ(script::LimitsFromEnvironment().memoryBytes, c.wantBytes);
        EXPECT_EQ(script::LimitsFromEnvironment().timeoutSeconds, c.wantSeconds);
    }
}

// A loop of 100 million iterations: it would finish and write the layer if nothing stopped it.
const char* const kLongLoop = "local x = 0 for i = 1, 1e8 do x = x + math.sin(i) end set_rgb(0, 0, 1, 1, 1)";

TEST_F(Sandbox, LongLoopEndsAtTheTimeLimit)
{
    ::setenv("TAVWORK_LUA_TIMEOUT", "0.05", 1);
    const std::string path = ScriptPath();
    std::ofstream(path) << kLongLoop;
    ExpectRefused(path, "ran out of time");
    EXPECT_NE(std::string(platform::lastMessageBoxText).find("0.05 seconds"), std::string::npos);
    std::remove(path.c_str());
}

// Presses Escape on the private display after a pause, holding it for half a second.
pid_t PressEscapeSoon()
{
    const char* argv[] = {"sh", "-c", "sleep 0.3; xdotool keydown Escape; sleep 0.5; xdotool keyup Escape", nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

TEST_F(Sandbox, EscapeOnTheDesktopCancelsTheRun)
{
    XvfbSession display;
    ASSERT_TRUE(display.Ok());
    ::setenv("TAVWORK_LUA_TIMEOUT", "60", 1);
    const std::vector<uint16_t> layer = LayerPixels();
    const int32_t boxes = platform::messageBoxCount;
    const pid_t presser = PressEscapeSoon();
    ASSERT_GT(presser, 0);
    Run(kLongLoop);
    int status = -1;
    ::waitpid(presser, &status, 0);
    EXPECT_EQ(status, 0) << "xdotool failed";
    EXPECT_EQ(platform::messageBoxCount, boxes + 1);
    EXPECT_NE(std::string(platform::lastMessageBoxText).find("cancelled"), std::string::npos)
        << platform::lastMessageBoxText;
    EXPECT_EQ(LayerPixels(), layer);
}

TEST_F(Sandbox, IsEscapeReadsTheDesktopKey)
{
    // Without the hook the script sees the press itself, once.
    XvfbSession display;
    ASSERT_TRUE(display.Ok());
    script::countHookEnabled = false;
    const pid_t presser = PressEscapeSoon();
    ASSERT_GT(presser, 0);
    Run(R"lua(
        local start, presses = os.clock(), 0
        while os.clock() - start < 3 and presses == 0 do presses = presses + is_escape() end
        local later = 0
        for i = 1, 100 do later = later + is_escape() end
        if presses == 1 and later == 0 then set_rgb(0, 0, 1, 1, 1) end
    )lua");
    script::countHookEnabled = true;
    ::waitpid(presser, nullptr, 0);
    EXPECT_EQ(Px(0, 0, 0), 255 << 8) << platform::lastMessageBoxText;
}

TEST_F(Sandbox, PrintGoesToStandardErrorAndIsNoMessageBox)
{
    const int32_t boxes = platform::messageBoxCount;
    testing::internal::CaptureStderr();
    Run("print('one', 2, nil, true) set_rgb(0, 0, 1, 1, 1)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one\t2\tnil\ttrue\n");
    EXPECT_EQ(platform::messageBoxCount, boxes);
    EXPECT_EQ(Px(0, 0, 0), 255 << 8);
}

TEST_F(Sandbox, FuzzSeedsAndCrashersRunThroughTheHost)
{
    // Every Lua file of the fuzz corpus, of the crashers and of the examples ends, with the host alive.
    ::setenv("TAVWORK_LUA_TIMEOUT", "0.5", 1);
    TAV_SetStartDir(dir.c_str());
    size_t ran = 0;
    const fs::path data = TAV_TEST_DATA_DIR;
    for (const fs::path& folder : {data / "fuzz" / "lua", data / "crashers", data / ".." / ".." / "share" / "tavwork" / "lua"}) {
        if (!fs::exists(folder))
            continue;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.path().extension() != ".lua")
                continue;
            SCOPED_TRACE(e.path().string());
            TAV_LuaFilterRun(e.path().c_str(), 500, 500, 500, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
            ++ran;
        }
    }
    EXPECT_GT(ran, 3u);
}

} // namespace
} // namespace tav::test
