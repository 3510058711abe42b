/*
 * Collects the poses that plug-ins apply and writes them as a CSV table or an SVG picture.
 * TrackRecorder::take reads the simulator's journal, folds the dataref writes into a running pose,
 * adds a point at each local_z write and then clears the journal. WriteTrackSvg scales the points
 * into a plan view, uses the box and distance helpers to keep the two labels off the track, and
 * hands the same points to WriteProfile for the elevation curve. Both drawings map metres or
 * seconds to SVG units, where y grows downwards.
 */
#include "Track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace standin::runner {
namespace {

// The first snprintf only measures and the second writes; the extra 1 lets it put its terminator
// on the string's own. The values go through C varargs unchecked, so each must match its
// conversion, and a std::string has to be passed as c_str().
std::string Format(const char* format, auto... values) {
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, values...)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// Works character by character on the raw text, so an ampersand it has just written is not escaped
// again. Calling it on text that is already escaped would escape that twice.
std::string EscapeXml(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The largest 1, 2 or 5 times a power of ten that is not above `limit`.
double RoundLength(double limit) {
    // The limit must be above 0 for the logarithm. For 441 the power is 100; 500 is too long, so
    // the result is 200.
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (double step : {5.0, 2.0, 1.0}) {
        if (step * power <= limit) {
            return step * power;
        }
    }
    // Reached when rounding in the logarithm puts the power just above the limit; the caller still
    // gets a usable step above 0.
    return power;
}

// %g drops trailing zeros, so 2000 becomes "2 km" and 0.5 becomes "0.5 m".
std::string LengthText(double metres) {
    return metres >= 1000 ? Format("%g km", metres / 1000) : Format("%g m", metres);
}

struct ScreenPoint {
    double x = 0;
    double y = 0;
};

// A rectangle in SVG units, so top is the smaller y. Boxes that merely touch do not overlap, while
// a box touching the border from within still counts as inside.
struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool inside(const Box& other) const {
        return left >= other.left && right <= other.right && top >= other.top &&
               bottom <= other.bottom;
    }
};

// On each axis at most one of the two differences is positive, and the 0 wins when the point lies
// between the edges. A point within the box therefore has distance 0.
double DistanceToBox(ScreenPoint p, const Box& box) {
    double dx = std::max({box.left - p.x, 0.0, p.x - box.right});
    double dy = std::max({box.top - p.y, 0.0, p.y - box.bottom});
    return std::hypot(dx, dy);
}

// Projects p onto the line through a and b and clamps the result to the segment; `length` is the
// squared length. For a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and the distance to
// b is 5. When a and b coincide, t stays 0, which avoids a division by zero.
double DistanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length = dx * dx + dy * dy;
    double t =
        length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether the segment from a to b runs through the box (Liang and Barsky's clipping).
bool Crosses(ScreenPoint a, ScreenPoint b, const Box& box) {
    double enter = 0;
    double leave = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Each pair describes one edge: the point at fraction t is on the inner side while steps * t
    // <= room. A negative step means that the segment is coming in across that edge, a positive
    // one that it is going out.
    const double steps[] = {-dx, dx, -dy, dy};
    const double room[] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it is either outside it for its whole length
        // or not limited by it.
        if (steps[i] == 0) {
            if (room[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = room[i] / steps[i];
        if (steps[i] < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    // From (0,5) to (20,5) with a box from x 5 to 10 and y 0 to 10, enter is 0.25 and leave is
    // 0.5, so it crosses. Equality counts too: touching a corner is a crossing.
    return enter <= leave;
}

// How far the track passes from a box: 0 where a segment runs through it.
double TrackClearance(const std::vector<ScreenPoint>& track, const Box& box) {
    double nearest = 1e9;
    const ScreenPoint corners[] = {
        {box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
    // When a segment misses the box, the shortest distance between them is found at an end of the
    // segment or at a corner of the box, so testing those is enough. A track of one point has only
    // the first test.
    for (std::size_t i = 0; i < track.size(); ++i) {
        nearest = std::min(nearest, DistanceToBox(track[i], box));
        if (i + 1 < track.size()) {
            const ScreenPoint& a = track[i];
            const ScreenPoint& b = track[i + 1];
            if (Crosses(a, b, box)) {
                return 0;
            }
            for (const ScreenPoint& corner : corners) {
                nearest = std::min(nearest, DistanceToSegment(corner, a, b));
            }
        }
        if (nearest == 0) {
            break;
        }
    }
    return nearest;
}

// The baseline start of a label of `width` beside the mark at `mark`: of eight places around
// it, the one the track passes farthest from, inside `plot` and clear of the boxes `taken`.
// The label's box is added to `taken`.
ScreenPoint PlaceLabel(const std::vector<ScreenPoint>& track, ScreenPoint mark, double width,
                       const Box& plot, std::vector<Box>& taken) {
    constexpr double kHeight = 13;  // the font's size
    constexpr double kGap = 11;     // from the mark's centre
    // The order matters: on equal scores the earlier place stays, so right of the mark is
    // preferred, then left, above and below, then the diagonals. Each entry is a text baseline, so
    // the places below the mark add the font height.
    const ScreenPoint places[] = {{mark.x + kGap, mark.y + kHeight / 2 - 2},
                                  {mark.x - kGap - width, mark.y + 4},
                                  {mark.x - width / 2, mark.y - kGap},
                                  {mark.x - width / 2, mark.y + kGap + kHeight},
                                  {mark.x + kGap * 0.7, mark.y - kGap * 0.7},
                                  {mark.x - kGap * 0.7 - width, mark.y - kGap * 0.7},
                                  {mark.x + kGap * 0.7, mark.y + kGap * 0.7 + kHeight},
                                  {mark.x - kGap * 0.7 - width, mark.y + kGap * 0.7 + kHeight}};
    ScreenPoint best = places[0];
    double bestScore = -1e9;
    for (const ScreenPoint& place : places) {
        Box box{place.x - 2, place.y - kHeight, place.x + width + 2, place.y + 3};
        // Beyond a few pixels, clearance no longer matters: keep the first such place.
        double score = std::min(TrackClearance(track, box), 6.0);
        // These are penalties, not exclusions, so some place is chosen even when none is free.
        // Clearance adds at most 6, so it decides only between places with equal penalties: one
        // outside the plot scores at most -94, one that overlaps a single taken box at least -50.
        if (!box.inside(plot)) {
            score -= 100;
        }
        for (const Box& other : taken) {
            if (box.overlaps(other)) {
                score -= 50;
            }
        }
        if (score > bestScore) {
            bestScore = score;
            best = place;
        }
    }
    // Must be the same box as the one scored above, or later labels would avoid the wrong area.
    taken.push_back({best.x - 2, best.y - kHeight, best.x + width + 2, best.y + 3});
    return best;
}

// Elevation over simulated time in the box at left, top, width, height: the time axis along
// the bottom, the elevation range up the left side.
void WriteProfile(std::ostream& out, const std::vector<TrackPoint>& points, double left, double top,
                  double width, double height) {
    constexpr double kMinimumRise = 10;  // metres: level flight still gets a sensible scale
    out << Format(
        "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#f6f8fa\" "
        "stroke=\"#d0d7de\"/>\n",
        left, top, width, height);
    out << Format(
        "<text x=\"%g\" y=\"%g\" font-size=\"13\" fill=\"#24292f\">Elevation over "
        "time</text>\n",
        left + 8, top + 18);
    // With no points the frame and heading remain, and front() and back() below are not reached.
    if (points.empty()) {
        return;
    }
    double low = points.front().elevation;
    double high = low;
    for (const TrackPoint& p : points) {
        low = std::min(low, p.elevation);
        high = std::max(high, p.elevation);
    }
    // Widens a flat range about its middle: 2 to 4 m becomes -2 to 8 m. This also keeps screenY
    // from dividing by zero when the elevations are all equal.
    if (high - low < kMinimumRise) {
        double middle = (high + low) / 2;
        low = middle - kMinimumRise / 2;
        high = middle + kMinimumRise / 2;
    }
    // Takes the first and last points as the earliest and latest, so the points must be in time
    // order. The minimum span keeps screenX from dividing by zero for a lone point.
    const double start = points.front().time;
    const double span = std::max(points.back().time - start, 1e-3);
    // A margin inside the box for the labels and so that the line clears the frame.
    const double innerLeft = left + 70;
    const double innerWidth = width - 90;
    const double innerTop = top + 30;
    const double innerHeight = height - 60;
    auto screenX = [&](double time) { return innerLeft + (time - start) / span * innerWidth; };
    // Higher elevations get smaller y values: `high` lands on innerTop and `low` on the bottom of
    // the inner area.
    auto screenY = [&](double elevation) {
        return innerTop + (high - elevation) / (high - low) * innerHeight;
    };

    // A quarter of the span rounded down to a round step gives 4 to 9 intervals. A span of 10 s
    // gives 2.5, hence ticks every 2 s.
    const double tick = RoundLength(span / 4);
    out << "<g stroke=\"#e6eaef\" stroke-width=\"1\">\n";
    // t counts from the first pose, not from the simulator's clock at 0. The small allowance keeps
    // the last tick when repeated addition overshoots the span slightly.
    for (double t = 0; t <= span + 1e-9; t += tick) {
        out << Format("<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>\n", screenX(start + t),
                      innerTop, screenX(start + t), innerTop + innerHeight);
    }
    out << "</g>\n<g font-size=\"12\" fill=\"#57606a\" text-anchor=\"middle\">\n";
    // Same ticks as the loop above, in a second pass because the lines and the labels sit in
    // groups with different attributes. Both loops must keep the same bounds and step.
    for (double t = 0; t <= span + 1e-9; t += tick) {
        out << Format("<text x=\"%.1f\" y=\"%g\">%g s</text>\n", screenX(start + t),
                      innerTop + innerHeight + 18, t);
    }
    out << "</g>\n";
    out << Format(
        "<g font-size=\"12\" fill=\"#57606a\" text-anchor=\"end\"><text x=\"%g\" "
        "y=\"%.1f\">%.0f m</text><text x=\"%g\" y=\"%.1f\">%.0f m</text></g>\n",
        innerLeft - 8, screenY(high) + 4, high, innerLeft - 8, screenY(low) + 4, low);
    out << "<polyline class=\"profile\" fill=\"none\" stroke=\"#8250df\" stroke-width=\"2\" "
           "stroke-linejoin=\"round\" points=\"";
    for (const TrackPoint& p : points) {
        out << Format("%.1f,%.1f ", screenX(p.time), screenY(p.elevation));
    }
    out << "\"/>\n";
}

}  // namespace

// Starting from the aircraft's real state means that a value no plug-in has written yet shows as
// it was at the start, not as 0.
TrackRecorder::TrackRecorder(const AircraftState& start) : latest_(start) {}

// The running pose lives on between calls, so a plug-in may write only the values that change. A
// point holds what was written up to its local_z write; x, y or angles written after it appear
// only in the next point.
void TrackRecorder::take(Simulator& simulator) {
    for (const Call& call : simulator.journal()) {
        // Makes numbers[0] valid and skips calls that refer to no dataref, such as hot-key
        // registrations, whose numbers are not values.
        if (call.numbers.empty() || call.dataRef.empty()) {
            continue;
        }
        const double value = call.numbers[0];
        if (call.function == "XPLMSetDataf") {
            if (call.dataRef == kTheta) {
                latest_.theta = static_cast<float>(value);
            } else if (call.dataRef == kPhi) {
                latest_.phi = static_cast<float>(value);
            } else if (call.dataRef == kPsi) {
                latest_.psi = static_cast<float>(value);
            }
        } else if (call.function == "XPLMSetDatad") {
            if (call.dataRef == kLocalX) {
                latest_.localX = value;
            } else if (call.dataRef == kLocalY) {
                latest_.localY = value;
            } else if (call.dataRef == kLocalZ) {
                latest_.localZ = value;
                TrackPoint point;
                // The journal carries no times, so the point gets the clock at the moment of this
                // call. Calling take only after several frames would stamp all their poses with
                // the last frame's time.
                point.time = simulator.clock();
                simulator.localToWorld(latest_.localX, latest_.localY, latest_.localZ,
                                       point.latitude, point.longitude, point.elevation);
                point.psi = latest_.psi;
                point.phi = latest_.phi;
                point.theta = latest_.theta;
                point.x = latest_.localX;
                point.y = latest_.localY;
                point.z = latest_.localZ;
                points_.push_back(point);
            }
        }
    }
    // Without this the next call would add the same poses again. It has to follow the loop, which
    // walks the journal by reference.
    simulator.clearJournal();
}

// The value order must match the heading row, which is written even when there are no points.
// Eight decimals of a degree of latitude resolve about a millimetre, in line with the three
// decimals of the metres.
void WriteTrackCsv(std::ostream& out, const std::vector<TrackPoint>& points) {
    out << "time,latitude,longitude,elevation,psi,phi,theta,local_x,local_y,local_z\n";
    for (const TrackPoint& p : points) {
        out << Format("%.4f,%.8f,%.8f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", p.time, p.latitude,
                      p.longitude, p.elevation, static_cast<double>(p.psi),
                      static_cast<double>(p.phi), static_cast<double>(p.theta), p.x, p.y, p.z);
    }
}

void WriteTrackSvg(std::ostream& out, const std::vector<TrackPoint>& points,
                   const std::string& caption, const std::string& title) {
    constexpr double kWidth = 800;
    constexpr double kHeight = 860;
    constexpr double kPlotLeft = 40, kPlotTop = 40, kPlotWidth = 720, kPlotHeight = 480;
    constexpr double kMinimumExtent = 20;  // metres: a lone point still gets a sensible scale
    constexpr double kProfileTop = 570, kProfileHeight = 200;

    double minEast = 0, maxEast = 0, minNorth = 0, maxNorth = 0;
    if (!points.empty()) {
        // Starting from the first point rather than from 0 keeps the frame's origin out of the
        // extent, so a track far from it still fills the plot. North is -z, since z grows
        // southwards.
        minEast = maxEast = points.front().x;
        minNorth = maxNorth = -points.front().z;
    }
    for (const TrackPoint& p : points) {
        minEast = std::min(minEast, p.x);
        maxEast = std::max(maxEast, p.x);
        minNorth = std::min(minNorth, -p.z);
        maxNorth = std::max(maxNorth, -p.z);
    }
    // One scale, in SVG units per metre, serves both axes so that shapes and angles stay true; the
    // tighter axis decides and 0.85 leaves a margin. A track 1000 m by 1000 m gives min(0.72,
    // 0.48) * 0.85 = 0.408.
    const double scale = std::min(kPlotWidth / std::max(maxEast - minEast, kMinimumExtent),
                                  kPlotHeight / std::max(maxNorth - minNorth, kMinimumExtent)) *
                         0.85;
    const double centreEast = (minEast + maxEast) / 2;
    const double centreNorth = (minNorth + maxNorth) / 2;
    auto screenX = [&](double east) {
        return kPlotLeft + kPlotWidth / 2 + (east - centreEast) * scale;
    };
    auto screenY = [&](double north) {
        return kPlotTop + kPlotHeight / 2 - (north - centreNorth) * scale;
    };

    out << Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g "
        "%g\" font-family=\"Helvetica, Arial, sans-serif\">\n",
        kWidth, kHeight, kWidth, kHeight);
    // The title is kept unescaped here because its length sets the font size; an escaped ampersand
    // would count as five characters. It is escaped at each place where it is written.
    const std::string shownTitle = title.empty() ? "Track of the applied poses" : title;
    out << "<title>" << EscapeXml(shownTitle) << "</title>\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // As large as fits the plot's width, a bold character taking about 0.62 of the size.
    const double titleSize = std::clamp(
        kPlotWidth / (0.62 * static_cast<double>(std::max<std::size_t>(shownTitle.size(), 1))),
        10.0, 17.0);
    out << Format(
        "<text x=\"%g\" y=\"%g\" font-size=\"%.1f\" font-weight=\"bold\" "
        "fill=\"#24292f\">%s</text>\n",
        kPlotLeft, kPlotTop - 13, titleSize, EscapeXml(shownTitle).c_str());
    out << Format(
        "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#f6f8fa\" "
        "stroke=\"#d0d7de\"/>\n",
        kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight);

    // Grid at the scale bar's step, clipped to the plot.
    const double step = RoundLength(kPlotWidth / 4 / scale);
    out << "<defs><clipPath id=\"plot\">"
        << Format(R"(<rect x="%g" y="%g" width="%g" height="%g"/>)", kPlotLeft, kPlotTop,
                  kPlotWidth, kPlotHeight)
        << "</clipPath></defs>\n<g clip-path=\"url(#plot)\" stroke=\"#e6eaef\" "
           "stroke-width=\"1\">\n";
    const double halfEast = kPlotWidth / 2 / scale;
    const double halfNorth = kPlotHeight / 2 / scale;
    // Starts at the first multiple of the step within the plot, so grid lines fall on round local
    // coordinates, not on distances from the track. With scale 0.408, step 200 and centre 500, the
    // left edge is at about -382 and the first line at -200.
    for (double e = std::ceil((centreEast - halfEast) / step) * step; e <= centreEast + halfEast;
         e += step) {
        out << Format("<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>\n", screenX(e), kPlotTop,
                      screenX(e), kPlotTop + kPlotHeight);
    }
    for (double n = std::ceil((centreNorth - halfNorth) / step) * step;
         n <= centreNorth + halfNorth; n += step) {
        out << Format("<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\"/>\n", kPlotLeft,
                      screenY(n), kPlotLeft + kPlotWidth, screenY(n));
    }
    out << "</g>\n";

    if (points.empty()) {
        out << Format(
            "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" font-size=\"18\" "
            "fill=\"#57606a\">No pose was applied</text>\n",
            kPlotLeft + kPlotWidth / 2, kPlotTop + kPlotHeight / 2);
    } else {
        out << "<polyline fill=\"none\" stroke=\"#0969da\" stroke-width=\"2.5\" "
               "stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
        for (const TrackPoint& p : points) {
            out << Format("%.1f,%.1f ", screenX(p.x), screenY(-p.z));
        }
        out << "\"/>\n";
        // Beyond 2000 poses only the line is drawn, which saves one circle element per pose.
        if (points.size() <= 2000) {
            out << "<g fill=\"#0969da\">\n";
            for (const TrackPoint& p : points) {
                out << Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\"/>\n", screenX(p.x),
                              screenY(-p.z));
            }
            out << "</g>\n";
        }
        // The label search works in screen units because label sizes and gaps are given in them.
        std::vector<ScreenPoint> track;
        track.reserve(points.size());
        for (const TrackPoint& p : points) {
            track.push_back({screenX(p.x), screenY(-p.z)});
        }
        const ScreenPoint start = track.front();
        const ScreenPoint end = track.back();
        const Box plot{kPlotLeft, kPlotTop, kPlotLeft + kPlotWidth, kPlotTop + kPlotHeight};
        // The marks themselves are kept clear of both labels.
        std::vector<Box> taken = {{start.x - 8, start.y - 8, start.x + 8, start.y + 8},
                                  {end.x - 8, end.y - 8, end.x + 8, end.y + 8}};
        // The order matters: placing the start label adds its box to `taken`, so the end label
        // keeps away from it. The widths 32 and 24 are estimates for the words "start" and "end"
        // at font size 13 and must change with the text.
        const ScreenPoint startLabel = PlaceLabel(track, start, 32, plot, taken);
        const ScreenPoint endLabel = PlaceLabel(track, end, 24, plot, taken);
        out << Format(
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"7\" fill=\"#1a7f37\" stroke=\"#ffffff\" "
            "stroke-width=\"2\"/>\n<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" "
            "fill=\"#1a7f37\">start</text>\n",
            start.x, start.y, startLabel.x, startLabel.y);
        // Drawn after the track and the start mark, so it lies on top when the flight ends where
        // it began. The offset of 6 centres the 12-wide square on the last pose.
        out << Format(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"#cf222e\" "
            "stroke=\"#ffffff\" stroke-width=\"2\"/>\n<text x=\"%.1f\" y=\"%.1f\" "
            "font-size=\"13\" fill=\"#cf222e\">end</text>\n",
            end.x - 6, end.y - 6, endLabel.x, endLabel.y);
    }

    // North arrow, top right of the plot.
    const double arrowX = kPlotLeft + kPlotWidth - 30;
    const double arrowY = kPlotTop + 22;
    out << Format(
        "<g fill=\"#24292f\"><path d=\"M %g %g L %g %g L %g %g L %g %g Z\"/>"
        "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" font-size=\"14\" "
        "font-weight=\"bold\">N</text></g>\n",
        arrowX, arrowY, arrowX + 8, arrowY + 26, arrowX, arrowY + 20, arrowX - 8, arrowY + 26,
        arrowX, arrowY + 42);

    // Scale bar, bottom left of the plot.
    const double barLeft = kPlotLeft + 20;
    const double barY = kPlotTop + kPlotHeight - 22;
    // The step was rounded down from a quarter of the plot's width, so the bar is at most about
    // 180 long and one grid cell wide. Its label and the grid note in the caption use the same
    // step.
    const double barLength = step * scale;
    out << Format(
        "<g stroke=\"#24292f\" stroke-width=\"2\" fill=\"none\"><path d=\"M %.1f %.1f V %.1f "
        "H %.1f V %.1f\"/></g>\n<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
        "font-size=\"13\" fill=\"#24292f\">%s</text>\n",
        barLeft, barY - 6, barY, barLeft + barLength, barY - 6, barLeft + barLength / 2, barY - 10,
        LengthText(step).c_str());

    WriteProfile(out, points, kPlotLeft, kProfileTop, kPlotWidth, kProfileHeight);

    const double captionTop = kProfileTop + kProfileHeight + 34;
    // The caption is escaped because it may hold names supplied by plug-ins. The temporary string
    // behind c_str() lives until the whole statement ends, so the pointer is valid inside Format.
    out << Format("<text x=\"%g\" y=\"%g\" font-size=\"15\" fill=\"#24292f\">%s</text>\n",
                  kPlotLeft, captionTop, EscapeXml(caption).c_str());
    out << Format(
        "<text x=\"%g\" y=\"%g\" font-size=\"12\" fill=\"#57606a\">Above: plan view in the "
        "local frame, east to the right, north up, grid every %s. Below it: elevation over "
        "time.</text>\n",
        kPlotLeft, captionTop + 22, LengthText(step).c_str());
    out << "</svg>\n";
}

}  // namespace standin::runner
