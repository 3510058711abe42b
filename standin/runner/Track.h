// The poses the plug-ins applied, and the two files the runner writes from them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Simulator.h"

namespace standin::runner {

struct TrackPoint {
    double time = 0;  // simulated seconds
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;
    float psi = 0;
    float phi = 0;
    float theta = 0;
    double x = 0;
    double y = 0;
    double z = 0;
};

// Reads the simulator's journal as it grows: a pose counts as applied when a plug-in writes
// local_z, with the orientation and local x/y written before it. Its geographic position is
// the one the simulator derives from the local coordinates, as it would place the aircraft.
class TrackRecorder {
  public:
    explicit TrackRecorder(const AircraftState& start);
    // Takes the calls journalled since the last take and clears the journal, so that a long
    // run does not keep every call.
    void take(Simulator& simulator);
    const std::vector<TrackPoint>& points() const { return points_; }

  private:
    AircraftState latest_;
    std::vector<TrackPoint> points_;
};

void WriteTrackCsv(std::ostream& out, const std::vector<TrackPoint>& points);

// Under its title (the flight it shows), the plan view: east to the right, north up, in the
// local frame's metres, with a scale bar, a north arrow, start and end marks labelled where the
// track leaves room; below it the profile, elevation over time; then a caption.
void WriteTrackSvg(std::ostream& out, const std::vector<TrackPoint>& points,
                   const std::string& caption, const std::string& title = {});

}  // namespace standin::runner
