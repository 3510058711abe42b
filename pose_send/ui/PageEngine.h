// What the page drives: a flight given as bytes, read as --file reads one, and its replay by
// the one send loop on a thread of its own, steered through the replay's clock as the keys
// steer it on the command line. Every function may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "FlightReader.h"
#include "ReplayClock.h"
#include "SendLoop.h"

namespace posesend {

// Where the page's replay stands, as its events tell it.
struct PageState {
    bool loaded = false;
    bool running = false;  // the send loop is sending
    bool paused = true;
    bool loop = false;
    double position = 0;  // seconds into the recording
    double duration = 0;
    double speed = 1;
    std::optional<Pose> pose;  // the last one sent
    std::uint64_t sent = 0;
    std::optional<double> rate;  // measured
    std::string destination;
    std::string error;  // what ended the last run, if it failed
};

// A steer of the replay's clock at an instant on it (seconds since the run's start).
using ClockCommand = std::function<void(ReplayClock&, double)>;

class PageEngine {
  public:
    // `options`: the command line's (--to, --rate, the heights...); `send` sends one
    // datagram; `say` prints a line on the console. `now` and `pace`, when given, are the
    // process's clock and its precise wait until a time on it (the command line's pacing);
    // otherwise a steady clock and a condition variable's wait.
    PageEngine(Options options, std::function<void(const Pose&)> send,
               std::function<void(const std::string&)> say, std::function<double()> now = {},
               std::function<void(double)> pace = {});
    ~PageEngine();
    PageEngine(const PageEngine&) = delete;
    PageEngine& operator=(const PageEngine&) = delete;

    // Reads `bytes`, the file `name`, as --file reads a file, within the same limits, and
    // takes it in place of the flight before (whose run stops). Returns what --info says of
    // it and its track as JSON text; throws PoseSendError, the old flight kept, when it is bad.
    std::string load(std::string_view bytes, const std::string& name, const std::string& aircraft);

    void play();
    void pause();
    void seekTo(double instant);
    void seekBy(double seconds);
    void setSpeed(double speed);
    void setLoop(bool loop);

    PageState state() const;
    // The state as JSON text.
    std::string stateJson() const;

    // Ends the run, if there is one.
    void stop();

  private:
    class Ticks;
    struct Flight;

    void steer(ClockCommand command, const std::function<void(PageState&)>& whenIdle);
    void run(std::unique_ptr<SendTicks> ticks);
    SendHost host();

    Options options_;
    std::function<void(const Pose&)> send_;
    std::function<void(const std::string&)> say_;
    std::function<double()> now_;
    std::function<void(double)> pace_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    PageState state_;
    std::shared_ptr<const Flight> flight_;
    std::vector<ClockCommand> pending_;
    std::thread thread_;
};

}  // namespace posesend
