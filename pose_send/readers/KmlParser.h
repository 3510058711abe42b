// The KML reader's parser, in parts: gx:Track and its angles (KmlTrack.cpp), the other kinds of
// fixes and the document (KmlReader.cpp). Its names are KML's own, in a namespace of their own.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"
#include "XmlElements.h"
#include "XmlText.h"

namespace posesend::kml {

// KML's own namespaces and Google's extensions (gx:), which KML 2.3 took into its own.
inline constexpr std::array<std::string_view, 6> kKmlNamespaces = {
    "http://www.opengis.net/kml/2.2",  "http://www.opengis.net/kml/2.3",
    "http://earth.google.com/kml/2.0", "http://earth.google.com/kml/2.1",
    "http://earth.google.com/kml/2.2", "http://www.google.com/kml/ext/2.2"};

inline constexpr std::string_view kBlanks = " \t\r\n";

inline bool Is(pugi::xml_node node, std::string_view name) {
    return IsElement(node, name, kKmlNamespaces);
}

inline pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    return ChildElement(node, name, kKmlNamespaces);
}

inline std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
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

}  // namespace posesend::kml
