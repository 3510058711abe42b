// The sender's process on POSIX: signals, CLOCK_MONOTONIC, the terminal and the standard
// descriptors.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "PoseSendError.h"
#include "SenderProcess.h"

namespace posesend {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
// What the signals did before, given back once sending has ended.
struct sigaction previousInterrupt {};
struct sigaction previousTermination {};
struct sigaction previousHangUp {};

extern "C" void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

StopRequests::StopRequests() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal must cut a long wait short
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTermination);
    // A terminal that closes ends the run as Ctrl-C does, the terminal's settings given back.
    sigaction(SIGHUP, &action, &previousHangUp);
}

StopRequests::~StopRequests() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTermination, nullptr);
    sigaction(SIGHUP, &previousHangUp, nullptr);
}

bool StopRequests::requested() const {
    return stopRequested != 0;
}

struct PacingClock::State {
    timespec start{};
};

PacingClock::PacingClock(const StopRequests& stop)
    : stop_(stop), state_(std::make_unique<State>()) {
    clock_gettime(CLOCK_MONOTONIC, &state_->start);
}

PacingClock::~PacingClock() = default;

double PacingClock::elapsed() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - state_->start.tv_sec) +
           static_cast<double>(now.tv_nsec - state_->start.tv_nsec) * 1e-9;
}

void PacingClock::sleepUntil(double seconds) const {
    constexpr long kNanosecondsPerSecond = 1000000000;
    // Far beyond any run, and far inside time_t: a later deadline is never reached.
    constexpr double kLongestWait = 1e12;
    seconds = std::clamp(seconds, 0.0, kLongestWait);
    auto whole = static_cast<time_t>(seconds);
    timespec due = state_->start;
    due.tv_sec += whole;
    due.tv_nsec += static_cast<long>((seconds - static_cast<double>(whole)) * 1e9);
    if (due.tv_nsec >= kNanosecondsPerSecond) {
        due.tv_sec += 1;
        due.tv_nsec -= kNanosecondsPerSecond;
    }
    // Never early on an error, which would send at once and flood the receiver.
    for (;;) {
        int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        if (error == 0 || (error == EINTR && stop_.requested())) {
            return;
        }
        if (error != EINTR) {
            throw PoseSendError(
                PoseSendError::Kind::failure,
                std::string("cannot wait for the next datagram: ") + std::strerror(error));
        }
    }
}

std::FILE* StatusStream() {
    return isatty(STDERR_FILENO) ? stderr : isatty(STDOUT_FILENO) ? stdout : nullptr;
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

}  // namespace posesend

namespace {

// A standard descriptor the parent left closed would be the next one opened: a live TCP
// connection would become standard error and take the warnings, a socket standard input. Each
// closed one is opened on the null device first, the lowest first, as open takes the lowest.
void OpenClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != descriptor) {
                close(opened);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    return posesend::RunPoseSend(std::vector<std::string>(argv + 1, argv + argc));
}
