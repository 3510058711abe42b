/*
 * Reads one line from gpsd into a `GpsdReport`. `ReadGpsdReport` tests length and nesting before
 * it parses, then sorts by class: `Tpv` handles fixes, and other classes come back with just their
 * name. Failures are returned as a kind with a problem text, through `Bad` or `NoFix`, so the
 * caller has to look at `kind` before using `fix`.
 */
#include "GpsdReport.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "LivePacket.h"
#include "TimeText.h"

namespace posesend {

namespace {

using Json = nlohmann::json;

// How deep arrays and objects nest, outside strings: counted before parsing, so that no input
// makes the parser recurse further.
int NestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets within a string do not nest, and an escaped quote does not end the string. So
        // {"a":"[["} has depth 1, while {"a":[1]} has depth 2.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

std::optional<double> NumberField(const Json& report, const char* name) {
    auto found = report.find(name);
    // A field of another type, such as null or a string, counts as missing.
    if (found == report.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

GpsdReport Bad(std::string problem) {
    // `kind` is left at its default, which is `bad`.
    GpsdReport report;
    report.problem = std::move(problem);
    return report;
}

GpsdReport NoFix(std::string problem) {
    GpsdReport report;
    report.kind = GpsdReport::Kind::noFix;
    report.name = "TPV";
    report.problem = std::move(problem);
    return report;
}

GpsdReport Tpv(const Json& json) {
    std::optional<double> mode = NumberField(json, "mode");
    std::optional<double> latitude = NumberField(json, "lat");
    std::optional<double> longitude = NumberField(json, "lon");
    if (!mode || *mode < 2 || !latitude || !longitude) {
        return NoFix("a TPV report without a fix");
    }
    GpsdReport report;
    report.kind = GpsdReport::Kind::fix;
    report.name = "TPV";
    StreamFix& fix = report.fix;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    // In mode 2 any height in the report is ignored and `fix.height` stays empty. In mode 3 the
    // sea-level fields come first, because only `altHAE` needs the datum changed to ellipsoid.
    if (*mode >= 3) {
        if (auto seaLevel = NumberField(json, "altMSL")) {
            fix.height = seaLevel;
        } else if (auto old = NumberField(json, "alt")) {
            fix.height = old;
        } else if (auto ellipsoid = NumberField(json, "altHAE")) {
            fix.height = ellipsoid;
            fix.datum = HeightDatum::ellipsoid;
        }
    }
    fix.heading = NumberField(json, "track");
    auto time = json.find("time");
    if (time != json.end() && time->is_string()) {
        // A time that is missing or cannot be parsed does not spoil the fix; `timed` stays false
        // and tells the caller that the stamp was not set from the report.
        if (std::optional<double> stamp = ParseIsoDateTime(time->get<std::string>())) {
            fix.stamp = *stamp;
            report.timed = true;
        }
    }
    // The 0 stands in for a missing height in this check alone; `fix.height` itself remains empty.
    PacketPosition checked{fix.latitude, fix.longitude, fix.height.value_or(0),
                           std::nullopt, fix.heading,   std::nullopt};
    std::string problem = PositionProblem(checked);
    if (!problem.empty()) {
        return Bad("a TPV report with " + problem);
    }
    return report;
}

}  // namespace

GpsdReport ReadGpsdReport(std::string_view line) {
    if (line.size() > kMaxGpsdReport) {
        return Bad("a gpsd report longer than " + std::to_string(kMaxGpsdReport) + " bytes");
    }
    if (NestingDepth(line) > kMaxGpsdDepth) {
        return Bad("a gpsd report nested deeper than " + std::to_string(kMaxGpsdDepth));
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches.
    Json json = Json::parse(line.begin(), line.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return Bad("a line that is not a JSON object");
    }
    auto name = json.find("class");
    if (name == json.end() || !name->is_string()) {
        return Bad("a JSON object without a class");
    }
    // The class is known to be a string here, which the `get` below depends on.
    if (*name != "TPV") {
        GpsdReport report;
        report.kind = GpsdReport::Kind::other;
        report.name = name->get<std::string>();
        return report;
    }
    return Tpv(json);
}

}  // namespace posesend
