// Soak of the pose path: the real Corvial.xpl in the stand-in, listening for a long run of
// cycles while a sender sends random datagrams as fast as it can: valid poses in many spellings,
// malformed ones and ones longer than the receive buffer, mixed. Every pose the plug-in applies
// must be finite and exactly what the C library's strtok and atof make of the datagram it came
// from, and the run must leave no descriptor or memory behind.
//
//   pose_soak [--cycles=N]     (100000 by default; fewer for a run under valgrind)
#include <gtest/gtest.h>

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CLibraryPose.h"
#include "OpenDescriptors.h"
#include "PrivateNetworkForTests.h"
#include "Simulator.h"

namespace {

constexpr std::uint16_t kPort = 49003;
constexpr std::size_t kReceiveBytes = 4096;  // what one receive takes of a datagram
constexpr double kCycle = 0.05;
constexpr char kF5 = 0x74;

long cycleCount = 100000;

// --- Datagrams --------------------------------------------------------------------------------

// SplitMix64: a cheap generator whose whole state is one number, so that the datagram with a
// given sequence number can be made again at any time from that number alone.
class Random {
  public:
    explicit Random(std::uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E5ULL) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    double uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1p-53;
    }

  private:
    std::uint64_t state_;
};

void AppendNumber(std::string& text, Random& random, double low, double high) {
    const double value = random.uniform(low, high);
    char number[64];
    switch (random.below(8)) {
        case 0:
            std::snprintf(number, sizeof number, "%.17g", value);
            break;
        case 1:
            std::snprintf(number, sizeof number, "%a", value);  // hexadecimal
            break;
        case 2:
            std::snprintf(number, sizeof number, "%.3e", value);
            break;
        case 3:
            std::snprintf(number, sizeof number, "%+.1f", value);
            break;
        case 4:
            std::snprintf(number, sizeof number, "%.9gxyz", value);  // text after the number
            break;
        case 5:
            std::snprintf(number, sizeof number, "\t%.6f", value);  // white space the token keeps
            break;
        case 6:
            std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
            break;
        default:
            std::snprintf(number, sizeof number, "%.2f", value);
            break;
    }
    text += number;
}

void AppendSeparator(std::string& text, Random& random) {
    text.append(static_cast<std::size_t>(1 + (random.below(4) == 0 ? random.below(5) : 0)), ' ');
}

// Five fields and a separator, then the sequence number as the sixth: the elevation of the pose
// names the datagram it came from.
void AppendNumberedPose(std::string& text, Random& random, std::uint64_t sequence) {
    if (random.below(4) == 0) {
        text.append(static_cast<std::size_t>(1 + random.below(3)), ' ');
    }
    AppendNumber(text, random, -180, 180);
    AppendSeparator(text, random);
    AppendNumber(text, random, -90, 90);
    AppendSeparator(text, random);
    AppendNumber(text, random, 0, 360);
    AppendSeparator(text, random);
    AppendNumber(text, random, -89.9, 89.9);
    AppendSeparator(text, random);
    AppendNumber(text, random, -179.9, 179.9);
    AppendSeparator(text, random);
    text += std::to_string(sequence);
}

void AppendJunk(std::string& text, Random& random, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(random.next());
        text += c == ' ' ? 'q' : c;  // one token only, so never six fields
    }
}

void AppendTrailer(std::string& text, Random& random) {
    switch (random.below(5)) {
        case 0:
            text += '\n';
            break;
        case 1:
            text += "\r\n";
            break;
        case 2:
            text += " 7 eight 9";
            break;
        case 3:
            text += std::string("\0 1 2 3", 7);
            break;
        default:
            break;
    }
}

