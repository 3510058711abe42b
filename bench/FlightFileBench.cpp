// How long pose-send takes to load a big recorded flight, and how much memory: a million rows
// in each layout, each loaded in a child process of its own so that its peak resident size is
// its own; then the shapes of hostile files that once took a time or a memory out of proportion
// to their text. Prints tables; figures are printed, never asserted.
//
//   flight_file_bench [ROWS] [DIRECTORY]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FlightReader.h"
#include "Geoid.h"
#include "Heights.h"
#include "PoseSendError.h"
#include "Timeline.h"

namespace {

using namespace posesend;

// An odd count keeps the reported figure a true median: main sorts the times and takes times[3 /
// 2], the second of three. With an even count that index would pick the upper of the two middle
// times.
constexpr int kRepetitions = 3;
constexpr double kGoalSeconds = 2;
// Compared with a peak counted in units of 1024 * 1024 bytes, because Measure divides kibibytes by
// 1024.
constexpr double kGoalMegabytes = 200;

// Selects how main judges a layout. With none the goal cell stays empty; with time the peak is
// still printed but plays no part in the verdict.
enum class Goal {
    none,
    timeAndMemory,  // the timed CSV
    time,           // the KML track, a document tree in memory
};

// The writer is a plain function pointer, so a lambda given here may capture nothing. It has to
// write exactly `rows` fixes, because main compares that number with the rows the timeline reports
// and stops on a difference.
struct Layout {
    const char* name;
    const char* file;
    Goal goal;
    void (*write)(std::ofstream& out, long rows);
};

// A climbing turn at 50 Hz, written with the digits a logger writes.
void WriteRows(std::ofstream& out, long rows, const char* format, bool timed) {
    // snprintf returns the length the whole line would need, and that length goes straight to
    // out.write. A longer format must therefore still fit the buffer, or the write would read past
    // its end.
    char line[256];
    for (long i = 0; i < rows; ++i) {
        // Steps of 0.02 s come out whole in the two decimals of the timed formats, so neighbouring
        // rows get different times: row 1 prints 0.02, row 2 prints 0.04.
        double t = static_cast<double>(i) / 50;
        // In radians: one full circle takes 2 pi / 0.05, about 126 s or 6283 rows. The longitude
        // radius is larger than the latitude one because a degree of longitude is shorter at 47
        // degrees north, which keeps the circle nearly round on the ground.
        double angle = t * 0.05;
        double latitude = 47.26 + 0.01 * std::sin(angle);
        double longitude = 11.35 + 0.015 * std::cos(angle);
        double elevation = 600 + 0.5 * t;
        // The factor turns radians into degrees, and fmod brings the sum back below 360: at an
        // angle of 2 radians, 270 + 114.59 becomes 24.59.
        double heading = std::fmod(270 + angle * 57.29577951308232, 360);
        // The format is chosen by the caller, so its conversions must follow the argument order
        // here. The timed order puts the attitude last so that a format with four conversions can
        // stop after the elevation; printf ignores surplus arguments. The untimed order is roll,
        // pitch, heading, then the position.
        int length = timed ? std::snprintf(line, sizeof line, format, t, latitude, longitude,
                                           elevation, heading, 1.5, -14.3)
                           : std::snprintf(line, sizeof line, format, -14.3, 1.5, heading, latitude,
                                           longitude, elevation);
        out.write(line, length);
    }
}

// The date and time `t` seconds after 2024-05-01T00:00:00Z. Days after 1 May 2024 as a date:
// May has 31 days, June 30, and so on well enough for a benchmark, which only needs each time
// later than the one before.
void WriteDate(char* text, std::size_t size, long t) {
    // Each month is given 28 days, so no month gets a day it lacks and times still rise. Day 27 is
    // 28 May; day 28 gives month 6 and day 1. Month 13 carries into the next year through (month -
    // 1) / 12 and prints as 01.
    long day = t / 86400;
    long month = 5 + day / 28;
    std::snprintf(text, size, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ldZ", 2024 + (month - 1) / 12,
                  (month - 1) % 12 + 1, day % 28 + 1, t / 3600 % 24, t / 60 % 60, t % 60);
}

// One fix a second from 2024-05-01T00:00:00Z on, as a GPS logger writes them.
void WriteGpx(std::ofstream& out, long rows) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    char date[64];
    char line[256];
    for (long t = 0; t < rows; ++t) {
        WriteDate(date, sizeof date, t);
        // The elevation is a sawtooth: it climbs from 600 to 1099.5 over 1000 fixes, then drops
        // back to 600. That bounds the height however many rows are asked for.
        int length = std::snprintf(line, sizeof line,
                                   "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                                   "<time>%s</time></trkpt>\n",
                                   47.26 + 0.01 * std::sin(static_cast<double>(t) * 0.001),
                                   11.35 + 0.015 * std::cos(static_cast<double>(t) * 0.001),
                                   600 + 0.5 * static_cast<double>(t % 1000), date);
        out.write(line, length);
    }
    out << "</trkseg></trk></gpx>\n";
}

