// Fuzzes the live decoders with the bytes of one datagram: the datagram reader that tells the
// formats apart (and so every packet decoder behind it), the MAVLink stream cut in two, and
// gpsd's reports line by line. A decoder may drop anything, never crash; every pose it gives is
// finite and on the globe, and every dropped packet gives none.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "GpsdReport.h"
#include "LiveDatagramReader.h"
#include "MavlinkStream.h"

namespace {

using namespace posesend;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "live packets: %s\n", what.c_str());
    std::abort();
}

void CheckPose(const Pose& pose, const char* where) {
    for (int i = 0; i < kPoseFieldCount; ++i) {
        if (!std::isfinite(PoseField(pose, i))) {
            Fail(std::string(where) + ": " + std::string(kPoseFieldNames[i]) + " is not finite");
        }
    }
    // The plug-in's own format takes any longitude, as the plug-in does; the decoders' positions
    // are checked to -180 to 180 below.
    if (std::abs(pose.latitude) > 90 || std::abs(pose.elevation) > kMaxElevation) {
        Fail(std::string(where) + ": the position is off the globe");
    }
}

void CheckPacket(const LivePacket& packet, const char* where) {
    if (packet.dropped() && (packet.position || packet.attitude)) {
        Fail(std::string(where) + ": a dropped packet with values");
    }
    if (packet.position) {
        CheckPose(PoseOf(*packet.position, packet.attitude.value_or(PacketAttitude{})), where);
        if (std::abs(packet.position->longitude) > 180) {
            Fail(std::string(where) + ": a longitude beyond 180");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PacketView bytes(data, size);
    LiveDatagramReader reader(LiveStreamSettings{"udp:127.0.0.1:5600", "", {}});
    // Twice, so that the second meets what the first left (a joined attitude, a format).
    for (double arrival : {1.0, 1.5}) {
        LiveDatagram read = reader.read(bytes, arrival);
        if (read.poses.size() != read.stamps.size()) {
            Fail("poses and stamps differ in number");
        }
        for (const Pose& pose : read.poses) {
            CheckPose(pose, "a datagram's pose");
        }
    }
    MavlinkBatch whole = DecodeMavlinkDatagram(bytes);
    MavlinkStream stream;
    std::size_t cut = size == 0 ? 0 : data[0] % size;
    MavlinkBatch first = stream.feed(bytes.first(cut));
    MavlinkBatch rest = stream.feed(bytes.subspan(cut));
    if (first.messages.size() + rest.messages.size() > whole.messages.size() + 1) {
        Fail("the stream found more frames than the datagram");
    }
    for (const MavlinkBatch* batch : {&whole, &first, &rest}) {
        for (const MavlinkMessage& message : batch->messages) {
            CheckPacket(message.packet, "a MAVLink message");
        }
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        GpsdReport report = ReadGpsdReport(text.substr(0, end));
        if (report.kind == GpsdReport::Kind::fix &&
            (std::abs(report.fix.latitude) > 90 || std::abs(report.fix.longitude) > 180)) {
            Fail("a gpsd fix off the globe");
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return 0;
}
