/*
 * Sorts each incoming datagram into one format and turns it into poses with their stamps, drops
 * and warnings. read() tries the formats in a fixed order, and what none of them claims is tried
 * as the plug-in's text. Decoded packets go through take(), which calls enter() to note a change
 * of format and then gives the packet to the joiner; NMEA and the plug-in's text bypass the joiner
 * and add their poses directly. The current format, the half-joined data, the followed MAVLink
 * system and the drop count carry over from one call to the next.
 */
#include "LiveDatagramReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include "FgNetFdm.h"
#include "ForeFlightText.h"
#include "LiveText.h"
#include "NumberText.h"
#include "PoseDatagram.h"
#include "XplanePacket.h"

namespace posesend {

namespace {

// The view points into the datagram's own bytes, so it must not be kept longer than they are.
std::string_view Text(PacketView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool StartsNmea(PacketView bytes) {
    return !bytes.empty() && (bytes[0] == '$' || bytes[0] == '!');
}

// The MAVLink system --aircraft names: 1 to 255.
std::optional<std::uint8_t> SystemNamed(const std::string& aircraft) {
    constexpr int kLargestSystem = 255;
    // With at most three digits and nothing else, std::stoi can neither throw nor overflow: "7"
    // and "007" both give 7, while "", "-1" and "1000" give none here, and "0" and "256" fail the
    // range below.
    if (aircraft.empty() || aircraft.size() > 3 ||
        aircraft.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int system = std::stoi(aircraft);
    if (system < 1 || system > kLargestSystem) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(system);
}

// The angle a datagram's field gives, in double as the source wrote it, where the plug-in's
// parse keeps only a float: relayed as it came, "18.072" stays 18.072 instead of becoming
// 18.07200050354004. A field the plug-in reads otherwise (hexadecimal, say) keeps its value.
double AngleAsWritten(std::string_view field, float parsed) {
    // An empty field, as PoseAsWritten passes for one it did not find, ends here with the parsed
    // value.
    std::size_t start = field.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) {
        return parsed;
    }
    field.remove_prefix(start);
    if (field.starts_with('+')) {
        field.remove_prefix(1);
    }
    field = field.substr(0, field.find_first_of(" \t\n\v\f\r"));
    double value = 0;
    auto [end, error] = ReadNumber(field.data(), field.data() + field.size(), value);
    // The number must fill the whole field. "18.072" does, and its value rounds to the same float
    // as the parse, so the double is kept; "0x10" stops at the x, so the parsed float is returned.
    bool whole = error == std::errc() && end == field.data() + field.size();
    return whole && static_cast<float>(value) == parsed ? value : static_cast<double>(parsed);
}

// The pose of a datagram the plug-in takes (`values`, its reading), its angles as written. Only
// the space separates fields, and a run of them counts as one, as for the plug-in.
Pose PoseAsWritten(std::string_view text, const PoseValues& values) {
    std::string_view fields[3];
    std::size_t found = 0;
    std::size_t at = 0;
    while (found < 3 && at < text.size()) {
        std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        // The last field has no space after it: find gives npos, which min turns into the text's
        // length, and the loop then ends. For "1.5  -2 90" the fields are "1.5", "-2" and "90".
        std::size_t end = std::min(text.find(' ', start), text.size());
        fields[found++] = text.substr(start, end - start);
        at = end;
    }
    return {AngleAsWritten(fields[0], values.roll),
            AngleAsWritten(fields[1], values.pitch),
            AngleAsWritten(fields[2], values.heading),
            values.latitude,
            values.longitude,
            values.elevation};
}

}  // namespace

// Members are initialised in the order the class declares them, so nmea_, which takes the settings
// by move, must stay declared after the three that read from them.
LiveDatagramReader::LiveDatagramReader(LiveStreamSettings settings)
    : where_(settings.sourceName + ": "),
      aircraft_(settings.aircraft),
      system_(SystemNamed(settings.aircraft)),
      nmea_(std::move(settings)) {}

std::string LiveDatagramReader::heard() const {
    switch (format_) {
        case LiveFormat::fgNetFdm:
            return "FGNetFDM v" + std::to_string(kFgNetFdmVersion);
        case LiveFormat::mavlink:
            return system_ ? "MAVLink system " + std::to_string(*system_) : "MAVLink";
        case LiveFormat::xplaneRpos:
            return "X-Plane RPOS";
        case LiveFormat::xplaneData:
            return "X-Plane DATA";
        case LiveFormat::foreFlight:
            return "ForeFlight XGPS";
        case LiveFormat::nmea:
            return nmea_.following();
        case LiveFormat::none:
        case LiveFormat::poseText:
            break;
    }
    return {};
}

LiveDatagram LiveDatagramReader::read(PacketView bytes, double arrival) {
    LiveDatagram result;
    // MAVLink is told by its first byte alone, so a datagram that starts with one of these two
    // bytes never reaches the later tests, even if its frame then fails to decode.
    if (!bytes.empty() && (bytes[0] == kMavlinkV1Start || bytes[0] == kMavlinkV2Start)) {
        readMavlink(DecodeMavlinkDatagram(bytes), arrival, result);
    } else if (IsXplaneRpos(bytes)) {
        take(LiveFormat::xplaneRpos, DecodeXplaneRpos(bytes), arrival, result);
    } else if (IsXplaneData(bytes)) {
        take(LiveFormat::xplaneData, DecodeXplaneData(bytes), arrival, result);
    } else if (ForeFlightKindOf(Text(bytes)) != ForeFlightKind::none) {
        take(LiveFormat::foreFlight, DecodeForeFlight(Text(bytes)), arrival, result);
    } else if (StartsNmea(bytes)) {
        readNmea(bytes, result);
    } else if (FgNetFdmVersion(bytes)) {
        LivePacket packet = DecodeFgNetFdm(bytes);
        // The set's insert succeeds only the first time, so a sender that repeats the same warning
        // in every packet is reported once. This comes before take(), so the warning is given
        // whether or not the packet is dropped.
        if (!packet.warning.empty() && said_.insert(packet.warning).second) {
            result.warnings.push_back(where_ + packet.warning);
        }
        take(LiveFormat::fgNetFdm, packet, arrival, result);
    } else {
        readPoseText(bytes, result);
    }
    return result;
}

void LiveDatagramReader::enter(LiveFormat format, LiveDatagram& result) {
    if (format == format_) {
        return;
    }
    // Another sender, or another program: what the last one left says nothing of this one.
    joiner_.clear();
    // The very first format is no restart: none to mavlink leaves this false, mavlink to nmea sets
    // it. Later packets of the same datagram return early above and leave it set.
    result.restart = format_ != LiveFormat::none;
    format_ = format;
}

void LiveDatagramReader::drop(const std::string& problem, LiveDatagram& result) {
    // A problem worth a word of its own (another FGNetFDM version) is said once, even when it
    // is not the first drop, which alone the count describes.
    bool version = problem.starts_with("FGNetFDM version");
    if (version && drops_ > 0 && said_.insert(problem).second) {
        result.warnings.push_back(where_ + problem);
    }
    ++drops_;
    result.dropped.push_back(where_ + (version ? problem + ", dropped" : "dropped " + problem));
}

void LiveDatagramReader::take(LiveFormat format, const LivePacket& packet, double arrival,
                              LiveDatagram& result) {
    // A dropped packet returns before enter(), so a damaged one can neither change the format nor
    // clear a half-joined pose.
    if (packet.dropped()) {
        drop(packet.problem, result);
        return;
    }
    // This must come before the joiner gets the packet: enter() clears the joiner on a change of
    // format, and would otherwise throw away the packet just added.
    enter(format, result);
    if (std::optional<JoinedPose> joined = joiner_.add(packet, arrival)) {
        result.poses.push_back(joined->pose);
        result.stamps.push_back(joined->stamp);
    }
}

// Decides whether a message is from the followed sender, and settles who that is on first use. If
// --aircraft was given but names no system, system_ stays empty and each message is refused;
// readMavlink() recognises that case and reports it as a drop.
bool LiveDatagramReader::followsSystem(std::uint8_t system, std::uint8_t component,
                                       LiveDatagram& result) {
    if (!system_) {
        if (!aircraft_.empty()) {
            return false;
        }
        system_ = system;
    }
    if (system != *system_) {
        if (othersHeard_.insert(system).second) {
            result.warnings.push_back(where_ + "MAVLink system " + std::to_string(system) +
                                      " heard too; following system " + std::to_string(*system_) +
                                      " (--aircraft N follows another)");
        }
        return false;
    }
    // Of the system, its autopilot: the first component heard.
    if (!component_) {
        component_ = component;
    }
    return component == *component_;
}

// Unlike read(), which decodes each datagram by itself, this goes through stream_, which holds an
// incomplete frame until a later chunk completes it.
LiveDatagram LiveDatagramReader::readMavlinkStream(PacketView bytes, double arrival) {
    LiveDatagram result;
    readMavlink(stream_.feed(bytes), arrival, result);
    return result;
}

void LiveDatagramReader::readMavlink(const MavlinkBatch& batch, double arrival,
                                     LiveDatagram& result) {
    for (const std::string& problem : batch.dropped) {
        drop(problem, result);
    }
    for (const MavlinkMessage& message : batch.messages) {
        // Tested before the system is, so a message that fails its checks counts as a drop whoever
        // sent it. Sound messages from another system or component are skipped without being
        // counted.
        if (message.packet.dropped()) {
            drop(message.packet.problem, result);
        } else if (followsSystem(message.system, message.component, result)) {
            take(LiveFormat::mavlink, message.packet, arrival, result);
        } else if (!system_ && !aircraft_.empty()) {
            drop("a MAVLink message: --aircraft " + aircraft_ +
                     " names no MAVLink system (1 to 255)",
                 result);
        }
    }
}

void LiveDatagramReader::readNmea(PacketView bytes, LiveDatagram& result) {
    enter(LiveFormat::nmea, result);
    std::string_view text = Text(bytes);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Without a line end, end is npos and substr takes all that is left, so a last sentence
        // without one is still read. The line's drop text is passed on as it is, not through
        // drop(), which would put the source's name in front.
        LiveStreamLine line = nmea_.read(text.substr(0, end));
        if (!line.dropped.empty()) {
            ++drops_;
            result.dropped.push_back(line.dropped);
        }
        // Poses and stamps are parallel lists: each pose needs its stamp at the same index.
        for (std::size_t i = 0; i < line.poses.size(); ++i) {
            result.poses.push_back(line.poses[i]);
            result.stamps.emplace_back(line.stamps[i]);
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

void LiveDatagramReader::readPoseText(PacketView bytes, LiveDatagram& result) {
    // The plug-in's own parser, on a copy with the room it needs.
    std::array<char, kReceiveBufferSize + 1> buffer{};
    // A longer datagram is cut to the buffer's size. The array is zero-filled and one byte larger,
    // so a zero follows the text even at full length.
    std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(kReceiveBufferSize));
    std::copy_n(bytes.begin(), length, buffer.begin());
    std::optional<PoseValues> values = ParsePoseText(buffer.data(), static_cast<int>(length));
    // Beyond pose-send's bound on elevations, two poses could interpolate to no number.
    if (values && std::abs(values->elevation) > kMaxElevation) {
        values.reset();
    }
    if (!values) {
        ++drops_;
        result.dropped.push_back(
            where_ +
            "dropped a datagram that is not a pose the plug-in takes: " + ShownText(Text(bytes)));
        return;
    }
    enter(LiveFormat::poseText, result);
    // Takes the same first bytes the parser was given, so the angles are looked up in the text
    // that produced the values. The empty stamp says that this format carries no time of its own.
    result.poses.push_back(PoseAsWritten(Text(bytes.first(length)), *values));
    result.stamps.emplace_back();
}

}  // namespace posesend
