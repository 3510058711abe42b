/*
 * Turns gx:Track elements into timed fixes by joining parallel lists of times, positions and
 * angles by index. readTrack pairs the lists of one track and asks arraysFor for the ForeFlight
 * arrays that apply to it. Those arrays may serve several tracks, so each FixArrays counts in
 * `used` the times it has served, and tracks must be read in file order. Two passes need the
 * finished result: checkArrays compares the array lengths with the final counts, and fillAngles
 * closes gaps in the collected poses.
 */
#include <cmath>

#include "Angles.h"
#include "KmlParser.h"
#include "TimeText.h"

namespace posesend::kml {

// Climbs from the track through its ancestors, and the nearest element with arrays wins. The
// result is kept by owner, so sibling tracks under one Placemark get the same FixArrays and go on
// from its `used` count instead of starting again at 0. Null means that neither the track nor an
// element around it has a course, bank or pitch array.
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
                        // An empty value stays without a number but is still pushed below, as is
                        // an unknown course. Leaving it out would shift each later value to the
                        // wrong fix.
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
        // ExtendedData without one of the three arrays does not end the search: the parent is
        // tried next.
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
    // The loop below uses one index for all three lists, so unequal counts must end here. With 3
    // <when> and 3 <gx:coord>, 0 or 3 <gx:angles> pass and 2 are an error.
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
                // Bad angles drop this fix alone; the loop goes on with the next time.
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
            // Tracks that share arrays use them up one after the other. After a first track of 3
            // times, `used` is 3, and a second track of 2 times reads values 3 and 4.
            std::size_t index = arrays->used + i;
            // Writes the angle only where the array has a value for this fix. An array value
            // therefore replaces the one from <gx:angles>, while a gap or a short array leaves
            // that one, and its known flag, as they were.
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
            // A course taken from the arrays has not been through Compass yet, unlike a heading
            // from <gx:angles>.
            fix->pose.heading = Compass(fix->pose.heading);
        }
        // A fix needs both its time and its position, and goes by the line of its <when>.
        if (seconds && fix) {
            add(lineOf(whens[i]), *seconds, *fix);
        }
    }
    if (arrays != nullptr) {
        // Counts times, not fixes added: a dropped fix still takes up its array value, so the next
        // track starts at the right place.
        arrays->used += whens.size();
    }
}

// Must run after the last track is read, since `used` is a sum over tracks. An array of 5 values
// shared by two tracks of 3 times is an error, 5 against 6. Empty values count as values here.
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
    // `known_` runs parallel to the poses: entry i tells which angles the file gave for pose i.
    // Headings of (none), 90, (none), 120 become 90, 90, 90, 120.
    Recording& recording = result_.recording;
    auto fill = [&](double Pose::*angle, bool KnownAngles::*given, bool& has) {
        std::optional<double> held;
        // Looks ahead for the first given value, which the fixes before it will take.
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
                // The 0 is used only when no fix gives this angle, and `has` is false then.
                recording.poses[i].*angle = held.value_or(0);
            }
        }
    };
    fill(&Pose::heading, &KnownAngles::heading, recording.hasHeading);
    fill(&Pose::pitch, &KnownAngles::pitch, recording.hasPitch);
    fill(&Pose::roll, &KnownAngles::roll, recording.hasRoll);
}

}  // namespace posesend::kml
