/*
 * Turns a flight's bytes into a replay that can be steered while it is sent. load() parses on the
 * caller's thread and swaps the flight in, play() starts a thread running RunSendLoop, and host()
 * gives that loop its clock, waits and sending. Callers do not touch the replay's clock: steer()
 * queues commands, and Ticks applies them on the run's thread before each tick, then copies the
 * clock's standing into the shared state. mutex_ guards that state, the queue and the stop flag.
 * Without a run, steers edit the state, which play() hands to the new clock.
 */
#include "PageEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "FlightInfo.h"
#include "PoseSendError.h"
#include "PoseTicks.h"
#include "SourceFromOptions.h"

namespace posesend {

namespace {

// Enough points to draw a track at any window's width; the file's own stay for the replay.
constexpr std::size_t kTrackPoints = 2000;
// The last stretch of a wait is the precise pacing's; before it a stop (a new flight) can cut
// the wait short.
constexpr double kFinePacing = 0.02;  // seconds

using SteadyClock = std::chrono::steady_clock;

// The fallback clock's zero is the first call of this function; the static is set once even if
// several threads call together.
const SteadyClock::time_point& ProcessStart() {
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

double SecondsOnSteadyClock() {
    return std::chrono::duration<double>(SteadyClock::now() - ProcessStart()).count();
}

nlohmann::json PoseJson(const Pose& pose) {
    return {{"latitude", pose.latitude},   {"longitude", pose.longitude},
            {"elevation", pose.elevation}, {"heading", pose.heading},
            {"pitch", pose.pitch},         {"roll", pose.roll}};
}

}  // namespace

struct PageEngine::Flight {
    LoadedFlight prepared;
    std::vector<std::string> notes;
    double duration = 0;
    std::string json;  // what the page draws and tells of it
};

// The replay's ticks, with the page's steers applied to its clock before each one and where it
// stands taken after.
class PageEngine::Ticks : public SendTicks {
  public:
    Ticks(PageEngine& engine, std::unique_ptr<PoseTicks> inner)
        : engine_(engine), inner_(std::move(inner)) {}

    void begin(double now) override {
        start_ = now;
        inner_->begin(now);
    }
    Tick tick(std::uint64_t index, double now) override {
        // Commands and instantAt() count from the run's start: begun at 100, a tick at 102.5 gives
        // them 2.5.
        double elapsed = now - start_;
        ReplayClock& clock = *inner_->replayClock();
        std::vector<ClockCommand> commands;
        {
            // The whole queue is taken under the lock but run after it, in the order queued, so
            // page threads can add steers meanwhile; those wait for the next tick.
            std::lock_guard lock(engine_.mutex_);
            commands.swap(engine_.pending_);
        }
        for (const ClockCommand& command : commands) {
            command(clock, elapsed);
        }
        Tick tick = inner_->tick(index, now);
        std::lock_guard lock(engine_.mutex_);
        PageState& state = engine_.state_;
        state.position = clock.instantAt(elapsed);
        state.paused = clock.paused();
        state.speed = clock.speed();
        state.loop = clock.loops();
        return tick;
    }
    bool over(double now) override { return inner_->over(now); }
    std::string status(const SendProgress& progress) override {
        {
            std::lock_guard lock(engine_.mutex_);
            // host() drops the status text, so this is where the measured rate reaches the page.
            engine_.state_.rate = progress.rate;
        }
        return inner_->status(progress);
    }
    std::string summary(const SendProgress& progress) override { return inner_->summary(progress); }

