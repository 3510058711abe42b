// Fuzzes the flight readers with the bytes of one file (an ADS-B file of several aircraft with
// the first it lists), and plays what they accept through the
// timeline, the replay and the status texts, as pose-send would. A reader may refuse a file
// (PoseSendError), never crash; every recording it accepts has at least one pose, finite and on
// the globe, with finite times that rise strictly; no datagram or status text it leads to holds
// nan or inf, or anything else the pose plug-in would drop.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FlightReader.h"
#include "InputLimits.h"
#include "PoseSendError.h"
#include "PoseSource.h"
#include "StatusText.h"
#include "Timeline.h"

namespace {

using namespace posesend;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "flight readers: %s\n", what.c_str());
    std::abort();
}

bool HasNonFinite(std::string_view text) {
    return text.find("nan") != std::string_view::npos || text.find("inf") != std::string_view::npos;
}

void CheckPose(const Pose& pose, const char* where) {
    for (int i = 0; i < kPoseFieldCount; ++i) {
        if (!std::isfinite(PoseField(pose, i))) {
            Fail(std::string(where) + ": " + std::string(kPoseFieldNames[i]) + " is not finite");
        }
    }
    if (std::abs(pose.latitude) > 90 || std::abs(pose.longitude) > 180) {
        Fail(std::string(where) + ": the position is off the globe");
    }
    if (std::optional<int> refused = FieldThePluginRefuses(pose)) {
        Fail(std::string(where) +
             ": the pose plug-in would drop it: " + DescribePluginRefusal(pose, *refused));
    }
    if (std::string text = FormatPoseText(pose); HasNonFinite(text)) {
        Fail(std::string(where) + ": the datagram \"" + text + "\"");
    }
}

void CheckRecording(const Recording& recording) {
    if (recording.poses.empty()) {
        Fail("a recording without poses");
    }
    if (!recording.times.empty() && recording.times.size() != recording.poses.size()) {
        Fail("times and poses differ in number");
    }
    for (std::size_t i = 0; i < recording.poses.size(); ++i) {
        CheckPose(recording.poses[i], "a row");
    }
    for (std::size_t i = 0; i < recording.times.size(); ++i) {
        if (!std::isfinite(recording.times[i]) ||
            (i > 0 && !(recording.times[i] > recording.times[i - 1]))) {
            Fail("the times do not rise strictly at row " + std::to_string(i));
        }
    }
    if (recording.startEpoch && !std::isfinite(*recording.startEpoch)) {
        Fail("the start epoch is not finite");
    }
}

// A negative number in a time ("of -30:-8.-2147483648") is an overflow; the bar's "-" is not.
void CheckStatus(const std::string& text) {
    bool negative = false;
    for (std::string_view before : {" -", ":-", ".-", "/-"}) {
        negative = negative || text.find(before) != std::string::npos;
    }
    if (HasNonFinite(text) || negative) {
        Fail("the status text \"" + text + "\"");
    }
}

// Plays the recording at a few instants and rates, as the sender would.
void Play(Recording recording) {
    auto timeline = std::make_shared<const Timeline>(std::move(recording), 0.1);
    const double duration = timeline->duration();
    if (!std::isfinite(duration) || duration < 0) {
        Fail("the duration is not finite");
    }
    for (double fraction : {0.0, 0.37, 1.0}) {
        CheckPose(timeline->poseAt(duration * fraction), "the timeline");
    }
    CheckPose(timeline->poseAt(-1), "the timeline before the start");
    CheckPose(timeline->poseAt(duration + 1), "the timeline after the end");
    for (bool loop : {false, true}) {
        ReplaySettings settings;
        settings.timeScale = 3.5;
        settings.loop = loop;
        PoseSource source = PoseSource::replay(timeline, settings);
        for (std::uint64_t index = 0; index < 4; ++index) {
            double elapsed = static_cast<double>(index) * (duration / 2 + 0.25);
            SourcePose sent = source.poseFor(index, elapsed);
            CheckPose(sent.pose, "the replay");
            CheckStatus(FormatStatus(index + 1, 50.0, elapsed, sent.replay));
            CheckStatus(FormatSummary(index + 1, "127.0.0.1:49003", elapsed, 50.0, sent.replay));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Low limits, so that the fuzzer reaches them with small inputs too.
    static ScopedInputLimits limits({std::uint64_t{1} << 20, 500});
    return 0;
}

// The first aircraft an ADS-B file's refusal lists, when it lists them; else "".
std::string FirstListed(const std::string& message) {
    const std::string table = "\n  address  callsign  positions\n  ";
    std::size_t at = message.find(table);
    if (at == std::string::npos) {
        return "";
    }
    at += table.size();
    return message.substr(at, message.find(' ', at) - at);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoadedFlight flight;
    std::string aircraft;
    // A file of several aircraft is played again with the first it lists, as --aircraft does.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            flight = ParseFlight(bytes, "fuzz", "", std::nullopt, aircraft);
            break;
        } catch (const PoseSendError& error) {
            if (error.kind() != PoseSendError::Kind::input || std::string(error.what()).empty()) {
                Fail("a refusal that is not an input error with a message");
            }
            aircraft = attempt == 0 ? FirstListed(error.what()) : "";
            if (aircraft.empty()) {
                return 0;
            }
        }
    }
    if (!aircraft.empty() && flight.recording.poses.empty()) {
        Fail("the aircraft listed has no recording");
    }
    CheckRecording(flight.recording);
    Play(std::move(flight.recording));
    return 0;
}
