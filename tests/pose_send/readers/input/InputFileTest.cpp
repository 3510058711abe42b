// Flight files opened as each platform needs: by a UTF-8 name, in binary mode, so that the
// bytes come as they are.
#include "InputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace posesend {
namespace {

TEST(InputFile, OpensAUtf8NameInBinaryMode) {
    // CR LF and a Ctrl-Z, which a text mode would turn into LF and an end of file.
    const std::string bytes =
        "a\r\nb\x1a"
        "c\r\n";
    const std::string name = ::testing::TempDir() + "fl\xc3\xbcg.csv";
    const std::filesystem::path path(std::u8string(name.begin(), name.end()));
    std::ofstream(path, std::ios::binary) << bytes;
    std::FILE* file = OpenInputFile(name);
    ASSERT_NE(file, nullptr);
    std::string read(64, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    EXPECT_EQ(read, bytes);
    std::filesystem::remove(path);
}

TEST(InputFile, AMissingFileIsNoneWithItsReason) {
    errno = 0;
    EXPECT_EQ(OpenInputFile(::testing::TempDir() + "no-such-flight.csv"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace posesend