// One B record a second, its GPS altitude above the ellipsoid: each fix is taken to sea level
// with the geoid.
void WriteIgc(std::ofstream& out, long rows) {
    // The HFDTE line gives the day once, and the B records below hold the time of day alone. A
    // midnight shows just as a fall from 235959 to 000000; a million rows pass eleven of them.
    out << "AXXXBEN\r\nHFDTE010524\r\n";
    char line[64];
    for (long t = 0; t < rows; ++t) {
        double latitude = 47.26 + 0.01 * std::sin(static_cast<double>(t) * 0.001);
        double longitude = 11.35 + 0.015 * std::cos(static_cast<double>(t) * 0.001);
        // Gives the minutes part of an angle in thousandths of a minute, the unit of a B record:
        // 47.26 degrees leaves 0.26 * 60000 = 15600, written 4715600N. The track stays well inside
        // one degree both ways, so rounding cannot reach 60000, which would need a carry into the
        // degrees.
        auto thousandths = [](double degrees) {
            return std::lround((degrees - std::floor(degrees)) * 60000);
        };
        long altitude = 600 + t % 1000;
        // B records have fixed columns, so the zero-padded widths are part of the format. The
        // pressure altitude comes first, here 10 m lower, then the GPS altitude.
        int length = std::snprintf(
            line, sizeof line, "B%02ld%02ld%02ld%02d%05ldN%03d%05ldEA%05ld%05ld\r\n", t / 3600 % 24,
            t / 60 % 60, t % 60, static_cast<int>(latitude), thousandths(latitude),
            static_cast<int>(longitude), thousandths(longitude), altitude - 10, altitude);
        out.write(line, length);
    }
}

// "$" + body + "*" and its checksum, and the line end.
void WriteSentence(std::ofstream& out, const char* body, int length) {
    // The checksum is the exclusive or of the bytes between the dollar sign and the star, neither
    // included. Going through unsigned char keeps the sum within 255, so two hexadecimal digits
    // hold it.
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) {
        sum ^= static_cast<unsigned char>(body[i]);
    }
    char checksum[8];
    int tail = std::snprintf(checksum, sizeof checksum, "*%02X\r\n", sum);
    out.put('$');
    out.write(body, length);
    out.write(checksum, tail);
}

// Five fixes a second from 2024-05-01T00:00:00Z on, each an RMC and a GGA sentence, as a GPS
// receiver logs them: two days and more for a million fixes, across two midnights.
void WriteNmea(std::ofstream& out, long rows) {
    char body[256];
    for (long i = 0; i < rows; ++i) {
        double t = static_cast<double>(i) / 5;
        // Whole seconds and hundredths come from integer arithmetic, so the printed time has no
        // rounding that could carry: fix 7 is second 1 and 40 hundredths, written 000001.40.
        long second = i / 5;
        int centis = static_cast<int>(i % 5) * 20;
        double angle = t * 0.001;
        double latitude = 47.26 + 0.01 * std::sin(angle);
        double longitude = 11.35 + 0.015 * std::cos(angle);
        // The formats below write the whole degrees as the fixed texts 47 and 011, so just the
        // minutes are computed. Moving or widening the circle past a whole degree would need those
        // texts changed too. At 47.26 the minutes are 15.6, padded to 15.6000.
        double latitudeMinutes = (latitude - 47) * 60;
        double longitudeMinutes = (longitude - 11) * 60;
        char time[16];
        std::snprintf(time, sizeof time, "%02ld%02ld%02ld.%02d", second / 3600 % 24,
                      second / 60 % 60, second % 60, centis);
        // The date field is the day number followed by the fixed month and year. A million fixes
        // end at second 199999, so the day runs from 01 to 03. The month does not advance, so the
        // count has to stay within May.
        int length = std::snprintf(body, sizeof body,
                                   "GPRMC,%s,A,47%07.4f,N,011%07.4f,E,58.3,%.1f,%02ld0524,3.4,E,A",
                                   time, latitudeMinutes, longitudeMinutes,
                                   std::fmod(angle * 57.29577951308232, 360), 1 + second / 86400);
        WriteSentence(out, body, length);
        // Uses the same time text as the RMC sentence, which is what ties the two to one fix; GGA
        // has no date of its own.
        length = std::snprintf(
            body, sizeof body, "GPGGA,%s,47%07.4f,N,011%07.4f,E,1,09,0.9,%.1f,M,47.0,M,,", time,
            latitudeMinutes, longitudeMinutes, 600 + 0.5 * static_cast<double>(i % 1000));
        WriteSentence(out, body, length);
    }
}

