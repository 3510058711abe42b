// Test processes that use the fixed pose port run in a network namespace of their own when the
// machine allows it, so that another program holding the port cannot break them.
#pragma once

#include <string>

// Call at the start of main(), before any thread or socket exists. Returns a line that says
// where the test runs, for the log.
std::string EnterPrivateNetwork();
