#include "SoakDatagrams.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kReceiveBytes = 4096;  // what one receive takes of a datagram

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

}  // namespace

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
