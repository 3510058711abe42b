/*
 * Sends one text datagram to a list of destinations, each through its own Target, which holds a
 * socket and its counts. The constructor tries to connect each socket; send then walks the targets
 * in order and sorts errors into refusals, which are retried at once, and other failures, which
 * are remembered. Only when all targets failed in the second way does an error leave send. The
 * tallies build up over the whole run and are read back by counts and names.
 */
#include "FanOut.h"

#include <optional>
#include <utility>

#include "DatagramSocket.h"
#include "SocketException.h"
#include "SocketPlatform.h"

namespace posesend {

struct FanOut::Target {
    std::string name;
    Ipv4AddressRecord address{};
    DatagramSocket socket;
    // A socket that could not be connected (no route there yet) sends by address instead, and
    // its failures say why.
    bool connected = false;
    FanOutCounts counts;
    bool warned = false;

    void sendOnce(const std::string& text) {
        if (connected) {
            socket.sendBytes(text.data(), static_cast<int>(text.size()));
        } else {
            socket.sendDatagram(text.data(), static_cast<int>(text.size()), address);
        }
    }
};

namespace {

// A connected UDP socket learns of a closed port through an ICMP reply to an earlier datagram.
// Windows reports that as a reset, other systems as a refusal, so both count.
bool Refused(const SocketException& error) {
    return error.errorNumber() == socket_platform::kConnectionRefused ||
           error.errorNumber() == socket_platform::kConnectionReset;
}

}  // namespace

FanOut::FanOut(const std::vector<FanOutDestination>& destinations,
               std::function<void(const std::string&)> warn)
    : warn_(std::move(warn)) {
    for (const FanOutDestination& destination : destinations) {
        auto target = std::make_unique<Target>();
        target->name = destination.name;
        makeIpv4Address(destination.address, destination.port, target->address);
        try {
            target->socket.connectTo(destination.address, destination.port);
            target->connected = true;
        } catch (const SocketException&) {
            target->connected = false;
        }
        targets_.push_back(std::move(target));
    }
}

// Defined here because unique_ptr needs the complete Target to delete it, and the header only
// declares it.
FanOut::~FanOut() = default;

void FanOut::send(const std::string& text) {
    std::optional<SocketException> lastFailure;
    std::size_t failures = 0;
    for (const std::unique_ptr<Target>& target : targets_) {
        try {
            target->sendOnce(text);
        } catch (const SocketException& error) {
            if (Refused(error)) {
                // The refusal is an earlier datagram's, reported now; this one goes out.
                ++target->counts.refused;
                if (!std::exchange(target->warned, true)) {
                    warn_(target->name +
                          " refused a datagram: nothing was listening there at that moment "
                          "(Corvial listens only while F5 is on); pose-send goes on sending to "
                          "it and counts the refusals");
                }
                try {
                    target->sendOnce(text);
                } catch (const SocketException&) {
                    // Counted once already.
                }
                // A refusal does not raise failures: with two targets, one refused and one failed,
                // failures is 1 of 2 and send returns normally.
                continue;
            }
            ++target->counts.failed;
            ++failures;
            // The exchange comes first, so the flag is set even with a single target, whose error
            // is thrown below instead of being warned about.
            if (!std::exchange(target->warned, true) && targets_.size() > 1) {
                warn_(target->name + ": " + error.what() +
                      "; pose-send goes on sending to it and to the others");
            }
            lastFailure = error;
        }
    }
    // With no targets both numbers are 0, so lastFailure is tested too before it is dereferenced.
    if (failures == targets_.size() && lastFailure) {
        throw *lastFailure;
    }
}

FanOutCounts FanOut::counts(std::size_t index) const {
    return targets_.at(index)->counts;
}

std::string FanOut::names() const {
    std::string names;
    for (const std::unique_ptr<Target>& target : targets_) {
        if (!names.empty()) {
            names += ", ";
        }
        names += target->name;
        const FanOutCounts& counts = target->counts;
        // Three refusals and one failure give "name (3 refused, 1 failed)"; the comma appears only
        // when both counts are above zero.
        if (counts.refused > 0 || counts.failed > 0) {
            names += " (";
            if (counts.refused > 0) {
                names += std::to_string(counts.refused) + " refused";
            }
            if (counts.failed > 0) {
                names += std::string(counts.refused > 0 ? ", " : "") +
                         std::to_string(counts.failed) + " failed";
            }
            names += ")";
        }
    }
    return names;
}

}  // namespace posesend
