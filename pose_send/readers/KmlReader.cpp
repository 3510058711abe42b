/*
 * Reads a KML document into a recording from just one kind of fix: tracks if there are any, else
 * Placemarks with a time and a Point, else LineStrings as a path without times. A single walk
 * first sorts the elements into lists, and the reader for the chosen kind then passes its poses to
 * the collector. The list of known angles grows together with the collector's poses, so both must
 * be extended in the same step. Problems are recorded in the shared result as reading goes on, and
 * run checks it before filling in angles and finishing.
 */
#include "KmlReader.h"

#include "KmlParser.h"

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Angles.h"
#include "TimeText.h"
#include "XmlElements.h"
#include "XmlText.h"

namespace posesend {

namespace kml {

// Every element of KML's namespaces in document order, without recursion: a hostile file may
// nest deeper than any stack.
void KmlParser::collect(pugi::xml_node root) {
    pugi::xml_node node = root;
    while (node) {
        bool descend = false;
        // Asking for the node's own name leaves only the namespace to be tested. A foreign element
        // is skipped with everything inside it.
        if (node.type() == pugi::node_element && Is(node, LocalName(node))) {
            std::string_view name = LocalName(node);
            descend = true;
            if (name == "Track") {
                tracks_.push_back(node);
                // The contents are left for readTrack, so the walk need not enter them.
                descend = false;
            } else if (name == "LineString") {
                lineStrings_.push_back(node);
                descend = false;
            } else if (name == "Placemark" && Child(Child(node, "TimeStamp"), "when") &&
                       Child(node, "Point")) {
                timedPoints_.push_back(node);
            }
        }
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor with a following sibling, but never above the root, where
        // the walk ends.
        while (node != root && !node.next_sibling()) {
            node = node.parent();
        }
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

void KmlParser::noteAltitudeMode(pugi::xml_node geometry) {
    pugi::xml_node mode = Child(geometry, "altitudeMode");
    // A track without a mode of its own takes that of the MultiTrack around it.
    if (!mode && Is(geometry.parent(), "MultiTrack")) {
        mode = Child(geometry.parent(), "altitudeMode");
    }
    if (!mode) {
        // Only the first such geometry is remembered; run decides at the end whether to warn about
        // it.
        if (unnamedModeLine_ == 0) {
            unnamedModeLine_ = lineOf(geometry);
        }
        return;
    }
    std::string text(Trimmed(ElementText(mode)));
    if (text == "absolute") {
        return;
    }
    if (text == "clampToGround" || text == "relativeToGround" || text == "relativeToSeaFloor" ||
        text == "clampToSeaFloor") {
        // Noted in the recording instead of raised as an error, so reading continues; the first
        // one found is kept.
        if (!result_.recording.heightsAboveGround) {
            result_.recording.heightsAboveGround =
                Problem{Problem::Severity::error, lineOf(mode), "altitudeMode " + text};
        }
        return;
    }
    error(mode, "altitudeMode " + Quoted(text) +
                    " is none of absolute, clampToGround, relativeToGround, relativeToSeaFloor "
                    "and clampToSeaFloor");
}

std::optional<double> KmlParser::number(pugi::xml_node node, std::string_view what,
                                        std::string_view text) {
    ParsedNumber parsed = ParseNumber(text);
    if (parsed.status != NumberStatus::ok) {
        error(node, std::string(what) + ": " + DescribeNumberProblem(text, parsed.status));
        return std::nullopt;
    }
    return parsed.value;
}

// "lon lat alt" of a gx:coord, or "lon,lat,alt" of a coordinates tuple.
std::optional<Fix> KmlParser::position(pugi::xml_node node, std::string_view text, bool tuple) {
    // Split drops empty pieces, so "8.5,,400" gives two values and is refused, as is a tuple
    // without a height.
    std::vector<std::string_view> values = Split(text, tuple ? "," : kBlanks);
    if (values.size() != 3) {
        error(node, Quoted(text) + (tuple ? " is not \"lon,lat,alt\"" : " is not \"lon lat alt\"") +
                        " (longitude, latitude and height in metres)");
        return std::nullopt;
    }
    // Longitude comes first in KML: "8.5,47.2,400" is latitude 47.2. All three are parsed before
    // any is tested, so each bad number gets its own message.
    std::optional<double> longitude = number(node, "longitude", values[0]);
    std::optional<double> latitude = number(node, "latitude", values[1]);
    std::optional<double> elevation = number(node, "height", values[2]);
    if (!longitude || !latitude || !elevation) {
        return std::nullopt;
    }
    if (std::abs(*latitude) > 90) {
        error(node, "latitude: " + std::string(values[1]) + " is outside -90 to 90");
        return std::nullopt;
    }
    if (std::abs(*longitude) > 180) {
        error(node, "longitude: " + std::string(values[0]) + " is outside -180 to 180");
        return std::nullopt;
    }
    Fix fix;
    fix.pose.latitude = *latitude;
    fix.pose.longitude = *longitude;
    fix.pose.elevation = *elevation;
    return fix;
}

void KmlParser::add(int line, double seconds, const Fix& fix) {
    // A pose the collector turns down must not add an entry, or the angles after it would belong
    // to the wrong poses.
    if (collector_.add(line, seconds, fix.pose)) {
        known_.push_back(fix.known);
    }
}

std::optional<double> KmlParser::time(pugi::xml_node when) {
    // Kept in a variable because the trimmed view points into it.
    std::string all = ElementText(when);
    std::string_view text = Trimmed(all);
    std::optional<double> seconds = ParseIsoDateTime(text);
    if (!seconds) {
        error(when, "the time " + Quoted(text) +
                        " does not parse as a date and time like 2024-05-01T12:00:00Z");
    }
    return seconds;
}

// The nearest ExtendedData, from the track outwards, that holds per-fix arrays.
void KmlParser::readPoint(pugi::xml_node placemark) {
    pugi::xml_node point = Child(placemark, "Point");
    noteAltitudeMode(point);
    // A bad time doesn't stop the method, so problems in the coordinates are reported as well; the
    // fix is added only if both were read.
    std::optional<double> seconds = time(Child(Child(placemark, "TimeStamp"), "when"));
    pugi::xml_node coordinates = Child(point, "coordinates");
    if (!coordinates) {
        error(point, "Point without <coordinates>");
        return;
    }
    std::string text = ElementText(coordinates);
    std::optional<Fix> fix = position(coordinates, Trimmed(text), true);
    pugi::xml_node heading = Child(Child(Child(placemark, "Style"), "IconStyle"), "heading");
    if (fix && heading) {
        std::string headingText = ElementText(heading);
        std::optional<double> value = number(heading, "heading", Trimmed(headingText));
        if (value) {
            fix->pose.heading = Compass(*value);
            fix->known.heading = true;
        } else {
            // A heading that can't be read discards the whole fix, as its error has been recorded
            // already.
            fix.reset();
        }
    }
    if (seconds && fix) {
        add(lineOf(placemark), *seconds, *fix);
    }
}

void KmlParser::readLineString(pugi::xml_node lineString) {
    noteAltitudeMode(lineString);
    pugi::xml_node coordinates = Child(lineString, "coordinates");
    if (!coordinates) {
        error(lineString, "LineString without <coordinates>");
        return;
    }
    std::string text = ElementText(coordinates);
    // Blanks separate tuples and commas the values within one, so "8.5, 47.2, 400" falls into
    // three pieces that are each refused.
    for (std::string_view tuple : Split(text, kBlanks)) {
        if (std::optional<Fix> fix = position(coordinates, tuple, true)) {
            if (collector_.addUntimed(lineOf(coordinates), fix->pose)) {
                known_.push_back(fix->known);
            }
        }
        // Checked after each tuple, since a single LineString can hold a whole path and its
        // errors.
        if (stopped()) {
            return;
        }
    }
}

void KmlParser::run(const pugi::xml_document& document) {
    pugi::xml_node root = document.document_element();
    if (!root || !Is(root, "kml")) {
        result_.error(root ? lineOf(root) : 1, "not a KML file: the root element is <" +
                                                   std::string(root ? root.name() : "") +
                                                   ">, not <kml>");
        return;
    }
    collect(root);
    bool timed = true;
    // One track anywhere is enough to ignore all timed Placemarks and LineStrings, even if that
    // track turns out to hold no fixes.
    if (!tracks_.empty()) {
        for (pugi::xml_node track : tracks_) {
            readTrack(track);
            if (stopped()) {
                break;
            }
        }
        checkArrays();
    } else if (!timedPoints_.empty()) {
        for (pugi::xml_node placemark : timedPoints_) {
            readPoint(placemark);
            if (stopped()) {
                break;
            }
        }
    } else {
        timed = false;
        for (pugi::xml_node lineString : lineStrings_) {
            readLineString(lineString);
            if (stopped()) {
                break;
            }
        }
        result_.recording.path = true;
    }
    // Comes before the general test for errors, so that the result also says that reading stopped
    // early.
    if (stopped()) {
        result_.stoppedAtLimit();
        return;
    }
    if (result_.failed()) {
        return;
    }
    // Reached without errors, for instance when the only Placemarks have a Point but no TimeStamp.
    if (result_.recording.poses.empty()) {
        result_.error(0,
                      "no fixes in the file: no gx:Track, no Placemark with a TimeStamp and a "
                      "Point, and no LineString with coordinates");
        return;
    }
    fillAngles();
    // Times of tracks and Placemarks are full dates already, so the epoch is 0; a path has no
    // times and passes none.
    collector_.finish(timed ? std::optional<double>(0.0) : std::nullopt);
    // Held back until now because the warning would be wrong for a file with heights above ground,
    // which may be noted only after the first geometry without a mode.
    if (unnamedModeLine_ > 0 && !result_.recording.heightsAboveGround) {
        result_.warning(unnamedModeLine_,
                        "no altitudeMode: the heights are taken as above sea level");
    }
}

}  // namespace kml

ReadResult ReadKml(std::string_view file) {
    ReadResult result;
    XmlFile xml;
    // The parser uses both the text, to find line numbers, and the document, so xml has to outlive
    // it. If loading fails, no parser is made.
    if (LoadXml(file, xml, result)) {
        kml::KmlParser(xml.text, result).run(xml.document);
    }
    return result;
}

}  // namespace posesend
