// The replay's keys on POSIX: the terminal out of canonical mode and echo, read with poll so
// that a stop never waits for a key.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "KeyInput.h"

namespace posesend {

namespace {

// Esc alone is told from the start of a sequence by this long a pause after it.
constexpr int kEscapeWaitMs = 60;

// The terminal's settings before keys were read, given back at exit too, should the process
// end without the destructor (std::exit from elsewhere).
termios savedSettings{};
std::atomic<bool> settingsChanged{false};

void RestoreTerminal() {
    if (settingsChanged.exchange(false)) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
    }
}

bool ForegroundTerminal() {
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

struct KeyInput::State {
    int wake[2] = {-1, -1};  // written to end the reading thread
    std::thread reader;
    KeyQueue* pressed = nullptr;

    void read() {
        TerminalKeyDecoder decoder;
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;) {
            int ready = poll(watched, 2, decoder.waiting() ? kEscapeWaitMs : -1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0 || (watched[1].revents & POLLIN) != 0) {
                return;
            }
            std::vector<ReplayKey> found;
            if (ready == 0) {
                found = decoder.idle();
            } else {
                char bytes[64];
                ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
                if (count <= 0 && !(count < 0 && errno == EINTR)) {
                    return;  // the terminal is gone
                }
                if (count > 0) {
                    found = decoder.feed({bytes, static_cast<std::size_t>(count)});
                }
            }
            if (!found.empty()) {
                pressed->add(found);
            }
        }
    }
};

KeyInput::KeyInput() {
    if (!ForegroundTerminal() || tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    auto state = std::make_unique<State>();
    state->pressed = &pressed_;
    if (pipe(state->wake) != 0) {
        return;
    }
    termios keys = savedSettings;
    // Ctrl-C still interrupts: signals stay on.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
        close(state->wake[0]);
        close(state->wake[1]);
        return;
    }
    static bool restoreAtExit = (std::atexit(RestoreTerminal), true);
    (void)restoreAtExit;
    settingsChanged = true;
    State* reading = state.get();
    state->reader = std::thread([reading] { reading->read(); });
    state_ = std::move(state);
}

KeyInput::~KeyInput() {
    if (state_) {
        char byte = 0;
        (void)!write(state_->wake[1], &byte, 1);
        state_->reader.join();
        close(state_->wake[0]);
        close(state_->wake[1]);
    }
    RestoreTerminal();
}

}  // namespace posesend
