// The replay's keys on Windows: the console's key events, with line input and echo off.
#include <windows.h>

#include <thread>

#include "KeyInput.h"

namespace posesend {

namespace {

// Bounds a wait in milliseconds; a stop need not sit it out, since both waits also watch the stop
// event.
constexpr DWORD kWaitMs = 100;

}  // namespace

struct KeyInput::State {
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD savedMode = 0;
    HANDLE stop = nullptr;
    std::thread reader;
    KeyQueue* pressed = nullptr;

    void read() {
        // When both are signalled the lower index is reported, so input is looked at before a
        // stop.
        HANDLE watched[2] = {input, stop};
        for (;;) {
            DWORD which = WaitForMultipleObjects(2, watched, FALSE, kWaitMs);
            if (which == WAIT_TIMEOUT) {
                continue;
            }
            if (which != WAIT_OBJECT_0) {
                return;
            }
            // The handle can be signalled with no event to read: a read would then wait for
            // one, and a stop with it.
            DWORD waiting = 0;
            if (!GetNumberOfConsoleInputEvents(input, &waiting)) {
                return;
            }
            if (waiting == 0) {
                // Pausing on the stop event keeps a signalled but empty input from spinning the
                // loop, while a stop still ends it at once.
                if (WaitForSingleObject(stop, kWaitMs) != WAIT_TIMEOUT) {
                    return;
                }
                continue;
            }
            INPUT_RECORD records[16];
            DWORD count = 0;
            if (!ReadConsoleInputW(input, records, 16, &count)) {
                return;
            }
            std::vector<ReplayKey> found;
            for (DWORD i = 0; i < count; ++i) {
                const INPUT_RECORD& record = records[i];
                // Key releases, mouse and window events are read and dropped; counting releases
                // would make one press act twice.
                if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) {
                    continue;
                }
                ReplayKey key{};
                if (ConsoleKey(record.Event.KeyEvent.wVirtualKeyCode,
                               record.Event.KeyEvent.uChar.UnicodeChar, key)) {
                    found.push_back(key);
                }
            }
            if (!found.empty()) {
                pressed->add(found);
            }
        }
    }
};

KeyInput::KeyInput() {
    auto state = std::make_unique<State>();
    state->pressed = &pressed_;
    state->input = GetStdHandle(STD_INPUT_HANDLE);
    // GetConsoleMode fails for a pipe or file; on a console it also saves the mode that the
    // destructor restores.
    if (state->input == INVALID_HANDLE_VALUE || state->input == nullptr ||
        !GetConsoleMode(state->input, &state->savedMode)) {
        return;  // not a console
    }
    state->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->stop == nullptr) {
        return;
    }
    // Ctrl-C still reaches the console handler: processed input stays on.
    DWORD keys = state->savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    // A return here leaves state_ null, so reading() is false and the destructor has nothing to
    // undo.
    if (!SetConsoleMode(state->input, keys)) {
        CloseHandle(state->stop);
        return;
    }
    State* reading = state.get();
    state->reader = std::thread([reading] { reading->read(); });
    // The move hands over ownership only; the State stays at its address, so the thread's raw
    // pointer holds.
    state_ = std::move(state);
}

KeyInput::~KeyInput() {
    if (state_) {
        // Set, join, then close: the thread may wait on this event until it has ended.
        SetEvent(state_->stop);
        state_->reader.join();
        CloseHandle(state_->stop);
        SetConsoleMode(state_->input, state_->savedMode);
    }
}

}  // namespace posesend