// Malformed: no pose can come from these.
void AppendMalformed(std::string& text, Random& random) {
    static const char* const kNotFinite[] = {"nan",       "inf",     "-Infinity", "1e999",
                                             "0x1p99999", "NAN(12)", "infinit"};
    switch (random.below(8)) {
        case 0: {  // fewer than six fields
            const int fields = random.below(6);
            for (int i = 0; i < fields; ++i) {
                AppendNumber(text, random, -100, 100);
                AppendSeparator(text, random);
            }
            break;
        }
        case 1:  // only tabs between the numbers
            text += "1.5\t2.5\t270\t37.6\t-122.3\t100";
            break;
        case 2: {  // a value that is not finite, in any field
            const int bad = random.below(6);
            for (int i = 0; i < 6; ++i) {
                if (i > 0) {
                    text += ' ';
                }
                if (i == bad) {
                    text += kNotFinite[random.below(7)];
                } else {
                    AppendNumber(text, random, -10, 10);
                }
            }
            break;
        }
        case 3: {  // roll, pitch or heading beyond a float
            const int bad = random.below(3);
            for (int i = 0; i < 6; ++i) {
                if (i > 0) {
                    text += ' ';
                }
                text += i == bad ? (random.below(2) == 0 ? "1e39" : "-3.5e38") : "1";
            }
            break;
        }
        case 4:  // the text ends at a zero byte before the sixth field
            text += std::string("1 2 3 4 5\0 6", 12);
            break;
        case 5:
            text.append(static_cast<std::size_t>(random.below(20)), ' ');
            break;
        case 6:
            AppendJunk(text, random, static_cast<std::size_t>(random.below(300)));
            break;
        default:  // five fields, then a sixth only beyond the bytes a receive takes
            text += "1 2 3 4 5";
            text.append(kReceiveBytes - text.size(), ' ');
            text += "6";
            break;
    }
}

// The datagram with this sequence number, the same every time it is made. One with a pose has
// the sequence number as its elevation; the others have no pose at all.
void MakeDatagram(std::uint64_t sequence, std::string& text) {
    Random random(sequence);
    text.clear();
    const int kind = random.below(100);
    if (kind < 50) {
        AppendNumberedPose(text, random, sequence);
        AppendTrailer(text, random);
    } else if (kind < 58) {  // longer than a receive takes; the pose lies in what it takes
        AppendNumberedPose(text, random, sequence);
        text += ' ';
        AppendJunk(text, random, kReceiveBytes + static_cast<std::size_t>(random.below(4000)));
    } else if (kind < 62) {  // the sequence number ends exactly where the receive cuts
        text += "1 2 3 4 5 ";
        const std::string number = std::to_string(sequence);
        text.append(kReceiveBytes - text.size() - number.size(), ' ');
        text += number;
        text += "999999";
    } else if (kind < 66) {  // junk longer than a receive takes
        AppendJunk(text, random, kReceiveBytes + 1 + static_cast<std::size_t>(random.below(5000)));
    } else {
        AppendMalformed(text, random);
    }
}

// --- Sender ------------------------------------------------------------------------------------

// Sends datagram 1, 2, 3, ... to the pose port as fast as it can, from a thread of its own.
class SoakSender {
  public:
    SoakSender() : thread_([this] { run(); }) {}
    ~SoakSender() { stop(); }
    SoakSender(const SoakSender&) = delete;
    SoakSender& operator=(const SoakSender&) = delete;
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long sent() const { return sent_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor < 0) {
            return;
        }
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(kPort);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string text;
        for (std::uint64_t sequence = 1; !stopping_; ++sequence) {
            MakeDatagram(sequence, text);
            ::sendto(descriptor, text.data(), text.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target);
            ++sent_;
        }
        ::close(descriptor);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<long> sent_{0};
    std::thread thread_;
};

