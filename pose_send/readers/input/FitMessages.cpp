/*
 * Walks the bytes of one or more chained FIT files and hands their data messages to a callback.
 * FitWalk checks a file's header, length and CRC in container before messages goes through its
 * content. There, definition stores the layout of a local message type, and data looks that layout
 * up to find a message's length and to build the FitDataMessage given to the sink. Each step
 * returns the byte where the next one begins, or nothing, which ends the walk. The layouts are
 * cleared for each chained file, while the last timestamp carries on.
 */
#include "FitMessages.h"

#include <array>
#include <cstdio>
#include <string>

namespace posesend {

namespace {

// Read as a 4-byte unsigned field. A value found here goes before a compressed header's offset and
// becomes the base for later offsets.
constexpr std::uint8_t kTimestampField = 253;

// Entry n is what eight shift steps make of the byte n, so that FitCrc needs one lookup per byte.
// For 0x80, seven plain shifts give 1 and the eighth gives 0xA001.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

std::string Hex(unsigned value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", value);
    return text.data();
}

// The cast keeps bytes from 0x80 up from turning negative where char is signed. Nothing is checked
// here: callers compare `at` with the end first.
std::uint8_t Byte(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

// The `size` bytes at `at` as an unsigned number; the caller has checked that they are there.
std::uint64_t Unsigned(std::string_view bytes, std::size_t at, std::size_t size, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Takes the most significant byte first. The little-endian bytes 34 12 are read from the
        // back, giving 0x12 and then 0x1234.
        value = (value << 8) | Byte(bytes, bigEndian ? at + i : at + size - 1 - i);
    }
    return value;
}

class FitWalk {
  public:
    FitWalk(std::string_view bytes, ReadResult& result, const FitMessageSink& sink)
        : bytes_(bytes), result_(result), sink_(sink) {}

    void run();

  private:
    // Checks the header at `start`, the data's length and the CRC; the data's end after them.
    std::optional<std::size_t> container(std::size_t start);
    bool messages(std::size_t at, std::size_t end);
    // Each gives the end of the message at `at`, none after an error or a stop.
    std::optional<std::size_t> definition(std::size_t at, std::size_t end);
    std::optional<std::size_t> data(std::size_t at, std::size_t end,
                                    std::optional<std::uint8_t> timeOffset);
    // Returns nullopt so that a caller can record the error and leave in one return statement.
    std::nullopt_t stop(std::size_t at, const std::string& message) {
        result_.error(0, "byte " + std::to_string(at) + ": " + message);
        return std::nullopt;
    }
    std::nullopt_t runsPast(std::size_t at, std::string_view what, std::size_t end) {
        return stop(at, "the " + std::string(what) +
                            " message runs past the end of the data at byte " +
                            std::to_string(end));
    }

