// The built plug-in files as the simulator's loader sees them: exactly the five entry points
// exported, only the host's XPLM calls and the C library left for the loader to resolve, and
// no dependency on a C++ runtime the host may not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PluginFiles.h"

namespace {

std::vector<std::string> OutputLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        lines.push_back(text);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return lines;
}

struct Symbol {
    std::string type;
    std::string name;     // without the version
    std::string version;  // after the @, if any
};

std::vector<Symbol> DynamicSymbols(const std::string& file, const std::string& which) {
    std::vector<Symbol> symbols;
    for (const std::string& line :
         OutputLines(std::string(NM_PROGRAM) + " -D " + which + " --format=posix '" + file + "'")) {
        std::istringstream fields(line);
        std::string name;
        Symbol symbol;
        fields >> name >> symbol.type;
        const std::size_t at = name.find('@');
        symbol.name = name.substr(0, at);
        if (at != std::string::npos) {
            symbol.version = name.substr(name.find_first_not_of('@', at));
        }
        symbols.push_back(symbol);
    }
    return symbols;
}

struct PluginFile {
    std::string path;
    std::set<std::string> hostCalls;
};

void PrintTo(const PluginFile& file, std::ostream* out) {
    *out << file.path;
}

class PluginFileSymbols : public ::testing::TestWithParam<PluginFile> {};

TEST_P(PluginFileSymbols, ExportsExactlyTheFiveEntryPoints) {
    std::set<std::string> exported;
    for (const Symbol& symbol : DynamicSymbols(GetParam().path, "--defined-only")) {
        exported.insert(symbol.name);
        EXPECT_EQ(symbol.type, "T") << symbol.name << " should be a function";
    }
    EXPECT_EQ(exported, (std::set<std::string>{"XPluginStart", "XPluginStop", "XPluginEnable",
                                               "XPluginDisable", "XPluginReceiveMessage"}));
}

TEST_P(PluginFileSymbols, LeavesOnlyTheHostCallsTheCLibraryAndItsUnwinderUnresolved) {
    // Weak references made by the toolchain's start-up code and the static C++ runtime's
    // transactional-memory hooks: where the host lacks them they stay null, and nothing calls
    // them unless transactional code runs, which the plug-ins have none of. Built against a C
    // library older than 2.34, whose threads live in libpthread, the runtime also refers weakly
    // and without a version to the few pthread calls it uses only when threads are there.
    const auto toolchainWeak = [](const Symbol& symbol) {
        static const std::set<std::string> names = {"__gmon_start__", "__cxa_finalize",
                                                    "__cxa_pure_virtual"};
        const bool threads = symbol.version.empty() && (symbol.name.rfind("pthread_", 0) == 0 ||
                                                        symbol.name.rfind("__pthread_", 0) == 0);
        return symbol.type == "w" &&
               (names.count(symbol.name) == 1 || symbol.name.rfind("_ITM_", 0) == 0 ||
                symbol.name.rfind("_ZGTt", 0) == 0 || threads);
    };
    std::set<std::string> hostCalls;
    for (const Symbol& symbol : DynamicSymbols(GetParam().path, "--undefined-only")) {
        if (symbol.name.rfind("XPLM", 0) == 0) {
            EXPECT_TRUE(symbol.version.empty()) << symbol.name;
            hostCalls.insert(symbol.name);
        } else if (symbol.version.rfind("GLIBC_", 0) == 0 || symbol.version.rfind("GCC_", 0) == 0) {
            // The C library, and libgcc_s: the one unwinder of the process, shared with the
            // host, so that a host exception can be stopped in the plug-in's frames.
            continue;
        } else {
            EXPECT_TRUE(toolchainWeak(symbol))
                << "unexpected unresolved symbol " << symbol.name << '@' << symbol.version;
        }
    }
    EXPECT_EQ(hostCalls, GetParam().hostCalls);
}

TEST_P(PluginFileSymbols, NeedsNoLibraryButTheCLibraryAndItsUnwinder) {
    // libpthread and libdl are the C library's own, separate before glibc 2.34.
    const std::set<std::string> allowed = {
        "libc.so.6",    "libm.so.6", "libpthread.so.0", "libdl.so.2", "ld-linux-x86-64.so.2",
        "libgcc_s.so.1"};
    for (const std::string& line :
         OutputLines(std::string(OBJDUMP_PROGRAM) + " -p '" + GetParam().path + "'")) {
        std::istringstream fields(line);
        std::string tag;
        std::string library;
        fields >> tag >> library;
        if (tag == "NEEDED") {
            EXPECT_EQ(allowed.count(library), 1u) << "depends on " << library;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothPlugins, PluginFileSymbols,
    ::testing::Values(PluginFile{HALVEX_XPL,
                                 {"XPLMFindDataRef", "XPLMRegisterHotKey", "XPLMUnregisterHotKey",
                                  "XPLMSetDatavi"}},
                      PluginFile{
                          CORVIAL_XPL,
                          {"XPLMFindDataRef", "XPLMRegisterHotKey", "XPLMUnregisterHotKey",
                           "XPLMRegisterFlightLoopCallback", "XPLMUnregisterFlightLoopCallback",
                           "XPLMSetDataf", "XPLMSetDatad", "XPLMWorldToLocal"}}),
    [](const ::testing::TestParamInfo<PluginFile>& info) {
        return info.index == 0 ? std::string("Halvex") : std::string("Corvial");
    });

}  // namespace
