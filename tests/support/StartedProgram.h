// A program started the way a host process starts one of its own: it inherits whatever the
// host lets it inherit (on Windows the program is started with handle inheritance on). It waits
// for the end of its input, which comes when the StartedProgram is destroyed.
#pragma once

class StartedProgram {
  public:
    StartedProgram();
    // Closes the program's input and waits for it to end; ends it if it does not within a few
    // seconds.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool running() const { return running_; }

  private:
    bool running_ = false;
    void* process_ = nullptr;  // the process handle on Windows
    long long child_ = -1;     // the process id on POSIX
    long long input_ = -1;     // the write end of the program's input (a handle on Windows)
};
