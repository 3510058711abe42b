// The messages of a FIT file (Flexible and Interoperable Data Transfer), whatever they hold:
// its header, its CRC, its definition messages and the data messages they lay out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

// A field of a definition message: its number, its size in bytes and its base type.
struct FitField {
    std::uint8_t number = 0;
    std::uint8_t size = 0;
    std::uint8_t baseType = 0;
};

struct FitDefinition {
    bool bigEndian = false;
    std::uint16_t global = 0;  // the global message number: 20 is a record
    std::vector<FitField> fields;
    // The bytes of a data message after its header byte, developer fields included.
    std::size_t size = 0;
};

// One data message, valid during the call that gives it.
class FitDataMessage {
  public:
    FitDataMessage(std::string_view bytes, std::size_t offset, const FitDefinition& definition,
                   std::optional<std::uint64_t> time)
        : bytes_(bytes), offset_(offset), definition_(definition), time_(time) {}

    std::uint16_t global() const { return definition_.global; }
    // Of its header byte, from the start of the file.
    std::size_t offset() const { return offset_; }
    // FIT's seconds since 1989-12-31 00:00 UTC: its timestamp field, or else its compressed
    // header's time after the last timestamp of the file; none when it has neither.
    std::optional<std::uint64_t> time() const { return time_; }

    // The field numbered so, when the message has it with the size of `size` bytes that its
    // type in the profile has, and it is not the invalid value of that type: all ones for an
    // unsigned type, the largest positive value for a signed one, zero for a `z` base type.
    std::optional<std::uint64_t> unsignedField(std::uint8_t number, std::size_t size) const;
    std::optional<std::int64_t> signedField(std::uint8_t number, std::size_t size) const;

  private:
    std::optional<std::uint64_t> field(std::uint8_t number, std::size_t size, bool isSigned) const;

    std::string_view bytes_;
    std::size_t offset_;
    const FitDefinition& definition_;
    std::optional<std::uint64_t> time_;
};

// Takes a data message; false stops the walk.
using FitMessageSink = std::function<bool(const FitDataMessage&)>;

// Checks the file's header (and its CRC when given), that the file holds the data its header
// gives, and its CRC, then gives `sink` every data message in file order. Files chained one
// after another are walked in turn; other bytes after the last are ignored with a warning. Errors
// go into `result` (line 0) and stop the walk: a damaged or cut-short file, a data message
// without a definition or running past the data's end. Offsets in messages count the bytes from
// the file's start, from 0, as a hex editor does.
void WalkFitMessages(std::string_view bytes, ReadResult& result, const FitMessageSink& sink);

// True when the bytes start with a FIT header: a header size of 12 or 14 and ".FIT" at bytes
// 8 to 11.
bool LooksLikeFit(std::string_view bytes);

// The CRC-16 of FIT files (polynomial 0xA001 reflected, from 0) of `bytes`, continued from
// `crc`: 0xBB3D for "123456789"; 0 over a file with its stored CRC.
std::uint16_t FitCrc(std::string_view bytes, std::uint16_t crc = 0);

}  // namespace posesend