  private:
    PageEngine& engine_;
    std::unique_ptr<PoseTicks> inner_;
    double start_ = 0;
};

PageEngine::PageEngine(Options options, std::function<void(const Pose&)> send,
                       std::function<void(const std::string&)> say, std::function<double()> now,
                       std::function<void(double)> pace)
    : options_(std::move(options)),
      send_(std::move(send)),
      say_(std::move(say)),
      now_(now ? std::move(now) : SecondsOnSteadyClock),
      pace_(std::move(pace)) {
    for (const Destination& destination : options_.destinations) {
        state_.destination += (state_.destination.empty() ? "" : ", ") + destination.host + ":" +
                              std::to_string(destination.port);
    }
}

PageEngine::~PageEngine() {
    stop();
}

// The run's thread takes mutex_ itself, so joining it under the lock would deadlock; hence two
// locked blocks. The flag is cleared after the join, or the next run would stop at once. The
// position stays, so play() goes on from there.
void PageEngine::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    stopping_ = false;
    state_.running = false;
    pending_.clear();
}

std::string PageEngine::load(std::string_view bytes, const std::string& name,
                             const std::string& aircraft) {
    Options options = options_;
    options.aircraft = aircraft;
    auto flight = std::make_shared<Flight>();
    std::vector<std::string> warnings;
    LoadedFlight read = ParseFlight(bytes, name, name, options.format, aircraft);
    flight->prepared = PrepareLoadedFlight(options, std::move(read), warnings, flight->notes);
    const Recording& recording = flight->prepared.recording;
    // A file without times is played by its rows' rate, so that the page can seek in it.
    double rowRate = options.sampleRate.value_or(options.rate);
    // Without times, row i lies at i / rowRate: at 10 rows a second, row 25 is at 2.5 s. play()
    // fills in sampleRate by the same rule, so that the page's seconds match the replay's.
    auto timeOf = [&](std::size_t i) {
        return recording.times.empty() ? static_cast<double>(i) / rowRate : recording.times[i];
    };
    std::size_t count = recording.poses.size();
    flight->duration = count == 0 ? 0 : timeOf(count - 1);
    nlohmann::json track = nlohmann::json::array();
    // Rounded up, to keep the track near kTrackPoints: 5000 rows give (5000 + 1999) / 2000 = 3.
    std::size_t stride = std::max<std::size_t>(1, (count + kTrackPoints - 1) / kTrackPoints);
    for (std::size_t i = 0; i < count; i += stride) {
        const Pose& pose = recording.poses[i];
        track.push_back({timeOf(i), pose.latitude, pose.longitude, pose.elevation});
        if (i + stride >= count && i + 1 != count) {
            // With 5000 rows and a step of 3 the loop reaches 4998; i becomes 4996 and the loop's
            // own step lands on 4999. The track can so hold one point more than kTrackPoints.
            i = count - 1 - stride;  // the last point too, where the flight ends
        }
    }
    nlohmann::json json = {
        {"name", flight->prepared.sourceName},
        {"info", FlightInfoLines(options, flight->prepared, warnings, flight->notes)},
        {"duration", flight->duration},
        {"track", std::move(track)}};
    flight->json = json.dump();
    // Whatever can throw on a bad file comes before this, so the old run goes on until the new
    // flight is ready. stop() locks mutex_ itself, so it must come before the lock below.
    stop();
    std::lock_guard lock(mutex_);
    options_.aircraft = aircraft;
    flight_ = std::move(flight);
    // Loop, speed and destination carry over to the new flight; position, last pose, count and
    // error start afresh.
    PageState fresh;
    fresh.loaded = true;
    fresh.loop = state_.loop;
    fresh.duration = flight_->duration;
    fresh.speed = state_.speed;
    fresh.destination = state_.destination;
    state_ = std::move(fresh);
    return flight_->json;
}

SendHost PageEngine::host() {
    SendHost host;
    host.now = now_;
    // Waits in two parts. For a time of 5.00 s the first ends at 4.98, and stop() can wake it; the
    // rest goes to pace_, which is not told of a stop, or without pace_ to the same wait as
    // before.
    host.sleepUntil = [this](double seconds) {
        auto waitUntil = [this](double until) {
            std::unique_lock lock(mutex_);
            // The predicate keeps a spurious wake-up from ending the wait early, and the max turns
            // a time already past into no wait.
            wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, until - now_())),
                           [this] { return stopping_; });
            return !stopping_;
        };
        if (!waitUntil(seconds - kFinePacing)) {
            return;
        }
        if (pace_) {
            pace_(seconds);
        } else {
            waitUntil(seconds);
        }
    };
    host.stopRequested = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    host.send = [this](const Pose& pose) {
        // Sent without the lock, so that a slow send does not hold up state() or a steer; a send
        // that throws is not counted.
        send_(pose);
        std::lock_guard lock(mutex_);
        state_.pose = pose;
        ++state_.sent;
    };
    host.showStatus = [](const std::string&) {};
    host.clearStatus = [] {};
    host.warn = [this](const std::string& warning) { say_("warning: " + warning); };
    host.summary = [this](const std::string& summary) {
        if (!options_.quiet) {
            say_(summary);
        }
    };
    return host;
}

// Called with mutex_ held and thread_ already joined: assigning over a joinable std::thread ends
// the program.
void PageEngine::run(std::unique_ptr<SendTicks> ticks) {
    SendSettings settings{options_.rate, std::nullopt, std::nullopt, state_.destination, {}};
    thread_ = std::thread([this, settings, ticks = std::move(ticks)] {
        std::string error;
        // An exception leaving a thread's function would end the process, so a failure is kept for
        // the page instead.
        try {
            RunSendLoop(*ticks, settings, host());
        } catch (const std::exception& failure) {
            error = failure.what();
            say_(error);
        }
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.error = error;
    });
}

