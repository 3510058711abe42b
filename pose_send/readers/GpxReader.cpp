/*
 * Reads GPX tracks, or the routes of a file without track points, into the poses of a recording.
 * ReadGpx parses the XML and hands the document to a parser object, which walks the track points
 * twice: once to learn whether the tracks have times, then to check each point and pass the
 * complete ones to the collector. Routes are tried only after a track walk that found no points
 * and no errors. Problems gather in the shared ReadResult instead of being thrown, and both walks
 * that read points stop once it holds too many.
 */
#include "GpxReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TimeText.h"
#include "XmlElements.h"
#include "XmlText.h"

namespace posesend {

namespace {

// Goes by the element and not by how it is read, so a point of a track without times is still
// called a track point in messages.
std::string PointName(pugi::xml_node point) {
    return LocalName(point) == "rtept" ? "route point" : "track point";
}

// A missing child comes back as a null node, which tests false; readPoint and run rely on that.
pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    return ChildElement(node, name, kGpxNamespaces);
}

// Calls `visit` with every trkpt of every trkseg of every trk, in order, while it returns true;
// false when it stopped.
template <typename Visit>
bool ForEachTrackPoint(pugi::xml_node root, Visit&& visit) {
    // Each level matches only direct children of the one above, so a trkpt nested elsewhere, as
    // inside extensions, is never visited.
    ChildElementMatcher inRoot(root, kGpxNamespaces);
    for (pugi::xml_node track = root.first_child(); track; track = track.next_sibling()) {
        if (!inRoot.matches(track, "trk")) {
            continue;
        }
        ChildElementMatcher inTrack(track, kGpxNamespaces);
        for (pugi::xml_node segment = track.first_child(); segment;
             segment = segment.next_sibling()) {
            if (!inTrack.matches(segment, "trkseg")) {
                continue;
            }
            ChildElementMatcher inSegment(segment, kGpxNamespaces);
            for (pugi::xml_node point = segment.first_child(); point;
                 point = point.next_sibling()) {
                if (inSegment.matches(point, "trkpt") && !visit(point)) {
                    return false;
                }
            }
        }
    }
    return true;
}

class GpxParser {
  public:
    // The text must be the one the document was parsed from: lineOf turns the parser's offsets
    // into lines of it.
    GpxParser(std::string_view text, ReadResult& result)
        : lines_(text), result_(result), collector_(result, false) {}

    void run(const pugi::xml_document& document);

  private:
    int lineOf(pugi::xml_node node) const { return lines_.lineOf(node.offset_debug()); }
    void error(pugi::xml_node node, std::string message) {
        result_.error(lineOf(node), std::move(message));
    }
    std::optional<double> coordinate(pugi::xml_node point, const char* name, double limit);
    // A trkpt, or a point of a path (a route's rtept, a track's without times): no time.
    void readPoint(pugi::xml_node point, bool route = false);
    void readRoutes(pugi::xml_node root);

    LineTable lines_;
    ReadResult& result_;
    SampleCollector collector_;
    std::string pieces_;  // an element's text in pieces, joined
};

// Reports its own problem and returns nothing, so the caller only has to test the result. The
// limits themselves pass: with a limit of 90, "-90" is taken, while "91.5" gives "lat: 91.5 is
// outside -90 to 90".
std::optional<double> GpxParser::coordinate(pugi::xml_node point, const char* name, double limit) {
    // GPX's attributes are unprefixed: o:lat is another namespace's, not the latitude.
    pugi::xml_attribute attribute = point.attribute(name);
    if (!attribute) {
        error(point, PointName(point) + " without " + name);
        return std::nullopt;
    }
    std::string_view text = Trimmed(attribute.value());
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        error(point, std::string(name) + ": " + DescribeNumberProblem(text, number.status));
        return std::nullopt;
    }
    if (std::abs(number.value) > limit) {
        error(point, std::string(name) + ": " + std::string(text) + " is outside " +
                         (limit == 90 ? "-90 to 90" : "-180 to 180"));
        return std::nullopt;
    }
    return number.value;
}

