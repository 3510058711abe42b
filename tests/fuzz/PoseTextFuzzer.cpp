// Fuzzes the pose parser with the bytes of one datagram. Every result is checked against the C
// library's own strtok and atof in the "C" locale, except where the plug-in refuses a text that
// would corrupt the aircraft state (fewer than six fields, a value that is not finite, or a
// roll, pitch or heading too large for a float). No pose it gives may hold a non-finite value.
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "CLibraryPose.h"
#include "PoseDatagram.h"

namespace {

// The buffer is exactly one byte longer than the text, for the terminating zero, so that the
// address sanitizer reports any read or write past it.
std::optional<PoseValues> Parse(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::memcpy(buffer.get(), data, size);
    return ParsePoseText(buffer.get(), static_cast<int>(size));
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePose(const std::optional<PoseValues>& a, const std::optional<PoseValues>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (SameBits(a->roll, b->roll) && SameBits(a->pitch, b->pitch) &&
                  SameBits(a->heading, b->heading) && SameBits(a->latitude, b->latitude) &&
                  SameBits(a->longitude, b->longitude) && SameBits(a->elevation, b->elevation));
}

bool AllFinite(const PoseValues& pose) {
    return std::isfinite(pose.roll) && std::isfinite(pose.pitch) && std::isfinite(pose.heading) &&
           std::isfinite(pose.latitude) && std::isfinite(pose.longitude) &&
           std::isfinite(pose.elevation);
}

void PrintPose(const char* label, const std::optional<PoseValues>& pose) {
    if (!pose) {
        std::fprintf(stderr, "%s: no pose\n", label);
        return;
    }
    std::fprintf(stderr, "%s: %a %a %a %a %a %a\n", label, static_cast<double>(pose->roll),
                 static_cast<double>(pose->pitch), static_cast<double>(pose->heading),
                 pose->latitude, pose->longitude, pose->elevation);
}

[[noreturn]] void Fail(const char* what, const std::uint8_t* data, std::size_t size,
                       const std::optional<PoseValues>& expected,
                       const std::optional<PoseValues>& actual) {
    std::fprintf(stderr, "pose parser: %s for the %zu-byte text \"", what, size);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", c);
        }
    }
    std::fprintf(stderr, "\"\n");
    PrintPose("  C library", expected);
    PrintPose("  parser   ", actual);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The oracle is the "C" locale's atof; the parser must match it whatever the locale.
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The receive takes at most this many bytes of a datagram.
    if (size > static_cast<std::size_t>(kReceiveBufferSize)) {
        size = kReceiveBufferSize;
    }
    const std::optional<PoseValues> actual = Parse(data, size);
    if (actual && !AllFinite(*actual)) {
        Fail("a non-finite value would be written", data, size, std::nullopt, actual);
    }
    const std::optional<PoseValues> expected =
        CLibraryPose(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!SamePose(expected, actual)) {
        Fail("a result differs from the C library's", data, size, expected, actual);
    }
    // A second parse of the same bytes must not depend on anything the first one left behind.
    if (!SamePose(Parse(data, size), actual)) {
        Fail("a second parse differs from the first", data, size, expected, actual);
    }
    return 0;
}
