/*
 * Runs a child that lives until its input ends. The constructor spawns it on the read end of a
 * pipe and keeps the write end. The destructor closes that end first, then polls for the exit, and
 * kills the child once kEndWait has passed.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "StartedProgram.h"

extern char** environ;

namespace {

constexpr auto kEndWait = std::chrono::seconds(5);

}  // namespace

// cat, with its input a pipe and its output /dev/null. Every descriptor not close-on-exec
// goes with it.
StartedProgram::StartedProgram() {
    int input[2];
    // Close-on-exec keeps the write end out of the child: holding a copy, it would keep its own
    // input open and never see the end.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = "cat";
    char* arguments[] = {program, nullptr};
    pid_t child = -1;
    running_ = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    child_ = child;
    input_ = input[1];
}

StartedProgram::~StartedProgram() {
    ::close(static_cast<int>(input_));
    if (!running_) {
        return;
    }
    const auto child = static_cast<pid_t>(child_);
    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    int status = 0;
    // Zero means that the child still runs; its process id, once reaped, or -1 on failure ends the
    // loop.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("started program: did not end within 5 s of the end of its input; killed\n",
                       stderr);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