void PageEngine::play() {
    std::unique_lock lock(mutex_);
    if (!flight_) {
        throw PoseSendError(PoseSendError::Kind::usage, "no flight to play: choose a file first");
    }
    if (state_.running) {
        // pauseOrResume() toggles, so the check keeps a second play from pausing. It is made when
        // the command runs, since state_.paused may be a tick old.
        pending_.emplace_back([](ReplayClock& clock, double now) {
            if (clock.paused()) {
                clock.pauseOrResume(now);
            }
        });
        return;
    }
    Options options = options_;
    // Neutral values: the position, speed and loop chosen while idle reach the clock through the
    // commands queued below.
    options.start = 0;
    options.timeScale = 1;
    options.loop = false;
    if (flight_->prepared.recording.times.empty() && !options.sampleRate) {
        options.sampleRate = options.rate;
    }
    std::vector<std::string> warnings;
    auto replay = std::make_unique<PoseTicks>(ReplayOfFlight(options, flight_->prepared, warnings),
                                              false, flight_->notes);
    double position = state_.position;
    double speed = state_.speed;
    bool loop = state_.loop;
    // assign() also drops steers left over from an earlier run. After an idle seek to 42, the
    // first tick seeks the new clock to 42 before a pose is taken.
    pending_.assign({[=](ReplayClock& clock, double now) {
        clock.seekTo(position, now);
        clock.setSpeed(speed, now);
        clock.setLoop(loop, now);
    }});
    // Set before the lock is released for the join, so that another play() in that gap finds a run
    // going and does not start a second.
    state_.running = true;
    state_.paused = false;
    state_.sent = 0;
    state_.rate.reset();
    state_.error.clear();
    if (thread_.joinable()) {
        // The run before ended by itself (a failure): nothing waits for it but this.
        lock.unlock();
        thread_.join();
        lock.lock();
    }
    run(std::make_unique<Ticks>(*this, std::move(replay)));
}

// The test and the queueing share one lock, so a run cannot begin or end between them. whenIdle
// runs with mutex_ held and must not call a method that locks it.
void PageEngine::steer(ClockCommand command, const std::function<void(PageState&)>& whenIdle) {
    std::lock_guard lock(mutex_);
    if (state_.running) {
        pending_.push_back(std::move(command));
    } else {
        whenIdle(state_);
    }
}

void PageEngine::pause() {
    steer(
        [](ReplayClock& clock, double now) {
            if (!clock.paused()) {
                clock.pauseOrResume(now);
            }
        },
        [](PageState& state) { state.paused = true; });
}

// NaN would pass through std::clamp unchanged, so it is refused first. While idle with no flight
// the duration is 0, which holds the position at 0.
void PageEngine::seekTo(double instant) {
    if (!std::isfinite(instant)) {
        throw PoseSendError(PoseSendError::Kind::usage, "seek: not a number of seconds");
    }
    steer(
        [instant](ReplayClock& clock, double now) { clock.seekTo(instant, now); },
        [instant](PageState& state) { state.position = std::clamp(instant, 0.0, state.duration); });
}

void PageEngine::seekBy(double seconds) {
    if (!std::isfinite(seconds)) {
        throw PoseSendError(PoseSendError::Kind::usage, "seek: not a number of seconds");
    }
    steer([seconds](ReplayClock& clock, double now) { clock.seekBy(seconds, now); },
          [seconds](PageState& state) {
              state.position = std::clamp(state.position + seconds, 0.0, state.duration);
          });
}

void PageEngine::setSpeed(double speed) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(speed >= kMinReplaySpeed && speed <= kMaxReplaySpeed)) {
        throw PoseSendError(PoseSendError::Kind::usage, "speed: from 0.001 to 1000 times");
    }
    steer([speed](ReplayClock& clock, double now) { clock.setSpeed(speed, now); },
          [speed](PageState& state) { state.speed = speed; });
}

void PageEngine::setLoop(bool loop) {
    steer([loop](ReplayClock& clock, double now) { clock.setLoop(loop, now); },
          [loop](PageState& state) { state.loop = loop; });
}

PageState PageEngine::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string PageEngine::stateJson() const {
    // Works on a copy, so the lock is not held while the JSON is built; pose and rate are null
    // while they have no value.
    PageState state = this->state();
    nlohmann::json json = {
        {"loaded", state.loaded}, {"running", state.running},   {"paused", state.paused},
        {"loop", state.loop},     {"position", state.position}, {"duration", state.duration},
        {"speed", state.speed},   {"sent", state.sent},         {"destination", state.destination},
        {"error", state.error}};
    json["pose"] = state.pose ? PoseJson(*state.pose) : nlohmann::json();
    json["rate"] = state.rate ? nlohmann::json(*state.rate) : nlohmann::json();
    return json.dump();
}

}  // namespace posesend
