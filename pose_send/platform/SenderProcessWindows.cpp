// The sender's process on Windows: console control events, the performance counter with a
// waitable timer, and the console.
//
// winpthreads' clock_nanosleep refuses CLOCK_MONOTONIC at once, so the POSIX pacing would send
// without any: the wait here is the system's own.
#include <windows.h>

#include <conio.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "SenderProcess.h"

namespace posesend {
namespace {

// Asks CreateWaitableTimerExW for a timer that wakes on time rather than on the next 15.6 ms
// tick (Windows 10 1803 and later; older systems refuse it). The SDK of this compiler lacks it.
constexpr DWORD kHighResolutionTimer = 0x00000002;
// Windows ends the process this long after a console's closing was signalled, whatever the
// handler does; the summary needs far less.
constexpr DWORD kCloseWaitMilliseconds = 4000;

std::atomic<bool> stopRequested{false};
// Set on a stop request, so that a wait for the next datagram wakes at once. Manual reset: it
// stays set. Never closed: a handler may still be waiting on `sendingEnded` at exit.
HANDLE stopEvent = nullptr;
HANDLE sendingEnded = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    stopRequested = true;
    ::SetEvent(stopEvent);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning lets the system end the process, summary or not.
        ::WaitForSingleObject(sendingEnded, kCloseWaitMilliseconds);
    }
    return TRUE;
}

std::string SystemMessage(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(::GetLastError()) + ")";
}

std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string converted(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();  // the terminating zero
    return converted;
}

bool IsConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

// True when the program has a console window of its own, as when it is started from Explorer:
// the window closes with the program, before anyone has read what it printed.
bool AloneOnItsConsole() {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1 && IsConsole(STD_INPUT_HANDLE);
}

// File names and host names are printed in UTF-8, as the program has them; the console shows
// them so while the program runs and goes back to its own code page afterwards.
class Utf8Console {
  public:
    Utf8Console() : previous_(::GetConsoleOutputCP()) {
        if (previous_ != 0) {
            ::SetConsoleOutputCP(CP_UTF8);
        }
    }
    ~Utf8Console() {
        if (previous_ != 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::SetConsoleOutputCP(previous_);
        }
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    UINT previous_;  // 0 without a console
};

}  // namespace

StopRequests::StopRequests() {
    if (stopEvent == nullptr) {
        stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        sendingEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stopEvent == nullptr || sendingEnded == nullptr) {
            throw std::runtime_error(SystemMessage("cannot create an event"));
        }
    }
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
    ::SetEvent(sendingEnded);
}

bool StopRequests::requested() const {
    return stopRequested;
}

struct PacingClock::State {
    LARGE_INTEGER start{};
    double ticksPerSecond = 1;
    HANDLE timer = nullptr;
    bool periodRaised = false;  // timeBeginPeriod(1) in force, for a timer of the old kind
};

PacingClock::PacingClock(const StopRequests& stop)
    : stop_(stop), state_(std::make_unique<State>()) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    state_->ticksPerSecond = static_cast<double>(frequency.QuadPart);
    state_->timer =
        ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    if (state_->timer == nullptr) {
        // Without a high-resolution timer the system timer's period sets when a timer wakes:
        // 15.6 ms unless asked for 1 ms, and 1000 datagrams a second would leave in bursts.
        state_->periodRaised = ::timeBeginPeriod(1) == TIMERR_NOERROR;
        state_->timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        if (state_->timer == nullptr) {
            throw std::runtime_error(SystemMessage("cannot create a timer"));
        }
    }
    ::QueryPerformanceCounter(&state_->start);
}

PacingClock::~PacingClock() {
    ::CloseHandle(state_->timer);
    if (state_->periodRaised) {
        ::timeEndPeriod(1);
    }
}

double PacingClock::elapsed() const {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - state_->start.QuadPart) / state_->ticksPerSecond;
}

void PacingClock::sleepUntil(double seconds) const {
    // The timer runs on the system's interrupt time and the deadline on the performance
    // counter: a wake a hair early is waited out again.
    for (;;) {
        const double remaining = seconds - elapsed();
        if (remaining <= 0 || stop_.requested()) {
            return;
        }
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(std::ceil(remaining * 1e7));  // relative, 100 ns
        if (::SetWaitableTimer(state_->timer, &due, 0, nullptr, nullptr, FALSE) == 0) {
            throw std::runtime_error(SystemMessage("cannot set the timer"));
        }
        const HANDLE wakers[2] = {state_->timer, stopEvent};
        if (::WaitForMultipleObjects(2, wakers, FALSE, INFINITE) == WAIT_FAILED) {
            throw std::runtime_error(SystemMessage("cannot wait for the timer"));
        }
    }
}

std::FILE* StatusStream() {
    // The console, not _isatty: the C library also calls the NUL device a terminal.
    return IsConsole(STD_ERROR_HANDLE) ? stderr : IsConsole(STD_OUTPUT_HANDLE) ? stdout : nullptr;
}

int TerminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (GetConsoleScreenBufferInfo(console, &info) == 0) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace posesend

// wmain, so that arguments come as the user typed them, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(posesend::Utf8(argv[i]));
    }
    posesend::Utf8Console console;
    if (arguments.empty() && posesend::AloneOnItsConsole()) {
        // Started from Explorer: show how to use it, and keep the window open to be read.
        std::fputs(posesend::HelpText().c_str(), stdout);
        std::fputs(
            "\npose-send runs in a command prompt or PowerShell. Press a key to close this "
            "window.\n",
            stdout);
        std::fflush(stdout);
        static_cast<void>(_getch());
        return 0;
    }
    // Files dropped onto pose-send.exe in Explorer come as their names alone, never an option.
    bool dropped =
        std::none_of(arguments.begin(), arguments.end(),
                     [](const std::string& argument) { return argument.starts_with('-'); });
    if (!dropped || !posesend::AloneOnItsConsole()) {
        return posesend::RunPoseSend(arguments);
    }
    // The window closes with the process: the summary or the error stays until a key.
    int status = posesend::RunPoseSend(arguments);
    std::fputs("\nPress a key to close this window.\n", stdout);
    std::fflush(stdout);
    static_cast<void>(_getch());
    return status;
}
