/*
 * Counts the entries of /proc/self/fd; the iteration's own descriptor is among them, so compare
 * counts rather than reading one alone.
 */
#include "OpenDescriptors.h"

#include <filesystem>

int CountOpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}