// A cycle waits for a datagram without a time-out. Should the sender fail, this frees a stuck
// cycle with a datagram that carries no pose and says so, so that the test fails instead of
// hanging.
class Watchdog {
  public:
    Watchdog() : thread_([this] { run(); }) {}
    ~Watchdog() {
        stopping_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    void beat() { ++beats_; }
    long rescues() const { return rescues_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(kPort);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        long seen = beats_.load();
        auto last = std::chrono::steady_clock::now();
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long now = beats_.load();
            if (now != seen) {
                seen = now;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(20)) {
                ::sendto(descriptor, "", 0, 0, reinterpret_cast<const sockaddr*>(&target),
                         sizeof target);
                ++rescues_;
                last = std::chrono::steady_clock::now();
            }
        }
        ::close(descriptor);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<long> beats_{0};
    std::atomic<long> rescues_{0};
    std::thread thread_;
};

// --- Resources ---------------------------------------------------------------------------------

struct Resources {
    int descriptors = 0;
    long residentKiB = 0;
    std::size_t heapInUse = 0;
};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

Resources Measure() {
    const struct mallinfo2 heap = mallinfo2();
    return {CountOpenDescriptors(), ResidentKiB(), heap.uordblks + heap.hblkhd};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// --- The check of one cycle ----------------------------------------------------------------

// Valgrind's memory checker keeps freed blocks and its translations in the process, so the
// resident size says nothing there; it checks the heap itself.
bool UnderValgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const char* const kWriteOrder[] = {
    standin::kTheta,     standin::kPhi, standin::kPsi,    standin::kLatitude, standin::kLongitude,
    standin::kElevation, nullptr,       standin::kLocalX, standin::kLocalY,   standin::kLocalZ};

// What the cycle just run wrote, checked against the datagram it must have come from. Returns
// an empty text when all is well, else what is wrong.
std::string CheckCycle(const standin::Simulator& sim, bool& applied) {
    std::vector<const standin::Call*> calls;
    for (const standin::Call& call : sim.journal()) {
        if (call.plugin == "Corvial") {
            calls.push_back(&call);
        }
    }
    applied = !calls.empty();
    if (!applied) {
        return "";
    }
    if (calls.size() != 10) {
        return "a cycle made " + std::to_string(calls.size()) + " calls instead of the ten writes";
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const standin::Call& call = *calls[i];
        const bool local = kWriteOrder[i] == nullptr;
        const char* expected =
            local ? "XPLMWorldToLocal" : (i < 3 ? "XPLMSetDataf" : "XPLMSetDatad");
        if (call.function != expected || (!local && call.dataRef != kWriteOrder[i]) ||
            call.numbers.empty()) {
            return "write " + std::to_string(i + 1) + " is " + call.function + " " + call.dataRef;
        }
        for (double number : call.numbers) {
            if (!std::isfinite(number)) {
                return "a non-finite value was written: " + call.function + " " + call.dataRef;
            }
        }
    }
    const double elevation = calls[5]->numbers[0];
    if (elevation < 1 || elevation != std::floor(elevation) || elevation > 1e15) {
        return "the elevation written, " + std::to_string(elevation) +
               ", names no datagram that has a pose";
    }
    const auto sequence = static_cast<std::uint64_t>(elevation);
    std::string datagram;
    MakeDatagram(sequence, datagram);
    const std::optional<PoseValues> pose = CLibraryPose(datagram);
    if (!pose || pose->elevation != elevation) {
        return "datagram " + std::to_string(sequence) + " has no pose, yet one was written";
    }
    const float phi = static_cast<float>(calls[1]->numbers[0]);
    const float theta = static_cast<float>(calls[0]->numbers[0]);
    const float psi = static_cast<float>(calls[2]->numbers[0]);
    double x = 0;
    double y = 0;
    double z = 0;
    sim.worldToLocal(pose->latitude, pose->longitude, pose->elevation, x, y, z);
    const std::vector<double>& converted = calls[6]->numbers;
    if (!SameBits(phi, pose->roll) || !SameBits(theta, pose->pitch) ||
        !SameBits(psi, pose->heading) || !SameBits(calls[3]->numbers[0], pose->latitude) ||
        !SameBits(calls[4]->numbers[0], pose->longitude) || converted.size() != 6 ||
        !SameBits(converted[0], pose->latitude) || !SameBits(converted[1], pose->longitude) ||
        !SameBits(converted[2], pose->elevation) || !SameBits(calls[7]->numbers[0], x) ||
        !SameBits(calls[8]->numbers[0], y) || !SameBits(calls[9]->numbers[0], z)) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "datagram %llu: written phi %a theta %a psi %a lat %a lon %a; the C "
                      "library reads roll %a pitch %a heading %a lat %a lon %a",
                      static_cast<unsigned long long>(sequence), static_cast<double>(phi),
                      static_cast<double>(theta), static_cast<double>(psi), calls[3]->numbers[0],
                      calls[4]->numbers[0], static_cast<double>(pose->roll),
                      static_cast<double>(pose->pitch), static_cast<double>(pose->heading),
                      pose->latitude, pose->longitude);
        return text;
    }
    return "";
}

