#include "ReceiveCycle.h"

#include <optional>

#include "DatagramSocket.h"
#include "HostBoundary.h"
#include "PoseDatagram.h"
#include "PoseWriter.h"
#include "SocketException.h"

namespace {

bool listening = false;

// The socket lives only for the receive: it is closed before the pose is written.
std::optional<PoseValues> ReceivePose() {
    char buffer[kReceiveBufferSize + 1];
    try {
        DatagramSocket socket(kPosePort);
        // Datagrams from any sender are taken alike, so the sender's address is not asked for.
        const int received = socket.receiveDatagram(buffer, kReceiveBufferSize);
        return ParsePoseText(buffer, received);
    } catch (const SocketException&) {
        // The port may be held by another program, or the receive failed: try again next cycle.
        return std::nullopt;
    }
}

}  // namespace

void ResetListening() {
    listening = false;
}

void ToggleListening(void* /*reference*/) noexcept {
    listening = !listening;
}

bool IsListening() {
    return listening;
}

float ReceiveCycle(float /*sinceLastCall*/, float /*sinceLastLoop*/, int /*counter*/,
                   void* /*reference*/) noexcept {
    if (!listening) {
        return kCycleInterval;
    }
    // A write that throws leaves the pose part written; the next cycle writes a whole one. The
    // socket is closed by then, and listening stays on.
    GuardHostCall([] {
        if (const std::optional<PoseValues> pose = ReceivePose()) {
            WritePose(*pose);
        }
    });
    return kCycleInterval;
}