// A gx:Track of one fix a second, its times and positions interleaved as earth viewers write
// them, with the angles of an exporter that knows them.
void WriteKml(std::ofstream& out, long rows) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
           "xmlns=\"http://www.opengis.net/kml/2.2\" "
           "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"
           "\n<Document><Placemark><gx:Track>\n<altitudeMode>absolute</altitudeMode>\n";
    char date[64];
    char line[256];
    for (long t = 0; t < rows; ++t) {
        WriteDate(date, sizeof date, t);
        double angle = static_cast<double>(t) * 0.001;
        // gx:coord takes the longitude before the latitude, unlike the other writers here.
        // gx:angles holds heading, tilt and roll.
        int length = std::snprintf(
            line, sizeof line,
            "<when>%s</when><gx:coord>%.7f %.7f %.1f</gx:coord>"
            "<gx:angles>%.1f 1.5 -14.3</gx:angles>\n",
            date, 11.35 + 0.015 * std::cos(angle), 47.26 + 0.01 * std::sin(angle),
            600 + 0.5 * static_cast<double>(t % 1000), std::fmod(270 + angle * 57.3, 360));
        out.write(line, length);
    }
    out << "</gx:Track></Placemark></Document></kml>\n";
}

// Tables come out in this order. The file names are added to a common prefix and share one
// directory, so they must differ from one another.
const Layout kLayouts[] = {
    {"six numbers a line, no header", "six-numbers.txt", Goal::none,
     [](std::ofstream& out, long rows) {
         WriteRows(out, rows, "%.2f %.2f %.2f %.7f %.7f %.2f\n", false);
     }},
    {"timed CSV with attitude columns", "timed-attitude.csv", Goal::timeAndMemory,
     [](std::ofstream& out, long rows) {
         // The header has to name the columns in the order WriteRows passes them when timed.
         out << "time,lat,lon,alt,heading,pitch,roll\n";
         WriteRows(out, rows, "%.2f,%.7f,%.7f,%.2f,%.2f,%.2f,%.2f\n", true);
     }},
    {"timed CSV, attitude derived from the track", "timed-track.csv", Goal::timeAndMemory,
     [](std::ofstream& out, long rows) {
         // Four conversions against the seven values WriteRows passes: heading, pitch and roll are
         // left out, so the file has no attitude.
         out << "time,lat,lon,alt\n";
         WriteRows(out, rows, "%.2f,%.7f,%.7f,%.2f\n", true);
     }},
    {"GPX track, attitude derived (for comparison)", "track.gpx", Goal::none, WriteGpx},
    {"IGC log, ellipsoidal heights, attitude derived", "log.igc", Goal::none, WriteIgc},
    {"NMEA log of RMC and GGA, the course as the heading", "gps.nmea", Goal::time, WriteNmea},
    {"KML gx:Track with gx:angles", "track.kml", Goal::time, WriteKml},
};

// Crosses the pipe from child to parent as raw bytes, so it must stay trivially copyable: a string
// or vector member would carry a pointer that means nothing in the other process.
struct Measured {
    double seconds = 0;
    double megabytes = 0;
    std::size_t rows = 0;
    bool refused = false;
};

// The text of a hostile file, before any compression.
struct Hostile {
    const char* name;
    const char* file;
    bool gzipped;
    std::string (*text)();
};

std::string Repeated(const char* piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Left without its closing bracket so that users can finish the tag themselves. One of them cuts
// off the first four characters, "<kml", to put attributes in between, so the text must go on
// starting that way.
constexpr const char* kKmlRoot =
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
    "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"";
constexpr const char* kKmlTrack =
    "<Placemark><gx:Track><altitudeMode>absolute</altitudeMode>"
    "<when>2024-05-01T12:00:00Z</when><gx:coord>11.35 47.26 600</gx:coord>"
    "<when>2024-05-01T12:00:01Z</when><gx:coord>11.3505 47.2605 610</gx:coord>"
    "</gx:Track></Placemark>";

// The names are numbered because XML forbids the same attribute twice in one element. Each piece
// starts with a space, so the result can follow an element name directly.
std::string ManyAttributes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += " a" + std::to_string(i) + "=\"1\"";
    }
    return text;
}

