/*
 * Turns the text of a TCX document into timed poses in a ReadResult. ReadTcx loads the XML and
 * hands it to a TcxParser, whose run checks the root element, walks the activity path and, when
 * that meets no Trackpoint, the course path. readAlong finds the Trackpoints and passes each to
 * readPoint, which gives the collector a sample only when time, latitude, longitude and elevation
 * have all parsed. Problems gather in the shared ReadResult, so one pass can report several, and
 * the collector is finished only if the result has not failed.
 */
#include "TcxReader.h"

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TimeText.h"
#include "XmlElements.h"
#include "XmlText.h"

namespace posesend {

namespace {

constexpr std::array<std::string_view, 1> kTcxNamespaces = {
    "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"};

bool Is(pugi::xml_node node, std::string_view name) {
    return IsElement(node, name, kTcxNamespaces);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    return ChildElement(node, name, kTcxNamespaces);
}

class TcxParser {
  public:
    TcxParser(std::string_view text, ReadResult& result)
        : lines_(text), result_(result), collector_(result, false) {}

    void run(const pugi::xml_document& document);

  private:
    int lineOf(pugi::xml_node node) const { return lines_.lineOf(node.offset_debug()); }
    void error(pugi::xml_node node, std::string message) {
        result_.error(lineOf(node), std::move(message));
    }
    // The number in the child `name` of `parent`, or none once an error is recorded. `point` only
    // places the error when that child is missing and so has no line of its own.
    std::optional<double> value(pugi::xml_node point, pugi::xml_node parent, std::string_view name,
                                double limit);
    void readPoint(pugi::xml_node point);
    bool readAlong(pugi::xml_node root, std::span<const std::string_view> levels);