TEST(PoseSoak, EveryAppliedPoseIsTheCLibrarysReadingAndNothingGrows) {
    standin::Simulator& sim = standin::Simulator::instance();
    sim.reset();
    sim.load(CORVIAL_XPL);
    sim.pressKey(kF5);
    sim.clearJournal();

    Watchdog watchdog;
    SoakSender sender;
    const long warmUp = std::min(2000L, cycleCount / 10);
    Resources start{};
    long applied = 0;
    long refused = 0;
    long failures = 0;
    std::string firstFailure;
    long cycle = 0;
    for (; cycle < cycleCount; ++cycle) {
        if (cycle == warmUp) {
            start = Measure();
        }
        sim.runFrame(kCycle);
        watchdog.beat();
        bool wrote = false;
        const std::string problem = CheckCycle(sim, wrote);
        sim.clearJournal();
        if (!problem.empty()) {
            if (failures++ == 0) {
                firstFailure = "cycle " + std::to_string(cycle) + ": " + problem;
            }
            if (failures >= 20) {
                break;
            }
        }
        ++(wrote ? applied : refused);
    }
    const Resources end = Measure();
    sender.stop();
    sim.pressKey(kF5);
    sim.unloadAll();

    std::cout << "soak: " << cycleCount << " cycles, " << applied << " poses applied, " << refused
              << " cycles without one, " << sender.sent() << " datagrams sent; descriptors "
              << start.descriptors << " -> " << end.descriptors << ", resident "
              << start.residentKiB << " -> " << end.residentKiB << " KiB, heap in use "
              << start.heapInUse << " -> " << end.heapInUse << " bytes\n";

    EXPECT_EQ(failures, 0) << firstFailure;
    EXPECT_EQ(watchdog.rescues(), 0) << "cycles waited 20 s for a datagram";
    EXPECT_GT(applied, 0) << "no cycle applied a pose";
    EXPECT_GT(refused, 0) << "no cycle met a datagram without a pose";
    if (cycle == cycleCount) {
        EXPECT_EQ(end.descriptors, start.descriptors) << "descriptors left open by the cycles";
        EXPECT_LE(end.heapInUse, start.heapInUse + 1024 * 1024) << "heap in use grew";
        if (!kAddressSanitizer && !UnderValgrind()) {
            // The address sanitizer holds freed memory back for a while, so its resident size
            // grows by design; it checks the heap itself instead, as valgrind does.
            EXPECT_LE(end.residentKiB, start.residentKiB + 32 * 1024) << "resident size grew";
        }
    }
    EXPECT_TRUE(sim.faults().empty())
        << sim.faults().size()
        << " faults, the first: " << (sim.faults().empty() ? "" : sim.faults().front());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    EnterPrivateNetworkForTests();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) {
            cycleCount = std::max(100L, std::atol(argv[i] + 9));
        } else {
            std::cerr << "usage: " << argv[0] << " [gtest options] [--cycles=N]\n";
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
