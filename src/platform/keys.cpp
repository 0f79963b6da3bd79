#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/x11.h"

namespace tav::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long kEscapeKeysym = 0xFF1B;
// Decision: the key is sampled at most every 15 ms. A press by hand lasts several times longer, and
// each sample is a round trip to the display server.
constexpr Clock::duration kSampleInterval = std::chrono::milliseconds(15);

std::unique_ptr<XConnection> keyboard;
unsigned char escapeKeycode = 0;
bool escapeDown = false;
uint32_t escapePresses = 0;
uint32_t pressesReported = 0;
Clock::time_point lastSample;

bool SampleEscape() noexcept
{
    char keys[32] = {};
    keyboard->x->queryKeymap(keyboard->display, keys);
    return (keys[escapeKeycode >> 3] >> (escapeKeycode & 7)) & 1;
}

} // namespace

bool BeginKeyWatch() noexcept
{
    EndKeyWatch();
    keyboard = std::make_unique<XConnection>();
    if (!*keyboard) {
        keyboard.reset();
        return false;
    }
    escapeKeycode = keyboard->x->keysymToKeycode(keyboard->display, kEscapeKeysym);
    if (escapeKeycode == 0) {
        keyboard.reset();
        return false;
    }
    // A key already held when the watch starts is not a press.
    escapeDown = SampleEscape();
    lastSample = Clock::now();
    return true;
}

void EndKeyWatch() noexcept
{
    keyboard.reset();
    escapeDown = false;
    escapePresses = pressesReported = 0;
}

uint32_t EscapePresses() noexcept
{
    if (!keyboard)
        return escapePresses;
    const Clock::time_point now = Clock::now();
    if (now - lastSample < kSampleInterval)
        return escapePresses;
    lastSample = now;
    const bool down = SampleEscape();
    escapePresses += down && !escapeDown;
    escapeDown = down;
    return escapePresses;
}

bool EscapePressedSinceLastQuery() noexcept
{
    const uint32_t presses = EscapePresses();
    const bool pressed = presses != pressesReported;
    pressesReported = presses;
    return pressed;
}

void ConsoleOutput(const char* text, size_t length) noexcept
{
    std::fwrite(text, 1, length, stderr);
}

} // namespace tav::platform
