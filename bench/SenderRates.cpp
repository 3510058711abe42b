#include "SenderRates.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "NumberedSender.h"
#include "PoseSender.h"
#include "ReceiveCycle.h"

namespace posepath {

// Cycles one after another, as fast as the datagrams come, with the sender at its default rate:
// the time from a datagram's send to the last write of its pose.
LatencyFigure MeasureLatency(StandinPlugin& plugin, int cycles) {
    LatencyFigure figure;
    SendLog log(static_cast<std::size_t>(cycles) * 3 + 10000);
    plugin.listen();
    PoseSender sender(NumberedPoses(log), kPosePort,
                      AtRate(kDefaultRate, 3.0 * cycles / kDefaultRate + 5));
    for (int i = 0; i < cycles; ++i) {
        if (!plugin.frame()) {
            continue;
        }
        const CycleRecord& record = lastCycle;
        const std::int64_t sent = log.sentAt(std::lround(record.elevation));
        if (record.applied && sent != 0) {
            figure.latencyNs.push_back(static_cast<double>(record.writtenNs - sent));
        }
    }
    sender.stop();
    return figure;
}

// The cycle every 0.05 s, as the host calls it: each call starts 0.05 s after the previous one
// started, or at once when that one took longer.
RateFigure MeasureRate(StandinPlugin& plugin, int rate, double seconds) {
    RateFigure figure;
    figure.rate = rate;
    SendLog log(static_cast<std::size_t>(rate * (seconds + 3)) + 100);
    plugin.listen();
    // Two clocks never agree exactly; the sender's runs one send interval fast over the run, so
    // that the phase between sends and cycles sweeps once through all its values instead of
    // staying wherever it happened to start.
    const double senderRate = rate * (1.0 + 1.0 / (rate * seconds));
    PoseSender sender(NumberedPoses(log), kPosePort, AtRate(senderRate, seconds + 2));
    while (sender.sent() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int64_t end = NowNs() + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t nextStart = NowNs();
    std::int64_t firstApplied = 0;
    std::int64_t lastApplied = 0;
    while (nextStart < end) {
        const std::int64_t now = NowNs();
        if (nextStart > now) {
            timespec wake{static_cast<time_t>(nextStart / 1000000000),
                          static_cast<long>(nextStart % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
            }
        }
        if (!plugin.frame()) {
            continue;
        }
        const CycleRecord& record = lastCycle;
        nextStart = record.startNs + kCycleNs;
        ++figure.cycles;
        if (record.receiveNs >= 0) {
            figure.waitNs.push_back(static_cast<double>(record.receiveNs));
        }
        const std::int64_t sent = log.sentAt(std::lround(record.elevation));
        if (record.applied && sent != 0) {
            ++figure.applied;
            figure.ageNs.push_back(static_cast<double>(record.writtenNs - sent));
            if (firstApplied == 0) {
                firstApplied = record.writtenNs;
            }
            lastApplied = record.writtenNs;
        }
    }
    sender.stop();
    if (figure.applied > 1) {
        figure.appliedPerSecond = static_cast<double>(figure.applied - 1) /
                                  (static_cast<double>(lastApplied - firstApplied) / 1e9);
    }
    if (sender.sent() > 1) {
        figure.sentPerSecond =
            static_cast<double>(sender.sent() - 1) /
            std::chrono::duration<double>(sender.lastSend() - sender.firstSend()).count();
    }
    return figure;
}

}  // namespace posepath
