// tavpaint under a private X display: synthetic mouse and keyboard input drives a session, and the
// picture it saves must equal the same calls made directly on the engine; a screenshot of the
// window must look like the checked-in one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document.h"
#include "effect_catalogue.h"
#include "stroke.h"
#include "tavwork.h"
#include "xvfb_session.h"

namespace tavpaint {
namespace {

// A file that is missing or can't be opened gives an empty string, so WaitFor can poll a report
// that does not exist yet.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the command's standard output to its end, so the call returns only once the command has
// closed it; xdotool's sleeps therefore hold up the test as well. If popen fails the result is
// empty, the same as for a command that prints nothing.
std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    return out;
}

// The program with its test report, on the display the session set.
class Program {
public:
    // Forks and execs the program, with the environment changed in the child alone. The display
    // must already be up, since the child inherits it. The old report is removed first because its
    // path depends only on the test's process id, and lines left by an earlier Program in the same
    // process would satisfy WaitFor at once.
    explicit Program(const std::string& file)
    {
        report_ = ::testing::TempDir() + "tavpaint_report_" + std::to_string(::getpid()) + ".txt";
        log_ = report_ + ".log";
        std::remove(report_.c_str());
        pid_ = ::fork();
        // In the child, both output streams go to the log that failure messages quote. If execl
        // fails, _exit ends the child with 127 without running the exit handlers or flushing the
        // stdio buffers it copied from the test process.
        if (pid_ == 0) {
            const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::dup2(fd, 1), ::dup2(fd, 2);
            ::setenv("GDK_BACKEND", "x11", 1);
            ::setenv("GSK_RENDERER", "cairo", 1);
            ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            ::setenv("GTK_A11Y", "none", 1);
            ::setenv("NO_AT_BRIDGE", "1", 1);
            ::setenv("GSETTINGS_BACKEND", "memory", 1);
            // No GL and no desktop file-system modules: nothing the leak checker cannot name.
            ::setenv("GDK_DEBUG", "gl-disable", 1);
            ::setenv("GIO_USE_VFS", "local", 1);
            ::setenv("TAVPAINT_TEST_REPORT", report_.c_str(), 1);
            ::execl(TAVPAINT_PATH, TAVPAINT_PATH, file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Ends a program that is still running and waits until it is gone. After a successful
    // WaitForExit pid_ is -1, so no signal goes to a process id that has already been reaped.
    ~Program()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::remove(report_.c_str());
        std::remove(log_.c_str());
    }

    // Waits until the report holds `count` lines starting with `prefix`; returns the last of them.
    std::string WaitFor(const std::string& prefix, int count = 1)
    {
        // The report is read again from its start on every pass, so `count` covers the whole run,
        // not just lines added since the last call. After 60 seconds the failure is recorded
        // without stopping the test, and the caller gets an empty string.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream lines(ReadAll(report_));
            std::string line, last;
            int seen = 0;
            while (std::getline(lines, line))
                if (line.rfind(prefix, 0) == 0)
                    ++seen, last = line;
            if (seen >= count)
                return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no '" << prefix << "' #" << count << " in the report:\n"
                      << ReadAll(report_) << "\nprogram output:\n"
                      << ReadAll(log_);
        return "";
    }

    // Exit status after the program was asked to quit, -1 when it did not end.
    int WaitForExit()
    {
        // Polls for up to 600 x 50 ms, about 30 seconds. A death by signal is mapped the way a
        // shell does it: signal 11 gives 128 + 11 = 139, so it can't be mistaken for a clean 0.
        for (int i = 0; i < 600 && pid_ > 0; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string Log() const { return ReadAll(log_); }

private:
    pid_t pid_ = -1;
    std::string report_, log_;
};

struct Window {
    std::string id;
    int canvasX = 0, canvasY = 0; // canvas widget origin inside the window
};

// Takes the canvas origin from the report and the window id from xdotool. If the layout line never
// comes, sscanf matches nothing and the origin stays 0, 0. The id is empty when no window was
// found, which callers must check before sending input.
Window FindWindow(Program& program)
{
    Window w;
    const std::string layout = program.WaitFor("canvas ");
    std::sscanf(layout.c_str(), "canvas %d %d", &w.canvasX, &w.canvasY);
    program.WaitFor("ready");
    std::istringstream ids(Shell("xdotool search --sync --onlyvisible --name tavpaint 2>/dev/null"));
    std::getline(ids, w.id);
    return w;
}

void Xdotool(const std::string& arguments) { Shell("xdotool " + arguments + " 2>/dev/null"); }

// A mouse stroke through canvas points, one motion event per point.
void MouseStroke(const Window& w, const std::vector<std::pair<int, int>>& points)
{
    auto at = [&](std::pair<int, int> p) {
        return "mousemove --window " + w.id + " " + std::to_string(w.canvasX + p.first) + " " +
               std::to_string(w.canvasY + p.second) + " sleep 0.15 ";
    };
    std::string script = at(points.front()) + "mousedown 1 sleep 0.15 ";
    for (size_t i = 1; i < points.size(); ++i)
        script += at(points[i]);
    Xdotool(script + "mouseup 1");
}

constexpr const char* kEffect = "Emboss";
const std::vector<std::pair<int, int>> kFirstStroke = {{120, 110}, {260, 110}, {420, 300}, {520, 300}};
const std::vector<std::pair<int, int>> kSecondStroke = {{140, 380}, {300, 200}, {560, 160}};
constexpr int kWandX = 600, kWandY = 600;

// The session's calls, made on the engine directly.
void Replay(Document& d)
{
    // The session sends no input for colours or brush, so these values have to equal the state the
    // program starts in, or the two pictures differ.
    const Colour banks[4] = {{200, 40, 40}, {40, 160, 60}, {40, 80, 200}, {240, 200, 40}};
    d.SetColourBanks(banks);
    d.SetBrush(BrushPresets()[0]);
    auto stroke = [&](const std::vector<std::pair<int, int>>& points) {
        d.BeginStroke({static_cast<double>(points[0].first), static_cast<double>(points[0].second), 1});
        for (size_t i = 1; i < points.size(); ++i)
            d.StrokeTo({static_cast<double>(points[i].first), static_cast<double>(points[i].second), 1});
        // The last point is given twice, the second time for the button release at the same spot.
        // Four points thus make one BeginStroke and four StrokeTo calls.
        d.StrokeTo({static_cast<double>(points.back().first), static_cast<double>(points.back().second), 1});
        d.EndStroke();
    };
    stroke(kFirstStroke);
    d.AddLayer();
    d.SetLayerMode(d.CurrentIndex(), "Multiply");
    stroke(kSecondStroke);
    d.Undo();
    d.Redo();
    d.SelectLayer(d.CurrentIndex() - 1);
    d.MagicWand(kWandX, kWandY, 5000, "Connected", false);
    d.ApplyEffect(kEffect, EffectControls{});
}

TEST(TavpaintSession, MouseSessionSavesWhatTheEngineReplayPaints)
{
    // Declared before the program so that it is destroyed after it: the program never outlives its
    // display in this scope.
    tav::test::XvfbSession display;
    ASSERT_TRUE(display.Ok());
    const std::string saved = ::testing::TempDir() + "tavpaint_session_" + std::to_string(::getpid()) + ".png";
    const std::string replayed = saved + ".replay.png";
    std::remove(saved.c_str());
    Program program(saved);
    const Window w = FindWindow(program);
    ASSERT_FALSE(w.id.empty()) << program.Log();

    // Each action waits for its report line before the next is sent, so slow handling can't
    // reorder the steps. The second stroke waits for a count of 2 because the first stroke's line
    // is still in the report.
    MouseStroke(w, kFirstStroke);
    program.WaitFor("stroke", 1);
    Xdotool("key ctrl+shift+n");
    program.WaitFor("layer added");
    Xdotool("key ctrl+m sleep 0.4 type Multiply");
    Xdotool("sleep 0.2 key Return");
    program.WaitFor("mode Multiply");
    MouseStroke(w, kSecondStroke);
    program.WaitFor("stroke", 2);
    Xdotool("key ctrl+z");
    program.WaitFor("undo");
    Xdotool("key ctrl+shift+z");
    program.WaitFor("redo");
    Xdotool("key alt+Page_Down");
    program.WaitFor("layer selected");
    Xdotool("key w");
    program.WaitFor("tool Magic wand");
    MouseStroke(w, {{kWandX, kWandY}});
    program.WaitFor("tool used");
    Xdotool(std::string("key ctrl+e sleep 0.4 type '") + kEffect + "'");
    // No control is touched between the two Returns, which matches the default EffectControls in
    // Replay.
    Xdotool("sleep 0.2 key Return sleep 0.6 key Return");
    program.WaitFor(std::string("effect ") + kEffect);
    Xdotool("key ctrl+s");
    program.WaitFor("saved");
    Xdotool("key ctrl+q");
    EXPECT_EQ(program.WaitForExit(), 0) << program.Log();

    Document replay;
    Replay(replay);
    ASSERT_TRUE(replay.Save(replayed));
    const std::string a = ReadAll(saved), b = ReadAll(replayed);
    // Two missing files would both read as empty and compare equal; the size check rules that out.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "the session's picture differs from the engine replay (" << saved << ", " << replayed << ")\n"
                        << program.Log();
    // Both strokes and the effect left marks: the saved page is not a blank canvas.
    ASSERT_EQ(TAV_ReadFromFile(saved.c_str()), 1);
    std::vector<uint8_t> rgba(static_cast<size_t>(TAV_GetNewRGBAWidth()) * TAV_GetNewRGBAHeight() * 4);
    TAV_GetNewRGBA32(rgba.data());
    // The size is read before TAV_DeleteNewRGBA, while the loaded picture is still held by the
    // library.
    const int width = TAV_GetNewRGBAWidth();
    TAV_DeleteNewRGBA();
    // Red channel only, the first of four bytes per pixel.
    auto px = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * width + x) * 4]; };
    EXPECT_LT(px(200, 110), 60);  // first stroke, black
    // The point lies on the segment from 300, 200 to 560, 160: halfway along in x, at 430, y is
    // 200 - 20 = 180.
    EXPECT_LT(px(430, 180), 60); // second stroke, multiplied
    // On a mismatch both pictures stay on disk, at the paths named in the failure message.
    if (a == b) {
        std::remove(saved.c_str());
        std::remove(replayed.c_str());
    }
}

// The engine's own reader gives the pixels of both pictures.
bool ReadPicture(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height)
{
    if (TAV_ReadFromFile(path.c_str()) != 1)
        return false;
    *width = TAV_GetNewRGBAWidth(), *height = TAV_GetNewRGBAHeight();
    rgba->resize(static_cast<size_t>(*width) * *height * 4);
    TAV_GetNewRGBA32(rgba->data());
    TAV_DeleteNewRGBA();
    return true;
}

TEST(TavpaintSession, WindowLooksLikeTheReferenceScreenshot)
{
    // A picture with strokes of several presets on layers in different modes.
    const std::string picture = ::testing::TempDir() + "tavpaint_shot_" + std::to_string(::getpid()) + ".png";
    {
        Document d;
        d.New(900, 700);
        d.SetColour({250, 236, 210});
        d.Gradient(0, 0, 0, 700, {170, 200, 235}, false);
        const std::vector<BrushSettings> presets = BrushPresets();
        const Colour colours[] = {{200, 40, 40}, {30, 60, 120}, {40, 140, 70}, {240, 170, 30}};
        for (int k = 0; k < 4; ++k) {
            d.AddLayer(k % 2 ? "Multiply" : "Normal");
            // Picks presets 0, 1, 0 and 5, so at least six must exist. The sizes run 20, 34, 48,
            // 62.
            BrushSettings b = presets[k == 3 ? 5 : k % 2];
            b.size = 20 + 14 * k;
            d.SetBrush(b);
            d.SetColour(colours[k]);
            d.BeginStroke({80, 120.0 + 140 * k, 0.2});
            for (int i = 1; i <= 40; ++i)
                d.StrokeTo({80 + i * 18.0, 120 + 140 * k + 60 * std::sin(i / 5.0 + k), 0.2 + 0.8 * i / 40});
            d.EndStroke();
        }
        ASSERT_TRUE(d.Save(picture));
    }
    tav::test::XvfbSession display;
    ASSERT_TRUE(display.Ok());
    const std::string shot = picture + ".shot.png";
    {
        Program program(picture);
        const Window w = FindWindow(program);
        ASSERT_FALSE(w.id.empty()) << program.Log();
        // Gives the window time to finish drawing after it has reported ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        Shell("import -window " + w.id + " " + shot + " 2>/dev/null");
    }
    std::vector<uint8_t> got, want;
    int gw = 0, gh = 0, ww = 0, wh = 0;
    ASSERT_TRUE(ReadPicture(shot, &got, &gw, &gh));
    // Comes before the reference is read, so a first reference can be made when none exists.
    if (std::getenv("TAVPAINT_UPDATE_SCREENSHOT")) {
        Shell("cp " + shot + " " + TAVPAINT_SCREENSHOT);
        GTEST_SKIP() << "reference screenshot written to " << TAVPAINT_SCREENSHOT;
    }
    ASSERT_TRUE(ReadPicture(TAVPAINT_SCREENSHOT, &want, &ww, &wh));
    // Equal sizes also keep the loop below inside `want`, which is indexed by the length of `got`.
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    // Tolerant: fonts or a theme detail may move a few pixels, a blank or broken window may not.
    long far = 0;
    double total = 0;
    for (size_t i = 0; i < got.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            // The bytes are promoted to int before the subtraction, so a negative difference does
            // not wrap. Alpha is left out.
            const int d = std::abs(got[i + c] - want[i + c]);
            total += d;
            far += d > 64;
        }
    const double pixels = static_cast<double>(gw) * gh;
    // The first limit catches a broad shift, the second a small area that is badly off. For a 1000
    // x 800 window there are 2,400,000 channel values: their differences must sum to less than
    // 14,400,000, and fewer than 72,000 may differ by more than 64.
    EXPECT_LT(total / (3 * pixels), 6.0);
    EXPECT_LT(far / (3 * pixels), 0.03);
    std::remove(picture.c_str());
    std::remove(shot.c_str());
}

} // namespace
} // namespace tavpaint
