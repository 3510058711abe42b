/*
 * Reports that tests share the machine's network; it isolates nothing.
 */
#include "PrivateNetwork.h"

std::string EnterPrivateNetwork() {
    return "network: shared (Windows has no network namespaces)";
}
