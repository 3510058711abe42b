/*
 * Decodes two kinds of X-Plane packet, both little-endian behind a five-byte header, and writes
 * the request that starts or stops one of them. RPOS has its fields at fixed offsets, while DATA
 * is a run of 36-byte records told apart by an index. The Is functions look only at the letters
 * and the header, so a packet of the wrong length still reaches its decoder and is dropped with a
 * reason.
 */
#include "XplanePacket.h"

#include <algorithm>
#include <string_view>

namespace posesend {

namespace {

constexpr std::size_t kHeaderSize = 5;  // four letters and one byte
constexpr int kAttitudeIndex = 17;
constexpr int kPositionIndex = 20;
constexpr double kMetresPerFoot = 0.3048;
constexpr ByteOrder kLittle = ByteOrder::little;

// The size test must come first, as std::equal would read past the end of a shorter packet.
bool StartsWith(PacketView bytes, std::string_view letters) {
    return bytes.size() >= letters.size() &&
           std::equal(letters.begin(), letters.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The n-th float of a DATA record.
double RecordValue(PacketView record, std::size_t n) {
    // Four bytes of index come first, so float 2 starts at byte 12; a record has room for n from 0
    // to 7.
    return F32(record, 4 + 4 * n, kLittle);
}

}  // namespace

bool IsXplaneRpos(PacketView bytes) {
    return StartsWith(bytes, "RPOS") && bytes.size() >= kHeaderSize;
}

bool IsXplaneData(PacketView bytes) {
    return StartsWith(bytes, "DATA") && bytes.size() >= kHeaderSize;
}

LivePacket DecodeXplaneRpos(PacketView bytes) {
    // A longer packet is accepted and its tail ignored.
    if (bytes.size() < kXplaneRposSize) {
        return DroppedPacket("an X-Plane RPOS packet of " + std::to_string(bytes.size()) +
                             " bytes; it has " + std::to_string(kXplaneRposSize));
    }
    PacketPosition position;
    // Longitude comes before latitude here, the reverse of DATA. The four bytes at 29, between
    // elevation and pitch, are not read.
    position.longitude = F64(bytes, 5, kLittle);
    position.latitude = F64(bytes, 13, kLittle);
    position.elevation = F64(bytes, 21, kLittle);
    PacketAttitude attitude;
    attitude.pitch = F32(bytes, 33, kLittle);
    attitude.heading = F32(bytes, 37, kLittle);
    attitude.roll = F32(bytes, 41, kLittle);
    LivePacket packet;
    packet.position = position;
    packet.attitude = attitude;
    return Checked(std::move(packet));
}

LivePacket DecodeXplaneData(PacketView bytes) {
    // A packet of 77 bytes passes as 5 + 2 * 36. The first test keeps the unsigned subtraction
    // from wrapping.
    if (bytes.size() < kHeaderSize || (bytes.size() - kHeaderSize) % kXplaneDataRecordSize != 0) {
        return DroppedPacket("an X-Plane DATA packet of " + std::to_string(bytes.size()) +
                             " bytes, not five and whole records of 36");
    }
    LivePacket packet;
    for (std::size_t at = kHeaderSize; at < bytes.size(); at += kXplaneDataRecordSize) {
        PacketView record = bytes.subspan(at, kXplaneDataRecordSize);
        std::int32_t index = I32(record, 0, kLittle);
        // Records of other indexes are passed over, and if an index occurs twice the later record
        // wins.
        if (index == kAttitudeIndex) {
            PacketAttitude attitude;
            attitude.pitch = RecordValue(record, 0);
            attitude.roll = RecordValue(record, 1);
            attitude.heading = RecordValue(record, 2);
            packet.attitude = attitude;
        } else if (index == kPositionIndex) {
            PacketPosition position;
            position.latitude = RecordValue(record, 0);
            position.longitude = RecordValue(record, 1);
            // DATA gives feet: 1000 becomes 304.8 m.
            position.elevation = RecordValue(record, 2) * kMetresPerFoot;
            packet.position = position;
        }
    }
    // Either one is enough; a header without records also ends here.
    if (!packet.position && !packet.attitude) {
        return DroppedPacket(
            "an X-Plane DATA packet without position (20) or attitude (17): select them in "
            "X-Plane's Data Output");
    }
    return Checked(std::move(packet));
}

std::string XplaneRposRequest(int rate) {
    // A rate of 60 gives eight bytes: the letters, a zero, "60" and a closing zero.
    std::string request("RPOS", 4);
    request += '\0';
    request += std::to_string(rate);
    request += '\0';
    return request;
}

}  // namespace posesend