    std::string_view bytes_;
    ReadResult& result_;
    const FitMessageSink& sink_;
    // Indexed by the local message type, 0 to 15; an empty entry is a type not yet defined. A
    // compressed-timestamp header has two bits for the type and reaches only 0 to 3.
    std::array<std::optional<FitDefinition>, 16> definitions_;
    std::optional<std::uint64_t> lastTimestamp_;
};

void FitWalk::run() {
    std::size_t start = 0;
    do {
        // Only bytes after a complete file are let off with a warning. At the start, even for
        // empty input, container runs and reports an error instead.
        if (start > 0 && !LooksLikeFit(bytes_.substr(start))) {
            result_.warning(0, "ignored the " + std::to_string(bytes_.size() - start) +
                                   " bytes after the end of the FIT data at byte " +
                                   std::to_string(start));
            return;
        }
        std::optional<std::size_t> dataEnd = container(start);
        // A chained file defines its local message types anew.
        definitions_ = {};
        // The first byte of a file is its header size, hence the offset of its first message. It
        // may be read only once container has succeeded, so the order of the two tests matters.
        if (!dataEnd || !messages(start + Byte(bytes_, start), *dataEnd)) {
            return;
        }
        // Steps over the 2-byte CRC, which container has found to be there, so `start` never
        // passes the end of the bytes.
        start = *dataEnd + 2;
    } while (start < bytes_.size());
}

std::optional<std::size_t> FitWalk::container(std::size_t start) {
    std::string_view file = bytes_.substr(start);
    auto cutShort = [&](const std::string& how) {
        result_.error(0, "the file is cut short: it ends after " + std::to_string(bytes_.size()) +
                             " bytes, " + how);
        return std::nullopt;
    };
    std::size_t headerSize = file.empty() ? 0 : Byte(file, 0);
    if ((headerSize == 12 || headerSize == 14) && file.size() < 12) {
        // Too short to show ".FIT", but it starts as a header does.
        return cutShort("inside its " + std::to_string(headerSize) + "-byte header");
    }
    if (!LooksLikeFit(file)) {
        result_.error(0,
                      "not a FIT file: it does not start with a FIT header (a header size of 12 "
                      "or 14 and \".FIT\" at bytes 8 to 11)");
        return std::nullopt;
    }
    std::uint64_t dataSize = Unsigned(file, 4, 4, false);
    // LooksLikeFit vouches for 12 bytes only, so a 14-byte header can still be cut off after 12 or
    // 13.
    if (file.size() < headerSize) {
        return cutShort("inside its " + std::to_string(headerSize) + "-byte header");
    }
    std::uint64_t given = headerSize == 14 ? Unsigned(file, 12, 2, false) : 0;
    // The header's CRC covers its first 12 bytes. Zero means that none was given, as for a 12-byte
    // header, and is not compared.
    if (std::uint16_t crc = FitCrc(file.substr(0, 12)); given != 0 && crc != given) {
        result_.error(0, "the header's CRC is " + Hex(given) + " but its bytes give " + Hex(crc) +
                             ": the file is damaged");
        return std::nullopt;
    }
    // In 64 bits, so that no data size wraps round.
    std::uint64_t end = std::uint64_t{start} + headerSize + dataSize;
    if (bytes_.size() < end) {
        return cutShort("but its header gives " + std::to_string(dataSize) +
                        " bytes of data, to byte " + std::to_string(end) +
                        ", and a CRC after them");
    }
    if (bytes_.size() < end + 2) {
        return cutShort("before the 2-byte CRC due at byte " + std::to_string(end));
    }
    auto dataEnd = static_cast<std::size_t>(end);
    std::uint64_t stored = Unsigned(bytes_, dataEnd, 2, false);
    // Runs from this file's own header to the end of its data, so each chained file is checked by
    // itself.
    if (std::uint16_t crc = FitCrc(bytes_.substr(start, dataEnd - start)); crc != stored) {
        result_.error(0, "the file's CRC at byte " + std::to_string(dataEnd) + " is " +
                             Hex(stored) + " but its bytes give " + Hex(crc) +
                             ": the file is damaged");
        return std::nullopt;
    }
    return dataEnd;
}

bool FitWalk::messages(std::size_t at, std::size_t end) {
    while (at < end) {
        std::uint8_t header = Byte(bytes_, at);
        std::optional<std::size_t> next;
        // This bit has to be tested first, because in a compressed header the 0x40 bit is part of
        // the local type. For example, 0xC5 is a data message of local type 2 with the time offset
        // 5, not a definition.
        if ((header & 0x80) != 0) {
            // A compressed-timestamp header: the local type in bits 5-6, the time in bits 0-4.
            next = data(at, end, header & 0x1F);
        } else if ((header & 0x40) != 0) {
            next = definition(at, end);
        } else {
            next = data(at, end, std::nullopt);
        }
        if (!next) {
            return false;
        }
        at = *next;
    }
    return true;
}

std::optional<std::size_t> FitWalk::definition(std::size_t at, std::size_t end) {
    // The header, a reserved byte, the byte order, the global number and the field count.
    std::size_t next = at + 6;
    if (next > end) {
        return runsPast(at, "definition", end);
    }
    // The byte order comes before the global number in the message and must be known to read it.
    std::uint8_t architecture = Byte(bytes_, at + 2);
    if (architecture > 1) {
        return stop(at, "a definition message with the byte order " + std::to_string(architecture) +
                            " (0 is little-endian, 1 big-endian)");
    }
    FitDefinition defined;
    defined.bigEndian = architecture == 1;
    defined.global = static_cast<std::uint16_t>(Unsigned(bytes_, at + 3, 2, defined.bigEndian));
    std::size_t fields = Byte(bytes_, at + 5);
    if (next + 3 * fields > end) {
        return runsPast(at, "definition", end);
    }
    for (std::size_t i = 0; i < fields; ++i, next += 3) {
        FitField field{Byte(bytes_, next), Byte(bytes_, next + 1), Byte(bytes_, next + 2)};
        defined.fields.push_back(field);
        defined.size += field.size;
    }
    std::uint8_t header = Byte(bytes_, at);
    if ((header & 0x20) != 0) {
        // Developer fields: their bytes follow the others in each data message, unread.
        if (next + 1 > end) {
            return runsPast(at, "definition", end);
        }
        std::size_t developerFields = Byte(bytes_, next++);
        if (next + 3 * developerFields > end) {
            return runsPast(at, "definition", end);
        }
        for (std::size_t i = 0; i < developerFields; ++i, next += 3) {
            // The second of the three bytes is the size. It counts towards the message's length
            // only: the field is not added to `fields`, so no lookup finds it, and as these bytes
            // come last the other fields' offsets stay right.
            defined.size += Byte(bytes_, next + 1);
        }
    }
    // Replaces any earlier definition of the same local type for the data messages that follow.
    definitions_[header & 0x0F] = std::move(defined);
    return next;
}

std::optional<std::size_t> FitWalk::data(std::size_t at, std::size_t end,
                                         std::optional<std::uint8_t> timeOffset) {
    std::uint8_t header = Byte(bytes_, at);
    std::size_t local = timeOffset ? (header >> 5) & 0x03 : header & 0x0F;
    const std::optional<FitDefinition>& definition = definitions_[local];
    if (!definition) {
        return stop(at, "a data message of local type " + std::to_string(local) +
                            ", which no definition message before it defines");
    }
    // The size leaves out the header byte, hence the 1: fields of 4, 4 and 2 bytes make a message
    // of 11 bytes. The check below also keeps the field lookups inside the data, since the fields'
    // sizes add up to no more than this.
    std::size_t next = at + 1 + definition->size;
    if (next > end) {
        return runsPast(at, "data", end);
    }
    std::optional<std::uint64_t> time =
        FitDataMessage(bytes_, at, *definition, std::nullopt).unsignedField(kTimestampField, 4);
    // Without an earlier timestamp the offset has no base, and the message goes to the sink
    // without a time.
    if (!time && timeOffset && lastTimestamp_) {
        // The offset is the time's low five bits: the first such time after the last one.
        std::uint64_t last = *lastTimestamp_;
        // With a last time of 1000, whose low five bits are 8 above 992, the offset 10 gives 1002,
        // while 5 has already gone by and gives 992 + 5 + 32 = 1029. An offset of 8 gives 1000
        // again.
        time = (last & ~std::uint64_t{0x1F}) + *timeOffset + (*timeOffset < (last & 0x1F) ? 32 : 0);
    }
    if (time) {
        // A time worked out from an offset becomes the next base too, so a run of compressed
        // headers can go on past 32 seconds.
        lastTimestamp_ = time;
    }
    // A sink that returns false ends the whole walk, chained files included, without an error
    // being added here.
    if (!sink_(FitDataMessage(bytes_, at, *definition, time))) {
        return std::nullopt;
    }
    return next;
}

}  // namespace

std::optional<std::uint64_t> FitDataMessage::field(std::uint8_t number, std::size_t size,
                                                   bool isSigned) const {
    // Starts after the header byte and adds up the sizes of the fields passed over. The first
    // field with the number decides the outcome, even if a later one has it too.
    std::size_t at = offset_ + 1;
    for (const FitField& field : definition_.fields) {
        if (field.number != number) {
            at += field.size;
            continue;
        }
        if (field.size != size) {
            return std::nullopt;  // an array, or a writer's own use of the number
        }
        std::uint64_t value = Unsigned(bytes_, at, size, definition_.bigEndian);
        // Shifting a 64-bit number by 64 is undefined, so eight bytes get their own case. For two
        // bytes the invalid value is 0xFFFF unsigned and 0x7FFF signed.
        std::uint64_t allOnes =
            size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
        bool zeroInvalid = field.baseType == 0x0A || field.baseType == 0x8B ||
                           field.baseType == 0x8C || field.baseType == 0x90;
        if (value == (isSigned ? allOnes >> 1 : allOnes) || (zeroInvalid && value == 0)) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> FitDataMessage::unsignedField(std::uint8_t number,
                                                           std::size_t size) const {
    return field(number, size, false);
}

std::optional<std::int64_t> FitDataMessage::signedField(std::uint8_t number,
                                                        std::size_t size) const {
    std::optional<std::uint64_t> value = field(number, size, true);
    if (!value) {
        return std::nullopt;
    }
    // Sign-extended from its size.
    std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    // For two bytes, 0xFFFE ^ 0x8000 is 0x7FFE, and taking 0x8000 away wraps round to -2; 0x0005
    // comes back as 5. The size must be from 1 to 8.
    return static_cast<std::int64_t>((*value ^ sign) - sign);
}

void WalkFitMessages(std::string_view bytes, ReadResult& result, const FitMessageSink& sink) {
    FitWalk(bytes, result, sink).run();
}

bool LooksLikeFit(std::string_view bytes) {
    // The length is tested first, so the reads after it stay within the bytes.
    return bytes.size() >= 12 && (bytes[0] == 12 || bytes[0] == 14) && bytes.substr(8, 4) == ".FIT";
}

std::uint16_t FitCrc(std::string_view bytes, std::uint16_t crc) {
    for (char c : bytes) {
        // The low byte of the state, combined with the input byte, picks the table entry. Nothing
        // is done to the state at the end, which is why a result can be passed back as `crc` to
        // continue.
        crc = static_cast<std::uint16_t>((crc >> 8) ^
                                         kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF]);
    }
    return crc;
}

}  // namespace posesend
