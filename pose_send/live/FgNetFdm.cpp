/*
 * Turns one FGNetFDM datagram into a pose. `FgNetFdmVersion` decides whether the bytes look like
 * such a packet, and `DecodeFgNetFdm` then insists on the version and the exact size before it
 * reads any field at a fixed offset. The byte order found from the version is used for all the
 * fields.
 */
#include "FgNetFdm.h"

#include <numbers>
#include <string>

namespace posesend {

namespace {

constexpr std::size_t kLongitudeOffset = 8;
constexpr std::size_t kLatitudeOffset = 16;
constexpr std::size_t kAltitudeOffset = 24;
constexpr std::size_t kPhiOffset = 36;
constexpr std::size_t kThetaOffset = 40;
constexpr std::size_t kPsiOffset = 44;

// Versions FlightGear has had are small numbers; the first bytes of text or of another binary
// packet read as a version are not.
constexpr std::uint32_t kLargestVersion = 255;

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

bool PlausibleVersion(std::uint32_t version) {
    return version > 0 && version <= kLargestVersion;
}

}  // namespace

std::optional<std::uint32_t> FgNetFdmVersion(PacketView bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    // At most one order can fit: a number from 1 to 255 becomes at least 2^24 when its bytes are
    // swapped. Version 24 sent little-endian reads as 402653184 here and as 24 below.
    std::uint32_t network = U32(bytes, 0, ByteOrder::big);
    if (PlausibleVersion(network)) {
        return network;
    }
    std::uint32_t swapped = U32(bytes, 0, ByteOrder::little);
    if (PlausibleVersion(swapped)) {
        return swapped;
    }
    return std::nullopt;
}

LivePacket DecodeFgNetFdm(PacketView bytes) {
    std::optional<std::uint32_t> version = FgNetFdmVersion(bytes);
    if (!version) {
        return DroppedPacket("not an FGNetFDM packet");
    }
    // Tested before the size, so that a packet of another version is reported by its version and
    // not by its length.
    if (*version != kFgNetFdmVersion) {
        return DroppedPacket("FGNetFDM version " + std::to_string(*version) +
                             "; pose-send reads version " + std::to_string(kFgNetFdmVersion));
    }
    if (bytes.size() != kFgNetFdmSize) {
        return DroppedPacket("an FGNetFDM packet of " + std::to_string(bytes.size()) +
                             " bytes; version 24 has " + std::to_string(kFgNetFdmSize));
    }
    // The version is known to be 24 in one of the two orders, so if it is not big-endian it must
    // be little-endian.
    ByteOrder order =
        U32(bytes, 0, ByteOrder::big) == kFgNetFdmVersion ? ByteOrder::big : ByteOrder::little;
    PacketPosition position;
    position.longitude = F64(bytes, kLongitudeOffset, order) * kDegreesPerRadian;
    position.latitude = F64(bytes, kLatitudeOffset, order) * kDegreesPerRadian;
    // Already in metres above sea level, so unlike the angles it needs no scaling.
    position.elevation = F64(bytes, kAltitudeOffset, order);
    PacketAttitude attitude;
    attitude.roll = F32(bytes, kPhiOffset, order) * kDegreesPerRadian;
    attitude.pitch = F32(bytes, kThetaOffset, order) * kDegreesPerRadian;
    attitude.heading = F32(bytes, kPsiOffset, order) * kDegreesPerRadian;
    LivePacket packet;
    packet.position = position;
    packet.attitude = attitude;
    packet = Checked(std::move(packet));
    // A dropped packet keeps just its reason; the warning is for one that is used.
    if (!packet.dropped() && order == ByteOrder::little) {
        packet.warning =
            "FGNetFDM version 24 in little-endian byte order, not network order: read as such";
    }
    return packet;
}

}  // namespace posesend
