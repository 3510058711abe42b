#include "FitMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FitWriter.h"

namespace posesend {
namespace {

using namespace testing_flights;

TEST(FitMessages, ChecksWithFitsCrc) {
    EXPECT_EQ(FitCrc("123456789"), 0xBB3D);
    EXPECT_EQ(FitCrc("56789", FitCrc("1234")), 0xBB3D);
    EXPECT_EQ(FitCrc(""), 0);
    std::string file = FitWriter().bytes();
    EXPECT_EQ(FitCrc(file), 0) << "over a file with its CRC";
}

// What the walk gives of each data message.
struct Seen {
    std::uint16_t global;
    std::size_t offset;
    std::optional<std::uint64_t> time;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Walk(const std::string& bytes, ReadResult& result) {
    std::vector<Seen> seen;
    WalkFitMessages(bytes, result, [&](const FitDataMessage& message) {
        seen.push_back({message.global(), message.offset(), message.time()});
        return true;
    });
    return seen;
}

TEST(FitMessages, ReadsFieldsOfEitherByteOrderAndTheirInvalidValues) {
    struct Case {
        FitField field;
        std::uint64_t written;
        std::optional<std::int64_t> read;  // none: no value
    };
    const Case cases[] = {
        {{7, 1, kFitUint8}, 0xFE, 0xFE},
        {{7, 1, kFitUint8}, 0xFF, std::nullopt},
        {{7, 2, kFitSint16}, 0x8000, -32768},
        {{7, 2, kFitSint16}, 0xFFFF, -1},
        {{7, 2, kFitSint16}, 0x7FFF, std::nullopt},
        {{7, 4, kFitSint32}, 0x80000001, -2147483647},
        {{7, 4, kFitSint32}, 0x7FFFFFFF, std::nullopt},
        {{7, 4, kFitUint32}, 0xFFFFFFFE, 0xFFFFFFFE},
        {{7, 4, kFitUint32}, 0xFFFFFFFF, std::nullopt},
        {{7, 4, kFitUint32}, 0, 0},
        {{7, 4, kFitUint32z}, 0, std::nullopt},
        {{7, 2, kFitUint16z}, 0, std::nullopt},
        {{7, 2, kFitUint16z}, 0xFFFF, std::nullopt},
        // Not the size asked for: an array, or another use of the number.
        {{7, 8, kFitUint32}, 5, std::nullopt},
    };
    for (bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "field of " << int(c.field.size) << " bytes, type "
                                            << int(c.field.baseType) << ", " << c.written
                                            << (bigEndian ? ", big-endian" : ""));
            FitWriter writer;
            writer.define(4, 0xFF00, {{1, 3, kFitUint8}, c.field}, bigEndian)
                .data(4, {0x010203, c.written});
            ReadResult result;
            std::optional<std::int64_t> read;
            WalkFitMessages(writer.bytes(), result, [&](const FitDataMessage& message) {
                EXPECT_EQ(message.global(), 0xFF00);
                bool isSigned = c.field.baseType == kFitSint16 || c.field.baseType == kFitSint32;
                std::size_t size = c.field.size == 8 ? 4 : c.field.size;
                if (isSigned) {
                    read = message.signedField(7, size);
                } else if (auto value = message.unsignedField(7, size)) {
                    read = static_cast<std::int64_t>(*value);
                }
                EXPECT_FALSE(message.unsignedField(9, 1)) << "a field it has not";
                return true;
            });
            EXPECT_FALSE(result.failed());
            EXPECT_EQ(read, c.read);
        }
    }
}

TEST(FitMessages, TimesCompressedHeadersAfterTheLastTimestamp) {
    // The offset is the time's low five bits, in the 32 seconds from the last time on: the
    // same block while it is not below the last time's low bits, the next when it is. A
    // timestamp of any message is the base; a compressed header before any has no time.
    const std::uint64_t block = kFitNoon & ~std::uint64_t{0x1F};
    FitWriter writer;
    writer.define(0, 20, {{0, 4, kFitSint32}})
        .compressed(0, 3, {1})
        .define(1, 21, {kFitTimestamp})
        .data(1, {block + 10})
        .compressed(0, 10, {1})  // the same second
        .compressed(0, 31, {1})  // later in the block
        .compressed(0, 0, {1})   // the next block
        .compressed(0, 31, {1})  // 31 seconds on
        .data(1, {block + 100})  // a full timestamp again
        .compressed(0, 4, {1})   // 100 is 3 * 32 + 4
        .compressed(0, 3, {1});  // just below: the next block
    ReadResult result;
    std::vector<Seen> seen = Walk(writer.bytes(), result);
    std::vector<std::optional<std::uint64_t>> times;
    for (const Seen& message : seen) {
        times.push_back(message.time);
    }
    const std::vector<std::optional<std::uint64_t>> expected = {
        std::nullopt, block + 10,  block + 10,  block + 31, block + 32,
        block + 63,   block + 100, block + 100, block + 131};
    EXPECT_EQ(times, expected);
    EXPECT_FALSE(result.failed());
}

TEST(FitMessages, WalksChainedFilesEachWithItsOwnDefinitions) {
    FitWriter first;
    first.define(0, 20, {kFitTimestamp}).data(0, {kFitNoon});
    FitWriter second(FitWriter::Header::short12);
    // Local type 0 means another message here; the time goes on from the first file's.
    second.define(0, 21, {{0, 1, kFitEnum}}).compressed(0, (kFitNoon + 1) & 0x1F, {5});
    std::string bytes = first.bytes() + second.bytes();
    ReadResult result;
    std::vector<Seen> seen = Walk(bytes, result);
    std::size_t secondStart = first.bytes().size();
    EXPECT_EQ(seen, (std::vector<Seen>{{20, 14 + 9, kFitNoon},
                                       {21, secondStart + 12 + 9, kFitNoon + 1}}));
    EXPECT_TRUE(result.problems.empty());

    // A second file that is cut short is refused as the first would be.
    ReadResult cut;
    Walk(bytes.substr(0, bytes.size() - 3), cut);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_EQ(cut.problems[0].message,
              "the file is cut short: it ends after " + std::to_string(bytes.size() - 3) +
                  " bytes, but its header gives " + std::to_string(second.bytes().size() - 14) +
                  " bytes of data, to byte " + std::to_string(bytes.size() - 2) +
                  ", and a CRC after them");
}

TEST(FitMessages, StopsWhenTheSinkSaysSo) {
    FitWriter writer;
    writer.define(0, 20, {kFitTimestamp}).data(0, {1}).data(0, {2}).data(0, {3});
    ReadResult result;
    int calls = 0;
    WalkFitMessages(writer.bytes(), result, [&](const FitDataMessage&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(result.problems.empty());
}

}  // namespace
}  // namespace posesend
