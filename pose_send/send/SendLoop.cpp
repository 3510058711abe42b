#include "SendLoop.h"

#include <algorithm>

#include "SendSchedule.h"
#include "StatusText.h"

namespace posesend {

namespace {

class Run {
  public:
    Run(SendTicks& ticks, const SendSettings& settings, const SendHost& host)
        : ticks_(ticks),
          settings_(settings),
          host_(host),
          schedule_(settings.rate, settings.count, settings.duration) {}

    // The schedule's times are seconds since the start; the host's clock need not start at 0.
    void sendUntilDone() {
        start_ = host_.now();
        ticks_.begin(start_);
        double period = 1 / settings_.rate;
        double nextWake = 0;
        double nextStatus = kStatusInterval;
        while (!schedule_.done() && !host_.stopRequested()) {
            host_.sleepUntil(start_ + nextWake);
            if (host_.stopRequested()) {
                break;
            }
            double now = host_.now();
            double elapsed = now - start_;
            bool sent = sendTick(now);
            // Before the first pose there is nothing to send: look again a period later.
            nextWake = std::max(schedule_.deadline(), elapsed + (sent ? 0 : period));
            // --duration counts from the start, whether or not there was anything to send.
            if ((settings_.duration && elapsed >= *settings_.duration) || ticks_.over(now)) {
                break;
            }
            if (elapsed >= nextStatus) {
                nextStatus = elapsed + kStatusInterval;
                host_.showStatus(ticks_.status(progress(now)));
            }
        }
    }

    void summarize() {
        double end = host_.now();
        ticks_.stop();
        SendProgress at = progress(end);
        std::string tail = ticks_.summary(at);
        host_.clearStatus();
        std::string destination =
            settings_.destinations ? settings_.destinations() : settings_.destination;
        host_.summary(FormatSummary(at.sent, destination, at.elapsed, at.rate) + tail);
    }

  private:
    // True when a pose went out.
    bool sendTick(double now) {
        Tick tick = ticks_.tick(schedule_.sent(), now);
        if (!tick.warnings.empty()) {
            host_.clearStatus();
            for (const std::string& warning : tick.warnings) {
                host_.warn(warning);
            }
        }
        if (tick.failure) {
            throw *tick.failure;
        }
        if (!tick.pose) {
            waited_ = schedule_.sent() == 0;
            return false;
        }
        double elapsed = now - start_;
        if (waited_) {
            // The schedule starts at the first pose, not at the datagrams there was none for.
            schedule_.restartAt(elapsed);
            waited_ = false;
        }
        host_.send(*tick.pose);
        if (host_.sent) {
            host_.sent(now, *tick.pose);
        }
        if (schedule_.sent() == 0) {
            firstSend_ = now;
        }
        lastSend_ = now;
        schedule_.advance(elapsed);
        return true;
    }

    SendProgress progress(double now) const {
        return {schedule_.sent(), MeasuredRate(schedule_.sent(), firstSend_, lastSend_), now,
                now - start_};
    }

    SendTicks& ticks_;
    const SendSettings& settings_;
    const SendHost& host_;
    SendSchedule schedule_;
    double start_ = 0;
    double firstSend_ = 0;
    double lastSend_ = 0;
    bool waited_ = false;  // nothing has been sent yet, for want of a pose
};

}  // namespace

void RunSendLoop(SendTicks& ticks, const SendSettings& settings, const SendHost& host) {
    Run run(ticks, settings, host);
    try {
        run.sendUntilDone();
    } catch (...) {
        ticks.stop();
        host.clearStatus();
        throw;
    }
    run.summarize();
    ticks.finish();
}

}  // namespace posesend
