/*
 * Watches for beats that stop coming, on a thread of its own. run() wakes every 100 ms and
 * compares the count that beat() and rest() raise with the one it last saw; a change or a rest
 * restarts the limit. The first limit missed sends the datagram, and a second in a row aborts.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>

#include "RawSocket.h"

// The thread may run before this constructor returns; thread_ is declared last, so the members
// that run() reads are set by then.
Watchdog::Watchdog(std::uint16_t port, std::chrono::seconds limit)
    : port_(port), limit_(limit), thread_([this] { run(); }) {}

Watchdog::~Watchdog() {
    stopping_ = true;
    thread_.join();
}

void Watchdog::run() {
    using Clock = std::chrono::steady_clock;
    long seen = beats_.load();
    auto last = Clock::now();
    bool rescued = false;
    while (!stopping_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long now = beats_.load();
        if (now != seen || resting_) {
            seen = now;
            last = Clock::now();
            rescued = false;
            continue;
        }
        if (Clock::now() - last <= limit_) {
            continue;
        }
        if (rescued) {
            std::fprintf(stderr,
                         "watchdog: no cycle ended within %lld s, not even after an empty "
                         "datagram to port %u; ending the test\n",
                         static_cast<long long>(limit_.count()), static_cast<unsigned>(port_));
            std::abort();
        }
        std::fprintf(stderr,
                     "watchdog: no cycle ended within %lld s; sending an empty datagram to port "
                     "%u to free a cycle waiting for one\n",
                     static_cast<long long>(limit_.count()), static_cast<unsigned>(port_));
        // Counted before the datagram goes: the cycle it frees may return, and its test look at
        // the count, before this thread runs again.
        ++rescues_;
        rescued = true;
        const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
        if (descriptor != kNoRawSocket) {
            const sockaddr_in target = LoopbackAddress(port_);
            ::sendto(descriptor, "", 0, 0, reinterpret_cast<const sockaddr*>(&target),
                     sizeof target);
            CloseRawSocket(descriptor);
        }
        // Restarting the limit gives the freed cycle a full one in which to beat: with 1 s, the
        // abort comes after about 2 s of silence.
        last = Clock::now();
    }
}
