// The private network for a GoogleTest program, and a line in its log that says where it runs.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "PrivateNetwork.h"

// Call in main() right after InitGoogleTest. Listing the tests, as the build does to discover
// them, prints nothing: the line belongs in the log of a run, not in the build output.
inline void EnterPrivateNetworkForTests() {
    const std::string where = EnterPrivateNetwork();
    if (!GTEST_FLAG_GET(list_tests)) {
        std::cerr << where << '\n';
    }
}
