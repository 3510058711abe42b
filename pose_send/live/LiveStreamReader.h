// The lines of a live text stream (--live tcp:HOST:PORT) made poses: NMEA 0183, SBS-1 or
// gpsd's JSON reports, told by the first line that is one of them; heights taken to sea level as a
// file's are (--heights,
// --qnh, --ground-elevation, --elevation-offset); the attitude the stream does not give derived
// from its past fixes (LiveAttitude).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Heights.h"
#include "LiveAttitude.h"
#include "NmeaStream.h"
#include "PoseSendError.h"
#include "SbsStream.h"

namespace posesend {

struct LiveStreamSettings {
    std::string sourceName;  // "tcp:127.0.0.1:30003", which starts every message
    std::string aircraft;    // --aircraft; an SBS-1 stream is refused without it
    HeightSettings heights;
};

struct LiveStreamLine {
    std::vector<Pose> poses;  // with the stream's stamps below, oldest first
    std::vector<double> stamps;
    std::string dropped;  // why the line (or a fix of it) was dropped, when it was
};

enum class StreamContent { unknown, nmea, sbs, gpsd };

class LiveStreamReader {
  public:
    explicit LiveStreamReader(LiveStreamSettings settings);

    // One line without its line end. Throws PoseSendError (usage) for an SBS-1 stream without
    // --aircraft.
    LiveStreamLine read(std::string_view line);

    // A new connection: its content is told again from its first lines.
    void restart();
    // The connection has closed: the fix its last lines began (NMEA joins a fix's sentences
    // until the next fix begins), so that a fix sent just before a close is played.
    LiveStreamLine end();

    StreamContent content() const { return content_; }
    // Whom the stream is followed for, and once its fixes come how late their derived attitude
    // is: "4CA2D1 RYR1AB, attitude 2 s behind", "NMEA fixes (GN)"; empty until told.
    std::string following() const;
    // Seconds the derived attitude lags the newest position (LiveAttitude::lag).
    double attitudeLag() const { return attitude_.lag(); }

  private:
    void place(const StreamFix& fix, LiveStreamLine& result);
    std::string followed() const;
    void readGpsd(std::string_view line, LiveStreamLine& result);

    LiveStreamSettings settings_;
    StreamContent content_ = StreamContent::unknown;
    NmeaStream nmea_;
    std::optional<SbsStream> sbs_;
    LiveAttitude attitude_;
    std::optional<double> lastHeight_;  // metres above sea level, before the offset
    std::optional<double> lastStamp_;
    int lineNumber_ = 0;  // on this connection
};

}  // namespace posesend