// A KML document of nothing but line ends: the XML parser's copy of the text, and each line
// end in the table of lines that the reader's messages use.
std::string LineEnds(std::size_t count) {
    std::string text = std::string(kKmlRoot) + ">";
    text.append(count, '\n');
    return text + "</kml>\n";
}

const Hostile kHostile[] = {
    {"KML, a track under 100,000 nested Folders", "deep.kml", false,
     [] {
         return std::string(kKmlRoot) + ">" + Repeated("<Folder>", 100000) + kKmlTrack +
                Repeated("</Folder>", 100000) + "</kml>\n";
     }},
    {"KML, a root of 100,000 attributes over 100,000 elements", "wide.kml", false,
     [] {
         // The numbered attributes stand before the namespace declarations, so a search through
         // the root's attributes in order passes all 100,000 before it finds a namespace.
         return "<kml" + ManyAttributes(100000) + std::string(kKmlRoot).substr(4) + "><Document>" +
                Repeated("<Folder/>", 100000) + kKmlTrack + "</Document></kml>\n";
     }},
    {"GPX, a root of 30,000 attributes over 30,000 points", "wide.gpx", false,
     [] {
         std::string text = "<gpx" + ManyAttributes(30000) +
                            " xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
         char point[160];
         for (long t = 0; t < 30000; ++t) {
             char date[64];
             WriteDate(date, sizeof date, t);
             std::snprintf(point, sizeof point,
                           "<trkpt lat=\"47\" lon=\"11\"><ele>600</ele><time>%s</time></trkpt>\n",
                           date);
             text += point;
         }
         return text + "</trkseg></trk></gpx>\n";
     }},
    {"KML gzip'd, 256 MiB of line ends in the document (refused: no fixes)", "line-ends.kml.gz",
     true, [] { return LineEnds(std::size_t{256} << 20); }},
    {"KML gzip'd, 1000 MiB of line ends in the document (refused: no fixes)",
     "line-ends-1000.kml.gz", true, [] { return LineEnds(std::size_t{1000} << 20); }},
};

void WriteHostile(const Hostile& hostile, const std::string& path, double& textMegabytes) {
    // The text is freed on return, before Measure forks. A child starts out with its parent's
    // resident pages, so text still held then would count towards the child's peak.
    std::string text = hostile.text();
    // Taken before compression, so the table's memory ratio is against the unpacked text and not
    // the small file on disk.
    textMegabytes = static_cast<double>(text.size()) / (1024 * 1024);
    if (!hostile.gzipped) {
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<long>(text.size()));
        return;
    }
    gzFile out = gzopen(path.c_str(), "wb9");
    // gzwrite takes its length as an unsigned int and returns an int, so the text goes in pieces
    // of 16 MiB. The 256 MiB document makes 16 full pieces and a short seventeenth for its markup,
    // which std::min sizes.
    constexpr std::size_t kPiece = 1 << 24;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        gzwrite(out, text.data() + at, static_cast<unsigned>(std::min(kPiece, text.size() - at)));
    }
    // Closing writes out what zlib still holds and the gzip trailer; without it the file would be
    // incomplete.
    gzclose(out);
}

// Loads the file in a child process: the time to read, check, take the heights to sea level and
// build the timeline, and the child's peak resident size.
Measured Measure(const std::string& path) {
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    // If fork fails, the -1 takes the parent's path: with the write end closed the read finds the
    // end of the pipe at once, and the load is reported as failed.
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        auto start = std::chrono::steady_clock::now();
        Measured result;
        try {
            LoadedFlight flight = ReadFlight(path);
            PlaceHeights(flight.recording, {}, Egm96(), path);
            // The recording is moved into the timeline, so the row count has to come from the
            // timeline afterwards.
            Timeline timeline(std::move(flight.recording), 0.001);
            result.rows = timeline.rows();
        } catch (const PoseSendError&) {
            result.refused = true;
        }
        // Read after the try block has closed, so the time includes destroying the flight and the
        // timeline.
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux reports this in kibibytes. It is a high-water mark, so what was freed above still
        // counts.
        result.megabytes = static_cast<double>(usage.ru_maxrss) / 1024;
        ssize_t written = write(channel[1], &result, sizeof result);
        // _exit skips the flush of stdio buffers. The child holds a copy of table text the parent
        // may not have written out yet, and a normal exit would print it a second time.
        _exit(written == sizeof result ? 0 : 1);
    }
    // Must come before the read: while the parent holds a write end itself, a child that died
    // without writing would leave the read waiting for ever.
    close(channel[1]);
    Measured result;
    ssize_t got = read(channel[0], &result, sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Both conditions are needed: a full result, and a child that ended normally with status 0. On
    // failure the whole benchmark stops here, leaving the input file in place.
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "loading %s failed\n", path.c_str());
        std::exit(1);
    }
    return result;
}

