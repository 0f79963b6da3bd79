// A private X display for tests that need a desktop: starts Xvfb on a free display number, points
// DISPLAY at it for this process, and ends it when the session goes out of scope.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tav::test {

class XvfbSession {
public:
    explicit XvfbSession(const char* screen = "1280x1024x24")
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        previousDisplay_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipeFds[0]);
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                ::dup2(devNull, 1);
                ::dup2(devNull, 2);
            }
            const std::string fd = std::to_string(pipeFds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        if (pid_ < 0) {
            ::close(pipeFds[0]);
            return;
        }
        // Xvfb writes the display number it chose, then a newline, once it accepts connections.
        std::string number;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipeFds[0]);
        if (number.empty()) {
            Stop();
            return;
        }
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XvfbSession()
    {
        Stop();
        if (previousDisplay_.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", previousDisplay_.c_str(), 1);
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool Ok() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

private:
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
};

} // namespace tav::test
