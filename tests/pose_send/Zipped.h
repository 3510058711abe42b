// Zip archives made in the test, as KMZ writers make them: each member stored or deflated, or
// with any other method's number and bytes, and a check sum that may be made wrong.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace posesend::testing_flights {

struct ZipMember {
    ZipMember(std::string name, std::string text, int method = 8, std::string packed = {},
              std::optional<std::uint32_t> crc = std::nullopt)
        : name(std::move(name)),
          text(std::move(text)),
          method(method),
          packed(std::move(packed)),
          crc(crc) {}

    std::string name;
    std::string text;  // as the member unpacks
    int method;        // 0 stored, 8 deflated; any other is written as `packed`
    std::string packed;
    std::optional<std::uint32_t> crc;  // the text's own when not given
};

inline std::string Deflated(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string Zipped(const std::vector<ZipMember>& members) {
    auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    std::string archive;
    std::string directory;
    for (const ZipMember& member : members) {
        std::string data = member.method == 0   ? member.text
                           : member.method == 8 ? Deflated(member.text)
                                                : member.packed;
        std::uint32_t crc = member.crc.value_or(
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.text.data()),
                                             static_cast<uInt>(member.text.size()))));
        std::string common;  // from "version needed" to the name's length
        put(common, 20, 2);
        put(common, 0, 2);
        put(common, static_cast<std::uint64_t>(member.method), 2);
        put(common, 0, 4);  // time and date
        put(common, crc, 4);
        put(common, data.size(), 4);
        put(common, member.text.size(), 4);
        put(common, member.name.size(), 2);
        put(common, 0, 2);  // no extra field
        std::size_t offset = archive.size();
        put(archive, 0x04034b50, 4);
        archive += common + member.name + data;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);  // made by
        directory += common;
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        put(directory, offset, 4);
        directory += member.name;
    }
    std::size_t directoryOffset = archive.size();
    archive += directory;
    put(archive, 0x06054b50, 4);
    put(archive, 0, 4);  // disks
    put(archive, members.size(), 2);
    put(archive, members.size(), 2);
    put(archive, directory.size(), 4);
    put(archive, directoryOffset, 4);
    put(archive, 0, 2);
    return archive;
}

}  // namespace posesend::testing_flights
