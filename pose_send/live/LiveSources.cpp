#include "LiveSources.h"

#include <stdexcept>

#include "DatagramSocket.h"
#include "LiveInput.h"
#include "SocketException.h"

namespace posesend {

const LiveSource& LiveSourceOf(LiveKind kind) {
    for (const LiveSource& source : kLiveSources) {
        if (source.kind == kind) {
            return source;
        }
    }
    throw std::logic_error("a live kind without its row in kLiveSources");
}

const LiveSource* FindLiveSource(std::string_view text) {
    for (const LiveSource& source : kLiveSources) {
        // "udp:" starts "udp:49004"; "stdin" is the whole of "stdin"; a prefix without its
        // colon ("gpsd") is the whole text or followed by one.
        if (text.starts_with(source.prefix) &&
            (text.size() == source.prefix.size() || source.prefix.ends_with(':') ||
             text[source.prefix.size()] == ':')) {
            return &source;
        }
    }
    return nullptr;
}

std::unique_ptr<LiveInput> MakeLiveInput(const LiveInputSettings& settings,
                                         std::uint16_t destinationPort, bool destinationIsLocal) {
    CheckLivePort(settings.live, destinationPort, destinationIsLocal);
    return LiveSourceOf(settings.live.kind).make(settings);
}

bool IsThisMachine(const std::string& dotted) {
    // Only an address of this machine can be bound.
    try {
        DatagramSocket probe(dotted, 0);
        return true;
    } catch (const SocketException&) {
        return false;
    }
}

}  // namespace posesend
