// A fresh stand-in simulator for each test, with every plug-in unloaded afterwards and no
// fault left unexamined.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Simulator.h"

inline std::string FaultList(const std::vector<std::string>& faults) {
    std::string list;
    for (const std::string& fault : faults) {
        list += "\n  " + fault;
    }
    return list;
}

class StandinTest : public ::testing::Test {
  protected:
    standin::Simulator& sim = standin::Simulator::instance();

    // In the constructor, so that derived fixtures can load plug-ins in their initialisers.
    StandinTest() { sim.reset(); }

    void TearDown() override {
        sim.unloadAll();
        EXPECT_TRUE(sim.faults().empty()) << "faults:" << FaultList(sim.faults());
    }

    // Journal entries made by the plug-in with that name, for one function or all.
    std::vector<standin::Call> callsBy(const std::string& plugin,
                                       const std::string& function = "") const {
        std::vector<standin::Call> calls;
        for (const standin::Call& call : sim.journal()) {
            if (call.plugin == plugin && (function.empty() || call.function == function)) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // Each write, as "function dataref", in journal order.
    std::vector<std::string> writesIn(const std::vector<standin::Call>& calls) const {
        std::vector<std::string> writes;
        for (const standin::Call& call : calls) {
            if (call.function.rfind("XPLMSetData", 0) == 0 || call.function == "XPLMWorldToLocal") {
                writes.push_back(call.function + (call.dataRef.empty() ? "" : " " + call.dataRef));
            }
        }
        return writes;
    }
};