    LineTable lines_;
    ReadResult& result_;
    SampleCollector collector_;
    // Counts Trackpoints with and without a Position, so an activity recorded wholly indoors still
    // keeps run from turning to the courses.
    std::uint64_t trackpoints_ = 0;
    std::uint64_t withoutPosition_ = 0;
    int firstWithoutPosition_ = 0;
};

std::optional<double> TcxParser::value(pugi::xml_node point, pugi::xml_node parent,
                                       std::string_view name, double limit) {
    pugi::xml_node element = Child(parent, name);
    if (!element) {
        error(point, "Trackpoint without <" + std::string(name) + ">");
        return std::nullopt;
    }
    // Trimmed returns a view into `all`, so the string has to live as long as `text` is used.
    std::string all = ElementText(element);
    std::string_view text = Trimmed(all);
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        error(element, std::string(name) + ": " + DescribeNumberProblem(text, number.status));
        return std::nullopt;
    }
    // The limit itself is allowed: 90 passes as a latitude, 90.5 does not. An infinite limit is
    // never exceeded, so the casts to int below see only 90 and 180.
    if (std::abs(number.value) > limit) {
        error(element, std::string(name) + ": " + std::string(text) + " is outside -" +
                           std::to_string(static_cast<int>(limit)) + " to " +
                           std::to_string(static_cast<int>(limit)));
        return std::nullopt;
    }
    return number.value;
}

void TcxParser::readPoint(pugi::xml_node point) {
    pugi::xml_node position = Child(point, "Position");
    if (!position) {
        if (withoutPosition_++ == 0) {
            firstWithoutPosition_ = lineOf(point);
        }
        return;
    }
    std::optional<double> seconds;
    if (pugi::xml_node time = Child(point, "Time")) {
        std::string all = ElementText(time);
        std::string_view text = Trimmed(all);
        seconds = ParseIsoDateTime(text);
        if (!seconds) {
            error(time, "the time " + Quoted(text) +
                            " does not parse as a date and time like 2024-05-01T12:00:00Z");
        }
    } else {
        error(point, "Trackpoint without <Time>");
    }
    // The values are read even when the time has failed, so a Trackpoint with several faults
    // reports them together.
    std::optional<double> latitude = value(point, position, "LatitudeDegrees", 90);
    std::optional<double> longitude = value(point, position, "LongitudeDegrees", 180);
    // The altitude is a child of the Trackpoint, not of its Position, and has no range to keep to.
    std::optional<double> elevation =
        value(point, point, "AltitudeMeters", std::numeric_limits<double>::infinity());
    if (seconds && latitude && longitude && elevation) {
        Pose pose;
        pose.latitude = *latitude;
        pose.longitude = *longitude;
        pose.elevation = *elevation;
        collector_.add(lineOf(point), *seconds, pose);
    }
}

// The Trackpoints under `root` along `levels` (the last level is the Trackpoint), each level any
// number of times, in file order. False when reading stops at the error limit.
bool TcxParser::readAlong(pugi::xml_node root, std::span<const std::string_view> levels) {
    // One cursor for each level takes the place of recursion: at[d] is the current sibling at
    // depth d. `levels` must not be empty, as at[0] is set at once.
    std::vector<pugi::xml_node> at(levels.size());
    std::size_t depth = 0;
    at[0] = root.first_child();
    while (true) {
        pugi::xml_node& node = at[depth];
        // A level that has run out hands control back to its parent, which moves on to its next
        // sibling; running out at depth 0 ends the walk.
        if (!node) {
            if (depth == 0) {
                return true;
            }
            --depth;
            at[depth] = at[depth].next_sibling();
            continue;
        }
        // Elements of other names are stepped over without going into them, as the Laps beside a
        // Course's Track are.
        if (!Is(node, levels[depth])) {
            node = node.next_sibling();
            continue;
        }
        if (depth + 1 < levels.size()) {
            at[depth + 1] = node.first_child();
            ++depth;
            continue;
        }
        ++trackpoints_;
        readPoint(node);
        if (result_.tooManyErrors()) {
            result_.stoppedAtLimit();
            return false;
        }
        node = node.next_sibling();
    }
}

void TcxParser::run(const pugi::xml_document& document) {
    pugi::xml_node root = document.document_element();
    if (!root || !Is(root, "TrainingCenterDatabase")) {
        result_.error(root ? lineOf(root) : 1, "not a TCX file: the root element is <" +
                                                   std::string(root ? root.name() : "") +
                                                   ">, not <TrainingCenterDatabase>");
        return;
    }
    // What a device recorded; failing that, what a route planner drew (a Course's Track is
    // beside its Laps, which only sum it up).
    constexpr std::array<std::string_view, 5> kActivity = {"Activities", "Activity", "Lap", "Track",
                                                           "Trackpoint"};
    constexpr std::array<std::string_view, 4> kCourse = {"Courses", "Course", "Track",
                                                         "Trackpoint"};
    if (!readAlong(root, kActivity)) {
        return;
    }
    // The courses are read only when no activity Trackpoint was met, so the two kinds never mix in
    // one recording.
    if (trackpoints_ == 0 && !readAlong(root, kCourse)) {
        return;
    }
    if (result_.failed()) {
        return;
    }
    if (result_.recording.poses.empty()) {
        result_.error(0, "no Trackpoint with a Position in the file");
        return;
    }
    collector_.finish(0.0);
    // This comes after the check for empty poses, so a file without a single Position gives that
    // error and not this warning too.
    if (withoutPosition_ > 0) {
        result_.warning(firstWithoutPosition_,
                        "skipped " + std::to_string(withoutPosition_) +
                            (withoutPosition_ == 1 ? " Trackpoint" : " Trackpoints") +
                            " without a Position (the first here)");
    }
}

}  // namespace

ReadResult ReadTcx(std::string_view file) {
    ReadResult result;
    XmlFile xml;
    if (LoadXml(file, xml, result)) {
        // The line table is built from xml.text, and the nodes belong to xml.document, so `xml`
        // has to outlive the parser.
        TcxParser(xml.text, result).run(xml.document);
    }
    return result;
}

}  // namespace posesend
