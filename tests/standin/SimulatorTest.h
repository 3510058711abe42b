// A fresh stand-in simulator for each test, with every plug-in unloaded afterwards.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeAction.h"
#include "Simulator.h"

class SimulatorTest : public ::testing::Test {
  protected:
    standin::Simulator& sim = standin::Simulator::instance();

    void SetUp() override {
        sim.unloadAll();
        sim.reset();
    }
    void TearDown() override { sim.unloadAll(); }

    // Runs `code` inside the probe plug-in: the host takes its XPLM calls as the probe's.
    template <class Code>
    void inside(standin::PluginHandle probe, const Code& code) {
        ProbeAction action{[](void* context) { (*static_cast<const Code*>(context))(); },
                           const_cast<void*>(static_cast<const void*>(&code))};
        sim.sendMessage(probe, 0, kProbeRunMessage, &action);
    }

    // The text argument of each journalled call to `function`, in order.
    std::vector<std::string> textsOf(const std::string& function) const {
        std::vector<std::string> texts;
        for (const standin::Call& call : sim.callsTo(function)) {
            texts.push_back(call.text);
        }
        return texts;
    }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) {
            all += "\n  " + line;
        }
        return all;
    }
};