void MeasureHostile(const std::string& directory) {
    std::printf("\n## Hostile shapes\n\n");
    std::printf(
        "Files whose shape once cost time in proportion to the square of their size (each "
        "element's namespace looked for in every ancestor's attributes) or memory many times "
        "their text (a place kept for each line end); each loaded once in a fresh process.\n\n");
    std::printf("| File | Text | Outcome | Time | Peak memory | Memory / text |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Hostile& hostile : kHostile) {
        std::string path = directory + "/flight-file-bench-" + hostile.file;
        double textMegabytes = 0;
        WriteHostile(hostile, path, textMegabytes);
        // A refusal is a valid outcome here and goes into the table, whereas main treats one as an
        // error.
        Measured measured = Measure(path);
        std::remove(path.c_str());
        std::printf("| %s | %.1f MB | %s | %.2f s | %.0f MB | %.1f |\n", hostile.name,
                    textMegabytes, measured.refused ? "refused" : "played", measured.seconds,
                    measured.megabytes, measured.megabytes / textMegabytes);
        // Shows each row as soon as it is known, since the next file may take long to build.
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string directory = argc > 2 ? argv[2] : "/tmp";
    std::printf("## Loading a recorded flight of %ld rows\n\n", rows);
    std::printf(
        "Read, checked, heights to sea level and made a timeline, each in a fresh process (median "
        "of %d; "
        "peak resident size, the largest of them).\n\n",
        kRepetitions);
    std::printf("| File | Size | Time | Peak memory | Goal (%.0f s, %.0f MB) |\n", kGoalSeconds,
                kGoalMegabytes);
    std::printf("|---|---|---|---|---|\n");
    for (const Layout& layout : kLayouts) {
        std::string path = directory + "/flight-file-bench-" + layout.file;
        {
            // The inner scope closes the stream, so the last buffered rows are on file before the
            // size is taken and the children read it.
            std::ofstream out(path, std::ios::binary);
            layout.write(out, rows);
        }
        // Opening at the end makes tellg return the file's size.
        std::ifstream sized(path, std::ios::binary | std::ios::ate);
        double fileMegabytes = static_cast<double>(sized.tellg()) / (1024 * 1024);
        std::vector<double> times;
        double peak = 0;
        for (int i = 0; i < kRepetitions; ++i) {
            Measured measured = Measure(path);
            // A time for a file that was refused or read in part would mean nothing, so the run
            // ends with status 1 and the file stays in the directory.
            if (measured.refused || measured.rows != static_cast<std::size_t>(rows)) {
                std::fprintf(stderr, "%s: %zu rows read, not %ld\n", path.c_str(), measured.rows,
                             rows);
                return 1;
            }
            times.push_back(measured.seconds);
            // Time is judged by the median but memory by the worst run, so one run above the limit
            // is enough to miss the memory goal.
            peak = std::max(peak, measured.megabytes);
        }
        std::remove(path.c_str());
        std::sort(times.begin(), times.end());
        double median = times[times.size() / 2];
        std::string goal = "";
        if (layout.goal == Goal::timeAndMemory) {
            goal = median <= kGoalSeconds && peak <= kGoalMegabytes ? "**MET**" : "**MISSED**";
        } else if (layout.goal == Goal::time) {
            // A missed goal changes just the printed cell; the exit status stays 0.
            goal = median <= kGoalSeconds ? "**MET** (the time)" : "**MISSED** (the time)";
        }
        std::printf("| %s | %.0f MB | %.2f s | %.0f MB | %s |\n", layout.name, fileMegabytes,
                    median, peak, goal.c_str());
        std::fflush(stdout);
    }
    MeasureHostile(directory);
    return 0;
}
