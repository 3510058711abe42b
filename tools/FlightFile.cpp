/*
 * Turns text with one pose per line into a vector of Pose, from a named file or from standard
 * input. readFlightFile gathers the whole input into one string and hands it to parseFlightText,
 * which cuts it into lines, drops comments, splits the fields and converts them. Lines and fields
 * are views into that string, so it has to stay alive and unchanged while parsing runs. The first
 * bad line ends the work with a PoseSendError that gives source and line number, so no partial
 * list is returned.
 */
#include "FlightFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PoseSendError.h"

namespace posesend {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view withoutComment(std::string_view line) {
    // Without a '#', find gives npos and substr keeps the whole line.
    return line.substr(0, line.find('#'));
}

// Splits a line into its fields. A separator is blanks with at most one comma among them;
// an empty field (two commas, or a comma at either end) is an error.
std::vector<std::string_view> splitFields(std::string_view line, const std::string& where) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
    };
    skipBlanks();
    while (i < line.size()) {
        // A comma after a field is consumed below, so one seen here either opens the line or
        // follows another: "1,,2" reports field 2 as empty.
        if (line[i] == ',') {
            throw PoseSendError(PoseSendError::Kind::input,
                                where + "field " + std::to_string(fields.size() + 1) + " is empty");
        }
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && line[i] != ',') {
            ++i;
        }
        fields.push_back(line.substr(start, i - start));
        skipBlanks();
        if (i < line.size() && line[i] == ',') {
            ++i;
            skipBlanks();
            // A comma at the end would otherwise pass unnoticed, because the loop simply stops:
            // "1,2," reports field 3 as empty.
            if (i == line.size()) {
                throw PoseSendError(
                    PoseSendError::Kind::input,
                    where + "field " + std::to_string(fields.size() + 1) + " is empty");
            }
        }
    }
    return fields;
}

}  // namespace

std::vector<Pose> parseFlightText(std::string_view text, const std::string& sourceName) {
    std::vector<Pose> poses;
    bool headerAllowed = true;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline. npos + 1 wraps to 0, which would remove nothing and
        // loop forever, hence the separate case.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Counted before blank and comment lines are skipped, so that messages match the line
        // numbers of the source.
        ++lineNumber;
        // '\r' is not a blank to splitFields: left in place, it would stick to the last field or
        // turn an empty line into a field.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }

        std::string where = sourceName + ":" + std::to_string(lineNumber) + ": ";
        std::vector<std::string_view> fields = splitFields(withoutComment(line), where);
        if (fields.empty()) {
            continue;
        }
        if (headerAllowed) {
            // Only the first line with fields can be a header, and only if none of them looks like
            // a number. Later lines of words fail as poses.
            headerAllowed = false;
            bool anyNumber = false;
            for (std::string_view field : fields) {
                anyNumber = anyNumber || looksLikeNumber(field);
            }
            if (!anyNumber) {
                continue;
            }
        }
        if (fields.size() != kPoseFieldCount) {
            throw PoseSendError(PoseSendError::Kind::input,
                                where +
                                    "expected 6 fields (roll pitch heading latitude "
                                    "longitude elevation), found " +
                                    std::to_string(fields.size()));
        }
        Pose pose;
        for (int i = 0; i < kPoseFieldCount; ++i) {
            poseField(pose, i) = parsePoseField(fields[i], i, where, PoseSendError::Kind::input);
        }
        poses.push_back(pose);
    }
    // Reached with empty input or with nothing but comments and a header; a returned list has at
    // least one pose.
    if (poses.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, sourceName + ": no poses in the file");
    }
    return poses;
}

std::vector<Pose> readFlightFile(const std::string& path) {
    bool fromStdin = path == "-";
    std::string sourceName = fromStdin ? "stdin" : path;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // Owns only a file opened here, closing it on return or throw; stdin stays outside and is
    // never closed.
    std::unique_ptr<std::FILE, Closer> opened;
    std::FILE* file = stdin;
    if (!fromStdin) {
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened) {
            throw PoseSendError(PoseSendError::Kind::failure,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
        }
        file = opened.get();
    }

    std::string text;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    // fread returns 0 both at the end and on an error, so a failed read would otherwise pass as a
    // shorter flight.
    if (std::ferror(file)) {
        throw PoseSendError(PoseSendError::Kind::failure,
                            "cannot read \"" + sourceName + "\": " + std::strerror(errno));
    }
    return parseFlightText(text, sourceName);
}

}  // namespace posesend