// No problem ends the reading early, so one pass reports all that is wrong with a point: lacking
// both ele and time, a track point gives two errors. A missing child is reported at the point's
// line, a malformed one at its own.
void GpxParser::readPoint(pugi::xml_node point, bool route) {
    std::optional<double> latitude = coordinate(point, "lat", 90);
    std::optional<double> longitude = coordinate(point, "lon", 180);
    pugi::xml_node ele = Child(point, "ele");
    pugi::xml_node time = Child(point, "time");
    std::optional<double> elevation;
    if (!ele) {
        error(point, PointName(point) + " without <ele>");
    } else {
        std::string_view text = Trimmed(ElementText(ele, pieces_));
        ParsedNumber number = ParseNumber(text);
        if (number.status != NumberStatus::ok) {
            error(ele, "ele: " + DescribeNumberProblem(text, number.status));
        } else {
            elevation = number.value;
        }
    }
    std::optional<double> seconds;
    if (route) {
        seconds = 0;  // a route's points are played at a ground speed or a rate, not at times
    } else if (!time) {
        error(point, "track point without <time>");
    } else {
        // This reuses the scratch string that served the elevation, which is a number by now, so
        // no view of the old text is still needed.
        std::string_view text = Trimmed(ElementText(time, pieces_));
        seconds = ParseIsoDateTime(text);
        if (!seconds) {
            error(time, "the time " + Quoted(text) +
                            " does not parse as a date and time like 2024-05-01T12:00:00Z from " +
                            std::to_string(kEarliestYear) + " to " + std::to_string(kLatestYear));
        }
    }
    // A point with any problem adds no pose. The 0 seconds of an untimed point only let it through
    // this test; addUntimed is not given them.
    if (latitude && longitude && elevation && seconds) {
        Pose pose;
        pose.latitude = *latitude;
        pose.longitude = *longitude;
        pose.elevation = *elevation;
        if (route) {
            collector_.addUntimed(pose);
        } else {
            collector_.add(lineOf(point), *seconds, pose);
        }
    }
}

// The points of all routes run on into one path. At the error limit it just returns, so run has to
// test for the limit again.
void GpxParser::readRoutes(pugi::xml_node root) {
    for (pugi::xml_node route = root.first_child(); route; route = route.next_sibling()) {
        if (!IsElement(route, "rte", kGpxNamespaces)) {
            continue;
        }
        for (pugi::xml_node point = route.first_child(); point; point = point.next_sibling()) {
            if (IsElement(point, "rtept", kGpxNamespaces)) {
                readPoint(point, true);
                if (result_.tooManyErrors()) {
                    return;
                }
            }
        }
    }
    result_.recording.path = true;
}

void GpxParser::run(const pugi::xml_document& document) {
    pugi::xml_node root = document.document_element();
    if (!root || !IsElement(root, "gpx", kGpxNamespaces)) {
        result_.error(root ? lineOf(root) : 1, "not a GPX file: the root element is <" +
                                                   std::string(root ? root.name() : "") +
                                                   ">, not <gpx>");
        return;
    }
    // A track none of whose points has a time (as route planners export it) is a path, played
    // at a ground speed or a rate as a route is; one with times needs them at every point.
    bool untimed = true;
    // Stops at the first point with a time element, even a malformed one. If only the second of
    // three points has one, two are visited, the file counts as timed, and the next walk reports
    // points one and three.
    ForEachTrackPoint(root, [&](pugi::xml_node point) {
        untimed = !Child(point, "time");
        return untimed;
    });
    bool stopped = !ForEachTrackPoint(root, [&](pugi::xml_node point) {
        readPoint(point, untimed);
        return !result_.tooManyErrors();
    });
    if (stopped) {
        result_.stoppedAtLimit();
        return;
    }
    // Bad track points end the reading here, so routes never stand in for a track that has errors.
    if (result_.failed()) {
        return;
    }
    if (untimed && !result_.recording.poses.empty()) {
        result_.recording.path = true;
    }
    if (result_.recording.poses.empty()) {
        readRoutes(root);
        if (result_.tooManyErrors()) {
            result_.stoppedAtLimit();
            return;
        }
        if (result_.failed()) {
            return;
        }
        if (result_.recording.poses.empty()) {
            result_.error(0,
                          "no track points in the file, and no route points (waypoints are "
                          "not played)");
        }
        return;
    }
    collector_.finish(0.0);
}

}  // namespace

// Poses read before an error can remain in the recording, so a caller must look at the problems
// first, as FlightReader does.
ReadResult ReadGpx(std::string_view file) {
    ReadResult result;
    XmlFile xml;
    if (LoadXml(file, xml, result)) {
        GpxParser(xml.text, result).run(xml.document);
    }
    return result;
}

}  // namespace posesend
