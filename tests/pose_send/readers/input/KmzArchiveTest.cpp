// KMZ archives unpacked: the first ".kml" member in the archive's order, in any case, and each
// way an archive can fail to hold one, named.
#include "KmzArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "InputLimits.h"

namespace posesend {
namespace {

// Appends the low `bytes` bytes of the value, lowest first, as zip stores its numbers: 0x04034b50
// in 4 bytes comes out as 50 4b 03 04, which begins with "PK". At most 4 bytes may be asked for,
// since a shift by 32 is undefined for this type.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// A zip archive of these members, stored without compression; `badCrc` spoils each member's
// check sum.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members,
                      bool badCrc = false) {
    // Both grow in the same loop, but the directory has to follow the last member, so it is
    // gathered apart and appended at the end.
    std::string archive;
    std::string directory;
    for (const auto& [name, data] : members) {
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Flipping one bit before either header is written makes both carry the same wrong sum, so
        // they agree with each other and only the data disagrees.
        crc ^= badCrc ? 1 : 0;
        // Taken before anything of this member is appended, so it is where the member's local
        // header starts. The first is at 0; after a "doc.kml" holding "<kml/>" the next is at 30 +
        // 7 + 6 = 43.
        auto offset = static_cast<std::uint32_t>(archive.size());
        auto size = static_cast<std::uint32_t>(data.size());
        auto nameSize = static_cast<std::uint32_t>(name.size());
        Put(archive, 0x04034b50, 4);
        Put(archive, 20, 2);    // version needed
        Put(archive, 0, 2);     // flags
        Put(archive, 0, 2);     // stored
        Put(archive, 0, 2);     // time
        Put(archive, 0x21, 2);  // date: 1980-01-01
        Put(archive, crc, 4);
        // The compressed size and then the unpacked size, equal because the data is stored.
        Put(archive, size, 4);
        Put(archive, size, 4);
        Put(archive, nameSize, 2);
        Put(archive, 0, 2);  // extra field
        archive += name + data;
        Put(directory, 0x02014b50, 4);
        Put(directory, 20, 2);  // made by
        Put(directory, 20, 2);  // needed
        // Flags, method and time, all zero as in the local header.
        Put(directory, 0, 2);
        Put(directory, 0, 2);
        Put(directory, 0, 2);
        Put(directory, 0x21, 2);
        Put(directory, crc, 4);
        Put(directory, size, 4);
        Put(directory, size, 4);
        Put(directory, nameSize, 2);
        Put(directory, 0, 2);  // extra field
        Put(directory, 0, 2);  // comment
        Put(directory, 0, 2);  // disk
        Put(directory, 0, 2);  // internal attributes
        Put(directory, 0, 4);  // external attributes
        Put(directory, offset, 4);
        directory += name;
    }
    // Must be read before the directory is appended, or it would give the directory's end instead
    // of its start.
    auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put(archive, 0x06054b50, 4);
    // This disk's number and that of the disk where the directory starts, both 0 for an archive in
    // one piece.
    Put(archive, 0, 2);
    Put(archive, 0, 2);
    // The entries on this disk and the entries in all, the same number here.
    Put(archive, static_cast<std::uint32_t>(members.size()), 2);
    Put(archive, static_cast<std::uint32_t>(members.size()), 2);
    Put(archive, static_cast<std::uint32_t>(directory.size()), 4);
    Put(archive, directoryOffset, 4);
    Put(archive, 0, 2);  // comment
    return archive;
}

TEST(KmzArchive, UnpacksTheFirstKmlMemberInTheArchivesOrder) {
    // The picture is passed over, the upper-case ending counts, and "Tour.KML" wins over the later
    // "doc.kml" although that is the customary name.
    KmzDocument document = UnpackKmz(StoredZip(
        {{"files/icon.png", "\x89PNG"}, {"Tour.KML", "<kml>tour</kml>"}, {"doc.kml", "<kml/>"}}));
    EXPECT_EQ(document.error, "");
    EXPECT_EQ(document.name, "Tour.KML");
    EXPECT_EQ(document.text, "<kml>tour</kml>");
}

TEST(KmzArchive, NamesWhyThereIsNoDocument) {
    struct Case {
        const char* what;
        std::string archive;
        std::string name;
        std::string error;
    };
    // A member named just "kml" has no dot and does not count as a document. With a bad check sum
    // the member was found, so its name is given along with the error; the other cases leave the
    // name empty.
    const Case cases[] = {
        {"no .kml", StoredZip({{"readme.txt", "hello"}, {"kml", "<kml/>"}}), "",
         "a zip archive, but not a KMZ: it holds no .kml document"},
        {"a bad check sum", StoredZip({{"doc.kml", "<kml/>"}}, true), "doc.kml",
         "is damaged in the zip archive (its check sum does not match)"},
        {"not a zip", "PK\x03\x04 and nothing of a zip", "",
         "not a readable zip archive (a KMZ file is one)"},
        {"nothing", "", "", "not a readable zip archive (a KMZ file is one)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KmzDocument document = UnpackKmz(c.archive);
        EXPECT_EQ(document.name, c.name);
        EXPECT_EQ(document.error, c.error);
        // Holds for the bad check sum too: text that fails its check is not handed out.
        EXPECT_EQ(document.text, "");
    }
}

// The document is bounded as it is unpacked, whatever the archive says of its size.
TEST(KmzArchive, StopsAtTheTextLimit) {
    ScopedInputLimits lowered({100, 10});
    KmzDocument document = UnpackKmz(StoredZip({{"doc.kml", std::string(101, 'x')}}));
    EXPECT_EQ(document.name, "doc.kml");
    EXPECT_EQ(document.error, "unpacks to more than 100 bytes of text (the most pose-send reads)");
    // Exactly 100 bytes still pass, so the limit is the largest size allowed and 101 is the first
    // refused.
    EXPECT_EQ(UnpackKmz(StoredZip({{"doc.kml", std::string(100, 'x')}})).text.size(), 100u);
}

}  // namespace
}  // namespace posesend
