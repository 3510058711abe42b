#include "OptionTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace posesend {
namespace {

const LiveSource& Kind(LiveKind kind) {
    return LiveSourceOf(kind);
}

// A name given twice would make CLI11 refuse every command line; a row its names do not find
// would never be parsed.
TEST(OptionTable, EachNameFindsItsOwnRow) {
    std::set<std::string_view> seen;
    for (const OptionRow& row : OptionRows()) {
        SCOPED_TRACE(row.names);
        EXPECT_TRUE(LongName(row).starts_with("--"));
        std::string_view names = row.names;
        while (!names.empty()) {
            std::string_view name = names.substr(0, names.find(','));
            EXPECT_TRUE(seen.insert(name).second) << name << " twice";
            EXPECT_EQ(OptionNamed(name), &row);
            names.remove_prefix(std::min(names.size(), name.size() + 1));
        }
        EXPECT_EQ(row.values == 0, row.value.empty()) << "a switch shows no value";
    }
    EXPECT_EQ(OptionNamed("--nonsense"), nullptr);
    EXPECT_EQ(OptionNamed("quiet"), nullptr);
    EXPECT_EQ(OptionNamed(""), nullptr);
}

// The rows' references hold: a live kind admits options that may be admitted, an option
// excludes one there is, a placeholder of the help is one --help fills in from bounds the row
// has. A misspelt name would be a rule silently not applied.
TEST(OptionTable, RowsReferToWhatThereIs) {
    for (const LiveSource& kind : kLiveSources) {
        for (std::string_view admitted : kind.admits) {
            SCOPED_TRACE(std::string(kind.prefix) + " admits " + std::string(admitted));
            const OptionRow* row = OptionNamed(admitted);
            ASSERT_NE(row, nullptr);
            EXPECT_NE(row->modes & kInLiveAdmitting, 0u);
            EXPECT_TRUE(LiveKindTakes(kind, *row));
        }
    }
    for (const OptionRow& row : OptionRows()) {
        SCOPED_TRACE(row.names);
        if (!row.excludes.empty()) {
            EXPECT_NE(OptionNamed(row.excludes), nullptr);
        }
        std::string_view help = row.help;
        for (std::size_t open = help.find('{'); open != std::string_view::npos;
             open = help.find('{', open + 1)) {
            std::string_view name = help.substr(open + 1, help.find('}', open) - open - 1);
            EXPECT_TRUE(name == "low" || name == "high" || name == "default" || name == "formats" ||
                        name == "repeats")
                << name;
            if (name == "repeats") {
                EXPECT_GT(row.repeats, 1);
            } else {
                EXPECT_TRUE(name == "formats" || row.bounds.rule != NumberRule::none) << name;
            }
        }
        EXPECT_LE(row.bounds.low, row.bounds.high);
        EXPECT_EQ(row.apply == nullptr, row.action != Action::send);
        EXPECT_NE(row.modes, 0u) << "an option of no mode is refused everywhere";
    }
}

TEST(OptionTable, SaysWhereEachOptionBelongs) {
    struct Case {
        const char* option;
        const char* modes;  // as a message says it
        const char* brief;  // as --help says it
    };
    const Case cases[] = {
        {"--heights",
         "--file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live gpsd[:HOST[:PORT]]",
         "--file, --live udp:, --live tcp: or --live gpsd"},
        {"--qnh", "--file or --live tcp:HOST:PORT", "--file or --live tcp:"},
        {"--exit-at-end", "--file or --live stdin", "--file or --live stdin"},
        {"--start", "--file", "--file"},
        {"--left", "--orbit", "--orbit"},
        {"--delay", "--live", "--live"},
        {"--rate", "six pose numbers, --file, --orbit or --live",
         "six pose numbers, --file, --orbit or --live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(ModesText(*OptionNamed(c.option), false), c.modes);
        EXPECT_EQ(ModesText(*OptionNamed(c.option), true), c.brief);
    }
}

// Which live kinds take which options: the kind's row, and for --exit-at-end whether it ends.
TEST(OptionTable, LiveKindsTakeTheirRowsOptions) {
    struct Case {
        LiveKind kind;
        const char* option;
        bool takes;
    };
    const Case cases[] = {
        {LiveKind::udp, "--delay", true},
        {LiveKind::udp, "--rate", true},
        {LiveKind::udp, "--qnh", false},
        {LiveKind::standardInput, "--aircraft", false},
        {LiveKind::tcp, "--qnh", true},
        {LiveKind::tcp, "--aircraft", true},
        {LiveKind::standardInput, "--exit-at-end", true},
        {LiveKind::tcp, "--exit-at-end", false},
        {LiveKind::udp, "--exit-at-end", false},
        {LiveKind::tcp, "--file", false},
        {LiveKind::tcp, "--start", false},
        {LiveKind::udp, "--aircraft", true},  // the MAVLink system
        {LiveKind::gpsd, "--aircraft", false},
        {LiveKind::gpsd, "--elevation-offset", true},
        {LiveKind::xplane, "--heights", false},
        {LiveKind::xplane, "--exit-at-end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Kind(c.kind).prefix) + " " + c.option);
        EXPECT_EQ(LiveKindTakes(Kind(c.kind), *OptionNamed(c.option)), c.takes);
    }
}

}  // namespace
}  // namespace posesend
