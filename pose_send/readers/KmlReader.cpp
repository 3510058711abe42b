#include "KmlReader.h"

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

namespace {

// KML's own namespaces and Google's extensions (gx:), which KML 2.3 took into its own.
constexpr std::array<std::string_view, 6> kKmlNamespaces = {
    "http://www.opengis.net/kml/2.2",  "http://www.opengis.net/kml/2.3",
    "http://earth.google.com/kml/2.0", "http://earth.google.com/kml/2.1",
    "http://earth.google.com/kml/2.2", "http://www.google.com/kml/ext/2.2"};

constexpr std::string_view kBlanks = " \t\r\n";

bool Is(pugi::xml_node node, std::string_view name) {
    return IsElement(node, name, kKmlNamespaces);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    return ChildElement(node, name, kKmlNamespaces);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t at = text.find_first_not_of(separators);
    while (at != std::string_view::npos) {
        std::size_t end = text.find_first_of(separators, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(separators, end);
    }
    return pieces;
}

// ForeFlight's per-fix arrays, found in one ExtendedData for all the tracks inside its owner.
struct FixArrays {
    pugi::xml_node owner;
    struct Array {
        std::string_view name;
        int line = 0;
        std::vector<std::optional<double>> values;  // none where the file says it is unknown
    };
    std::vector<Array> arrays;
    std::size_t used = 0;  // fixes of the owner's tracks read so far

    const Array* find(std::string_view name) const {
        for (const Array& array : arrays) {
            if (array.name == name) {
                return &array;
            }
        }
        return nullptr;
    }
};

// Which of a fix's angles the file gives.
struct KnownAngles {
    bool heading = false;
    bool pitch = false;
    bool roll = false;
};

// A position and the angles the file gives with it.
struct Fix {
    Pose pose;
    KnownAngles known;
};

class KmlParser {
  public:
    KmlParser(std::string_view text, ReadResult& result)
        : lines_(text), result_(result), collector_(result, false) {}

    void run(const pugi::xml_document& document);

  private:
    int lineOf(pugi::xml_node node) const { return lines_.lineOf(node.offset_debug()); }
    void error(pugi::xml_node node, std::string message) {
        result_.error(lineOf(node), std::move(message));
    }
    bool stopped() const { return result_.tooManyErrors(); }

    void collect(pugi::xml_node root);
    void noteAltitudeMode(pugi::xml_node geometry);
    std::optional<double> number(pugi::xml_node node, std::string_view what, std::string_view text);
    std::optional<Fix> position(pugi::xml_node node, std::string_view text, bool tuple);
    void add(int line, double seconds, const Fix& fix);
    std::optional<double> time(pugi::xml_node when);
    FixArrays* arraysFor(pugi::xml_node track);
    void readTrack(pugi::xml_node track);
    void readPoint(pugi::xml_node placemark);
    void readLineString(pugi::xml_node lineString);
    void checkArrays();
    void fillAngles();

    LineTable lines_;
    ReadResult& result_;
    SampleCollector collector_;
    std::vector<pugi::xml_node> tracks_;
    std::vector<pugi::xml_node> timedPoints_;  // their Placemarks
    std::vector<pugi::xml_node> lineStrings_;
    std::deque<FixArrays> fixArrays_;
    std::vector<KnownAngles> known_;  // one per pose the collector kept
    int unnamedModeLine_ = 0;
};

// Every element of KML's namespaces in document order, without recursion: a hostile file may
// nest deeper than any stack.
void KmlParser::collect(pugi::xml_node root) {
    pugi::xml_node node = root;
    while (node) {
        bool descend = false;
        if (node.type() == pugi::node_element && Is(node, LocalName(node))) {
            std::string_view name = LocalName(node);
            descend = true;
            if (name == "Track") {
                tracks_.push_back(node);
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
        while (node != root && !node.next_sibling()) {
            node = node.parent();
        }
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

void KmlParser::noteAltitudeMode(pugi::xml_node geometry) {
    pugi::xml_node mode = Child(geometry, "altitudeMode");
    if (!mode && Is(geometry.parent(), "MultiTrack")) {
        mode = Child(geometry.parent(), "altitudeMode");
    }
    if (!mode) {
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
    std::vector<std::string_view> values = Split(text, tuple ? "," : kBlanks);
    if (values.size() != 3) {
        error(node, Quoted(text) + (tuple ? " is not \"lon,lat,alt\"" : " is not \"lon lat alt\"") +
                        " (longitude, latitude and height in metres)");
        return std::nullopt;
    }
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
    if (collector_.add(line, seconds, fix.pose)) {
        known_.push_back(fix.known);
    }
}

std::optional<double> KmlParser::time(pugi::xml_node when) {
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
FixArrays* KmlParser::arraysFor(pugi::xml_node track) {
    for (pugi::xml_node node = track; node && node.type() == pugi::node_element;
         node = node.parent()) {
        for (FixArrays& known : fixArrays_) {
            if (known.owner == node) {
                return &known;
            }
        }
        FixArrays found;
        found.owner = node;
        for (pugi::xml_node data = node.first_child(); data; data = data.next_sibling()) {
            if (!Is(data, "ExtendedData")) {
                continue;
            }
            for (pugi::xml_node schema = data.first_child(); schema;
                 schema = schema.next_sibling()) {
                if (!Is(schema, "SchemaData")) {
                    continue;
                }
                for (pugi::xml_node array = schema.first_child(); array;
                     array = array.next_sibling()) {
                    std::string_view name = array.attribute("name").value();
                    if (!Is(array, "SimpleArrayData") ||
                        (name != "course" && name != "bank" && name != "pitch")) {
                        continue;
                    }
                    FixArrays::Array values{name, lineOf(array), {}};
                    for (pugi::xml_node value = array.first_child(); value;
                         value = value.next_sibling()) {
                        if (!Is(value, "value")) {
                            continue;
                        }
                        std::string all = ElementText(value);
                        std::string_view text = Trimmed(all);
                        std::optional<double> parsed;
                        if (!text.empty()) {
                            parsed = number(value, name, text);
                        }
                        // ForeFlight writes -1 for a course it does not know.
                        if (parsed && name == "course" && *parsed < 0) {
                            parsed.reset();
                        }
                        values.values.push_back(parsed);
                    }
                    found.arrays.push_back(std::move(values));
                }
            }
        }
        if (!found.arrays.empty()) {
            fixArrays_.push_back(std::move(found));
            return &fixArrays_.back();
        }
    }
    return nullptr;
}

void KmlParser::readTrack(pugi::xml_node track) {
    noteAltitudeMode(track);
    std::vector<pugi::xml_node> whens;
    std::vector<pugi::xml_node> coords;
    std::vector<pugi::xml_node> angles;
    for (pugi::xml_node child = track.first_child(); child; child = child.next_sibling()) {
        if (Is(child, "when")) {
            whens.push_back(child);
        } else if (Is(child, "coord")) {
            coords.push_back(child);
        } else if (Is(child, "angles")) {
            angles.push_back(child);
        }
    }
    if (coords.size() != whens.size() || (!angles.empty() && angles.size() != whens.size())) {
        error(track, "gx:Track with " + std::to_string(whens.size()) + " <when>, " +
                         std::to_string(coords.size()) + " <gx:coord> and " +
                         std::to_string(angles.size()) +
                         " <gx:angles>: it needs one <gx:coord> per <when>, and as many "
                         "<gx:angles> or none");
        return;
    }
    FixArrays* arrays = arraysFor(track);
    for (std::size_t i = 0; i < whens.size() && !stopped(); ++i) {
        std::optional<double> seconds = time(whens[i]);
        std::string coordText = ElementText(coords[i]);
        std::optional<Fix> fix = position(coords[i], Trimmed(coordText), false);
        if (fix && !angles.empty()) {
            std::string angleText = ElementText(angles[i]);
            std::vector<std::string_view> values = Split(angleText, kBlanks);
            if (values.size() != 3) {
                error(angles[i], Quoted(Trimmed(angleText)) + " is not \"heading tilt roll\"");
                fix.reset();
            } else {
                std::optional<double> heading = number(angles[i], "heading", values[0]);
                std::optional<double> tilt = number(angles[i], "tilt", values[1]);
                std::optional<double> roll = number(angles[i], "roll", values[2]);
                if (heading && tilt && roll) {
                    fix->pose.heading = Compass(*heading);
                    fix->pose.pitch = *tilt;
                    fix->pose.roll = *roll;
                    fix->known = {true, true, true};
                } else {
                    fix.reset();
                }
            }
        }
        if (fix && arrays != nullptr) {
            std::size_t index = arrays->used + i;
            auto take = [&](std::string_view name, double& angle, bool& known) {
                const FixArrays::Array* array = arrays->find(name);
                if (array != nullptr && index < array->values.size() && array->values[index]) {
                    angle = *array->values[index];
                    known = true;
                }
            };
            take("course", fix->pose.heading, fix->known.heading);
            take("pitch", fix->pose.pitch, fix->known.pitch);
            take("bank", fix->pose.roll, fix->known.roll);
            fix->pose.heading = Compass(fix->pose.heading);
        }
        if (seconds && fix) {
            add(lineOf(whens[i]), *seconds, *fix);
        }
    }
    if (arrays != nullptr) {
        arrays->used += whens.size();
    }
}

void KmlParser::readPoint(pugi::xml_node placemark) {
    pugi::xml_node point = Child(placemark, "Point");
    noteAltitudeMode(point);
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
    for (std::string_view tuple : Split(text, kBlanks)) {
        if (std::optional<Fix> fix = position(coordinates, tuple, true)) {
            if (collector_.addUntimed(lineOf(coordinates), fix->pose)) {
                known_.push_back(fix->known);
            }
        }
        if (stopped()) {
            return;
        }
    }
}

void KmlParser::checkArrays() {
    for (const FixArrays& owner : fixArrays_) {
        for (const FixArrays::Array& array : owner.arrays) {
            if (array.values.size() != owner.used) {
                result_.error(array.line, "gx:SimpleArrayData \"" + std::string(array.name) +
                                              "\" has " + std::to_string(array.values.size()) +
                                              " values for " + std::to_string(owner.used) +
                                              " <when>: it needs one per fix");
            }
        }
    }
}

// An angle the file gives for some fixes only (a course ForeFlight did not know) is held from
// the fix before, or taken from the first fix that has it; one it gives for none is derived.
void KmlParser::fillAngles() {
    Recording& recording = result_.recording;
    auto fill = [&](double Pose::*angle, bool KnownAngles::*given, bool& has) {
        std::optional<double> held;
        for (std::size_t i = 0; i < recording.poses.size() && !held; ++i) {
            if (known_[i].*given) {
                held = recording.poses[i].*angle;
            }
        }
        has = held.has_value();
        for (std::size_t i = 0; i < recording.poses.size(); ++i) {
            if (known_[i].*given) {
                held = recording.poses[i].*angle;
            } else {
                recording.poses[i].*angle = held.value_or(0);
            }
        }
    };
    fill(&Pose::heading, &KnownAngles::heading, recording.hasHeading);
    fill(&Pose::pitch, &KnownAngles::pitch, recording.hasPitch);
    fill(&Pose::roll, &KnownAngles::roll, recording.hasRoll);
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
    if (stopped()) {
        result_.stoppedAtLimit();
        return;
    }
    if (result_.failed()) {
        return;
    }
    if (result_.recording.poses.empty()) {
        result_.error(0,
                      "no fixes in the file: no gx:Track, no Placemark with a TimeStamp and a "
                      "Point, and no LineString with coordinates");
        return;
    }
    fillAngles();
    collector_.finish(timed ? std::optional<double>(0.0) : std::nullopt);
    if (unnamedModeLine_ > 0 && !result_.recording.heightsAboveGround) {
        result_.warning(unnamedModeLine_,
                        "no altitudeMode: the heights are taken as above sea level");
    }
}

}  // namespace

ReadResult ReadKml(std::string_view file) {
    ReadResult result;
    XmlFile xml;
    if (LoadXml(file, xml, result)) {
        KmlParser(xml.text, result).run(xml.document);
    }
    return result;
}

}  // namespace posesend
