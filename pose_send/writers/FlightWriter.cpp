/*
 * Turns a timeline into a CSV, GPX or KML file. SampleTimeline picks the instants and fills a
 * WrittenFlight, whose times and poses are parallel lists: entry i of one belongs to entry i of
 * the other. WriteFlight then writes it in a format that WrittenFormatFor can derive from the
 * path. Times count in seconds from the written flight's own start; GPX and KML turn them into
 * dates through TimeOf, while CSV keeps them as they are.
 */
#include "FlightWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "NumberText.h"

namespace posesend {

namespace {

// Only the text is lowered, so the ending must be given in lower case. The cast is needed because
// tolower is undefined for negative char values.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    std::string_view tail = text.substr(text.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Year, month and day of a count of days since 1970-01-01 in the Gregorian calendar, by
// counting 400-year eras of 146097 days from 0000-03-01, so that leap days fall at an era's end.
struct CivilDate {
    long long year;
    unsigned month;
    unsigned day;
};

// Day 0 becomes 719468: era 4, day 135080 of it, year 369 of the era, day 306 of a year that
// starts in March. That is shifted month 10, day 1, so January of 369 + 1600 + 1 = 1970.
CivilDate CivilFromDays(long long days) {
    days += 719468;
    // Rounds down for negative counts too, so that dayOfEra stays within 0 to 146096.
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days, a pattern this division and the next line follow.
    // January and February are shifted months 10 and 11, and belong to the next calendar year.
    unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// Text and attribute values of XML: the five characters that would end them escaped.
std::string XmlEscaped(std::string_view text) {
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
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// A file without a date is written as if it started at the epoch, so that the times between
// its poses are kept.
std::string TimeOf(const WrittenFlight& flight, std::size_t index) {
    return FormatIsoDateTime(flight.startEpoch.value_or(0) + flight.times[index]);
}

void WriteCsv(std::ostream& out, const WrittenFlight& flight) {
    out << kCsvHeader;
    for (std::size_t i = 0; i < flight.poses.size(); ++i) {
        out << CsvRow(flight.times[i], flight.poses[i]);
    }
}

void WriteGpx(std::ostream& out, const WrittenFlight& flight) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"pose-send\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
           "  <trk>\n    <name>"
        << XmlEscaped(flight.name) << "</name>\n    <trkseg>\n";
    for (std::size_t i = 0; i < flight.poses.size(); ++i) {
        // GPX points carry position, height and time; heading, pitch and roll are not written. The
        // schema wants ele before time.
        const Pose& pose = flight.poses[i];
        out << "      <trkpt lat=\"" << FormatNumber(pose.latitude) << "\" lon=\""
            << FormatNumber(pose.longitude) << "\"><ele>" << FormatNumber(pose.elevation)
            << "</ele><time>" << TimeOf(flight, i) << "</time></trkpt>\n";
    }
    out << "    </trkseg>\n  </trk>\n</gpx>\n";
}

// gx:angles are heading, tilt (nose up) and roll (right wing down), as pose-send reads them.
void WriteKml(std::ostream& out, const WrittenFlight& flight) {
    std::string name = XmlEscaped(flight.name);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
           "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
           "  <Document>\n    <name>"
        << name << "</name>\n    <Placemark>\n      <name>" << name
        << "</name>\n      <gx:Track>\n        <altitudeMode>absolute</altitudeMode>\n";
    // A gx:Track matches its when, coord and angles elements by position, so the three loops must
    // write equally many, in the same order.
    for (std::size_t i = 0; i < flight.poses.size(); ++i) {
        out << "        <when>" << TimeOf(flight, i) << "</when>\n";
    }
    for (const Pose& pose : flight.poses) {
        // KML puts longitude before latitude, the reverse of the CSV row's order.
        out << "        <gx:coord>" << FormatNumber(pose.longitude) << ' '
            << FormatNumber(pose.latitude) << ' ' << FormatNumber(pose.elevation)
            << "</gx:coord>\n";
    }
    for (const Pose& pose : flight.poses) {
        out << "        <gx:angles>" << FormatNumber(pose.heading) << ' '
            << FormatNumber(pose.pitch) << ' ' << FormatNumber(pose.roll) << "</gx:angles>\n";
    }
    out << "      </gx:Track>\n    </Placemark>\n  </Document>\n</kml>\n";
}

}  // namespace

std::optional<WrittenFormat> WrittenFormatFor(std::string_view path) {
    if (path == "-" || EndsWithIgnoringCase(path, ".csv")) {
        return WrittenFormat::csv;
    }
    if (EndsWithIgnoringCase(path, ".gpx")) {
        return WrittenFormat::gpx;
    }
    if (EndsWithIgnoringCase(path, ".kml")) {
        return WrittenFormat::kml;
    }
    return std::nullopt;
}

WrittenFlight SampleTimeline(const Timeline& timeline, double start,
                             std::optional<double> sampleRate, std::string name) {
    WrittenFlight flight;
    flight.name = std::move(name);
    if (timeline.startEpoch()) {
        // Times are rebased to start, so the date moves by as much and each pose keeps its true
        // moment.
        flight.startEpoch = *timeline.startEpoch() + start;
    }
    if (sampleRate) {
        // Counted, not summed, so that a long flight's instants do not drift.
        auto samples = static_cast<std::uint64_t>(
            std::floor((timeline.duration() - start) * *sampleRate + 1e-9));
        for (std::uint64_t i = 0; i <= samples; ++i) {
            double time = static_cast<double>(i) / *sampleRate;
            flight.times.push_back(time);
            flight.poses.push_back(timeline.poseAt(start + time));
        }
        return flight;
    }
    for (std::size_t i = 0; i < timeline.rows(); ++i) {
        if (timeline.timeOf(i) < start) {
            continue;
        }
        // Rows at 0, 2 and 4 with start 3 give time 0 with the pose at 3, then time 1 with the row
        // at 4. With start 2 that row itself gives time 0, and no pose is added.
        if (flight.times.empty() && timeline.timeOf(i) > start) {
            // The flight starts where the replay would, between two rows.
            flight.times.push_back(0);
            flight.poses.push_back(timeline.poseAt(start));
        }
        flight.times.push_back(timeline.timeOf(i) - start);
        flight.poses.push_back(timeline.row(i));
    }
    return flight;
}

// The values follow the columns of kCsvHeader, so a change of order must be made in both. The row
// brings its own line end.
std::string CsvRow(double time, const Pose& pose) {
    std::string row = FormatNumber(time);
    for (double value :
         {pose.latitude, pose.longitude, pose.elevation, pose.heading, pose.pitch, pose.roll}) {
        row += ',';
        row += FormatNumber(value);
    }
    row += '\n';
    return row;
}

std::string FormatIsoDateTime(double epochSeconds) {
    // Whole microseconds, so that the fraction never rounds up to a 60th second.
    auto micros = static_cast<long long>(std::llround(epochSeconds * 1e6));
    // Both divisions round down, so that the remainders are not negative before 1970: -0.5 s gives
    // second -1 and fraction 500000, then day -1 and second 86399, written as
    // 1969-12-31T23:59:59.5Z.
    long long seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    long long fraction = micros - seconds * 1000000;
    long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    long long secondOfDay = seconds - days * 86400;
    CivilDate date = CivilFromDays(days);
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                               date.year, date.month, date.day, secondOfDay / 3600,
                               secondOfDay / 60 % 60, secondOfDay % 60);
    std::string written(text, static_cast<std::size_t>(length));
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%06lld", fraction);
        std::string digits = text;
        // Trims ".500000" to ".5". The fraction is not 0 here, so a digit is left after the point.
        digits.erase(digits.find_last_not_of('0') + 1);
        written += digits;
    }
    written += 'Z';
    return written;
}

void WriteFlight(std::ostream& out, WrittenFormat format, const WrittenFlight& flight) {
    // A new WrittenFormat needs a case here, or nothing is written for it.
    switch (format) {
        case WrittenFormat::csv:
            WriteCsv(out, flight);
            break;
        case WrittenFormat::gpx:
            WriteGpx(out, flight);
            break;
        case WrittenFormat::kml:
            WriteKml(out, flight);
            break;
    }
}

}  // namespace posesend
