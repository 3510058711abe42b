/*
 * Parses a JSON trace of one aircraft into position fixes and records them. While the JSON library
 * reads the text, a counting iterator and a parse callback note the line on which each trace entry
 * starts, because the finished tree no longer knows it. The root's members are then checked, and
 * the entries are read in order, each paired with its noted line for messages. A bad entry costs
 * an error and is skipped, while a root that does not fit ends the reading. Stale positions and
 * new legs are counted along the way and reported once at the end.
 */
#include "ReadsbTraceReader.h"

#include <cstddef>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "AdsbTracks.h"

namespace posesend {

namespace {

using Json = nlohmann::json;

// Places within a trace entry, counted from 0; the numbers left out are values this reader does
// not use.
enum Index {
    kDt = 0,
    kLatitude = 1,
    kLongitude = 2,
    kAltitude = 3,
    kTrack = 5,
    kFlags = 6,
    kDetails = 8,
    kGeometricAltitude = 10,
    kRoll = 13,
};
constexpr std::size_t kLeastEntry = kAltitude + 1;

// These are bits of one number and are tested with a mask: flags of 10 are 8 + 2, a new leg whose
// altitude is geometric.
constexpr long long kStale = 1;
constexpr long long kNewLeg = 2;
constexpr long long kGeometricInAltitude = 8;

// Reads the text for the JSON parser and counts the line breaks it has passed, so that the
// parse callback knows the line of the entry it is at.
class LineCountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The counter is held by pointer because the parser may copy the iterator: all copies then
    // raise the same count, which the caller reads during the parse. The int must outlive them.
    LineCountingIterator(const char* at, int* line) : at_(at), line_(line) {}
    reference operator*() const { return *at_; }
    LineCountingIterator& operator++() {
        // The count rises on leaving a line break, so the break itself still belongs to the line
        // it ends.
        if (*at_ == '\n') {
            ++*line_;
        }
        ++at_;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_;
    int* line_;
};

int LineAt(std::string_view text, std::size_t byte) {
    byte = std::min(byte, text.size());
    int line = 1;
    for (std::size_t i = 0; i < byte; ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// The parser's message without its "[json.exception...] parse error at line 1, column 2: " or
// "[json.exception.out_of_range.406] ".
std::string ParseMessage(const std::string& what) {
    std::size_t column = what.find(", column ");
    std::size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) {
        return what.substr(colon + 2);
    }
    std::size_t bracket =
        what.starts_with("[json.exception.") ? what.find("] ") : std::string::npos;
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// Null, a string and a place beyond a short entry all give no number, so the caller decides which
// values are required.
std::optional<double> NumberAt(const Json& entry, std::size_t index) {
    if (index < entry.size() && entry[index].is_number()) {
        return entry[index].get<double>();
    }
    return std::nullopt;
}

// A trace nests four deep (the root, "trace", an entry, its details); deeper than this is no
// trace, and the parser stops there, before any value is too deep to copy or print.
constexpr int kMaxDepth = 32;

// Thrown out of the parse callback to stop the library at once. Being a type of its own, it cannot
// be mistaken for one of the library's exceptions.
struct TooDeep {};

// Appends `value` as JSON, in ASCII, until `out` holds `budget` characters: a value of any size
// costs no more than that.
void AppendJson(const Json& value, std::string& out, std::size_t budget) {
    if (value.is_array() || value.is_object()) {
        out += value.is_array() ? '[' : '{';
        bool first = true;
        // Nested calls append to the same `out`, so the budget covers the whole value. It is
        // tested between members, so closing brackets and the last member may run a little past
        // it.
        for (auto member = value.begin(); member != value.end() && out.size() < budget; ++member) {
            out += first ? "" : ",";
            first = false;
            if (value.is_object()) {
                // The key is wrapped as a JSON string so that it gets the same cutting and
                // escaping as any other string.
                AppendJson(Json(member.key()), out, budget);
                out += ':';
            }
            AppendJson(*member, out, budget);
        }
        out += value.is_array() ? ']' : '}';
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // The cut counts bytes and may split a UTF-8 character; the replace handler writes a
        // substitute for the broken part, where the default one would throw.
        out += Json(text.substr(0, budget)).dump(-1, ' ', true, Json::error_handler_t::replace);
    } else {
        out += value.dump();
    }
}

// A value as the file writes it, for messages: a string's text, anything else as JSON; a long
// one cut after its first characters.
std::string Shown(const Json& value) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kShown = 24;
    if (value.is_string()) {
        return Quoted(value.get_ref<const std::string&>());
    }
    std::string text;
    // One character more than the longest text shown whole: 40 characters stay as they are, while
    // a longer value reaches at least 41 and is known to need cutting.
    AppendJson(value, text, kLongest + 1);
    return text.size() <= kLongest ? Quoted(text) : '"' + text.substr(0, kShown) + "...\"";
}

// The member `key` of an object, or null: no copy, as Json::value would make.
const Json& Member(const Json& object, const char* key) {
    // Static, because a reference to it is returned and has to outlive the call; a default Json is
    // null.
    static const Json kAbsent;
    auto found = object.find(key);
    return found == object.end() ? kAbsent : *found;
}

bool NullOrAbsent(const Json& entry, std::size_t index) {
    return index >= entry.size() || entry[index].is_null();
}

class TraceParser {
  public:
    TraceParser(ReadResult& result, AdsbFleet& fleet) : result_(result), fleet_(fleet) {}

    // False when the file is not a trace.
    bool run(std::string_view text);

  private:
    void readEntry(AdsbAircraft& aircraft, const Json& entry, int line, double start);
    void error(int line, std::string message) { result_.error(line, std::move(message)); }

    ReadResult& result_;
    AdsbFleet& fleet_;
    std::uint64_t legs_ = 0;
    std::uint64_t stale_ = 0;
    int firstLeg_ = 0;
};

bool TraceParser::run(std::string_view text) {
    int line = 1;
    std::vector<int> entryLines;
    std::string rootKey;
    Json::parser_callback_t noteEntries = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // Checked as a container opens, before its contents are read. The root opens at depth 0,
        // so 32 levels pass and the 33rd throws.
        if ((event == Json::parse_event_t::array_start ||
             event == Json::parse_event_t::object_start) &&
            depth >= kMaxDepth) {
            throw TooDeep();
        }
        // Depth 1 is a key of the root, and depth 2 an array within that key's value. Deeper keys
        // leave rootKey alone, so it still reads "trace" while the entries go by.
        if (event == Json::parse_event_t::key && depth == 1) {
            rootKey = parsed.is_string() ? parsed.get<std::string>() : std::string();
        } else if (event == Json::parse_event_t::array_start && depth == 2 && rootKey == "trace") {
            entryLines.push_back(line);
        }
        // True tells the parser to keep the value in the tree.
        return true;
    };
    Json root;
    try {
        root = Json::parse(LineCountingIterator(text.data(), &line),
                           LineCountingIterator(text.data() + text.size(), &line), noteEntries);
    } catch (const Json::parse_error& problem) {
        error(LineAt(text, problem.byte > 0 ? problem.byte - 1 : 0),
              "not valid JSON: " + ParseMessage(problem.what()));
        return false;
    } catch (const TooDeep&) {
        error(line, "arrays and objects nested deeper than " + std::to_string(kMaxDepth) +
                        " levels: not a readsb or tar1090 trace");
        return false;
    } catch (const Json::exception& problem) {
        // Such as a number beyond a double ("1e999"): the line the parser had reached.
        error(line, "not valid JSON: " + ParseMessage(problem.what()));
        return false;
    }
    if (!root.is_object() || !root.contains("trace")) {
        error(0, "a JSON file without a \"trace\": not a readsb or tar1090 trace");
        return false;
    }
    const Json& icao = Member(root, "icao");
    std::string address = icao.is_string() ? icao.get<std::string>() : std::string();
    // A leading "~" is set aside for the check of the digits. `digits` is a view into `address`,
    // which therefore must not change while the view is in use.
    std::string_view digits = std::string_view(address).substr(address.starts_with('~') ? 1 : 0);
    if (!IcaoAddress(digits)) {
        error(0, "the trace's \"icao\" " + Shown(icao) + " is not six hex digits");
        return false;
    }
    const Json& timestamp = Member(root, "timestamp");
    const Json& trace = Member(root, "trace");
    if (!timestamp.is_number() || !trace.is_array()) {
        // When both members are wrong, the timestamp is the one named.
        error(0, std::string("the trace has no ") +
                     (timestamp.is_number() ? "\"trace\" array" : "\"timestamp\" number"));
        return false;
    }
    // The size difference is 1 with a "~" and 0 without, so this puts the mark back in front of
    // the checked digits.
    std::string lowered = address.substr(0, address.size() - digits.size()) + *IcaoAddress(digits);
    AdsbAircraft& aircraft = fleet_.aircraft(lowered);
    double start = timestamp.get<double>();
    for (std::size_t i = 0; i < trace.size() && !result_.tooManyErrors(); ++i) {
        readEntry(aircraft, trace[i], i < entryLines.size() ? entryLines[i] : 0, start);
    }
    if (stale_ > 0) {
        result_.warning(0, "skipped " + std::to_string(stale_) +
                               (stale_ == 1 ? " stale position" : " stale positions") +
                               " (flag 1: not a fix)");
    }
    if (legs_ > 0) {
        result_.warning(firstLeg_, "the trace starts " + std::to_string(legs_) +
                                       (legs_ == 1 ? " new leg" : " new legs") +
                                       " (flag 2, the first here): they play one after the "
                                       "other; --start reaches a later one");
    }
    return true;
}

void TraceParser::readEntry(AdsbAircraft& aircraft, const Json& entry, int line, double start) {
    // Guarantees that the places up to the altitude exist, so the code below may index them
    // directly; later places need NumberAt or NullOrAbsent.
    if (!entry.is_array() || entry.size() < kLeastEntry) {
        error(line, "a trace entry is an array of at least " + std::to_string(kLeastEntry) +
                        " values (seconds, latitude, longitude, altitude, ...)");
        return;
    }
    std::optional<double> dt = NumberAt(entry, kDt);
    std::optional<double> latitude = NumberAt(entry, kLatitude);
    std::optional<double> longitude = NumberAt(entry, kLongitude);
    if (!dt || !latitude || !longitude) {
        error(line, std::string("the entry's ") +
                        (!dt         ? "seconds"
                         : !latitude ? "latitude"
                                     : "longitude") +
                        " is not a number");
        return;
    }
    if (!(*latitude >= -90 && *latitude <= 90) || !(*longitude >= -180 && *longitude <= 180)) {
        error(line, "the position " + entry[kLatitude].dump() + ", " + entry[kLongitude].dump() +
                        " is off the globe");
        return;
    }
    // Entries without flags, or with null there, count as having none set.
    long long flags = 0;
    if (!NullOrAbsent(entry, kFlags)) {
        if (!entry[kFlags].is_number_integer()) {
            error(line, "the entry's flags " + Shown(entry[kFlags]) + " are not a whole number");
            return;
        }
        flags = entry[kFlags].get<long long>();
    }
    // Read before the stale test, so that an entry whose position is skipped can still name the
    // flight. Either choice yields a temporary, which the reference keeps alive through the whole
    // if statement. Trailing blanks go, so "BAW12  " becomes "BAW12", and a callsign of blanks
    // alone leaves the earlier one.
    if (const Json& details = NullOrAbsent(entry, kDetails) ? Json() : entry[kDetails];
        details.is_object() && details.contains("flight") && details["flight"].is_string()) {
        std::string callsign = details["flight"].get<std::string>();
        while (!callsign.empty() && callsign.back() == ' ') {
            callsign.pop_back();
        }
        aircraft.callsign = callsign.empty() ? aircraft.callsign : callsign;
    }
    if ((flags & kStale) != 0) {
        ++stale_;
        return;
    }
    // A leg counts as new only when fixes came before it: flag 2 on the very first entry adds
    // nothing, while the same flag on a later one adds a leg. The line kept is that of the first
    // leg counted.
    if ((flags & kNewLeg) != 0 && !aircraft.fixes.empty()) {
        if (legs_++ == 0) {
            firstLeg_ = line;
        }
    }
    AdsbFix fix;
    fix.line = line;
    fix.time = start + *dt;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    const Json& altitude = entry[kAltitude];
    if (altitude.is_string() && altitude.get<std::string>() == "ground") {
        fix.onGround = true;
    } else if (altitude.is_number()) {
        // 1000 feet become 304.8 metres, and flag 8 decides which of the two altitudes receives
        // them.
        double metres = altitude.get<double>() * kMetresPerFoot;
        ((flags & kGeometricInAltitude) != 0 ? fix.geometricAltitude : fix.pressureAltitude) =
            metres;
    } else if (!altitude.is_null()) {
        error(line, "the altitude " + Shown(altitude) + " is neither feet nor \"ground\"");
        return;
    }
    // The later place fills the geometric altitude only if the fourth has not already done so; an
    // entry can thus carry both a pressure and a geometric altitude.
    if (std::optional<double> geometric = NumberAt(entry, kGeometricAltitude);
        geometric && !fix.geometricAltitude) {
        fix.geometricAltitude = *geometric * kMetresPerFoot;
    }
    // A missing track is accepted and stays empty, but one out of range drops the whole entry; the
    // roll below is treated the same way.
    fix.track = NumberAt(entry, kTrack);
    if (fix.track && !(*fix.track >= 0 && *fix.track <= 360)) {
        error(line, "the track " + entry[kTrack].dump() + " is outside 0 to 360 degrees");
        return;
    }
    fix.roll = NumberAt(entry, kRoll);
    if (fix.roll && !(*fix.roll >= -180 && *fix.roll <= 180)) {
        error(line, "the roll " + entry[kRoll].dump() + " is outside -180 to 180 degrees");
        return;
    }
    fleet_.add(aircraft, fix);
}

}  // namespace

bool LooksLikeJson(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

ReadResult ReadReadsbTrace(std::string_view text, const std::string& aircraft) {
    ReadResult result;
    AdsbFleet fleet(result);
    // On false the result already holds the reason, so returning here avoids choosing from an
    // empty fleet.
    if (!TraceParser(result, fleet).run(text)) {
        return result;
    }
    if (const AdsbAircraft* chosen = ChooseReadAircraft(fleet, aircraft, result)) {
        RecordAircraft(*chosen, true, result);
    }
    return result;
}

}  // namespace posesend
