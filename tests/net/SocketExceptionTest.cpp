#include "SocketException.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

std::string SystemText(int errorNumber) {
    return std::strerror(errorNumber);
}

TEST(SocketException, WithoutSystemTextTheMessageIsTheUserText) {
    errno = EACCES;
    EXPECT_STREQ(SocketException("Failed to resolve name (gethostbyname())").what(),
                 "Failed to resolve name (gethostbyname())");
    EXPECT_STREQ(SocketException("Unable to load WinSock DLL", false).what(),
                 "Unable to load WinSock DLL");
    EXPECT_EQ(SocketException("Unable to load WinSock DLL").errorNumber(), 0);
}

TEST(SocketException, SystemTextOfTheCurrentErrorFollowsAColonAndASpace) {
    errno = EACCES;
    const SocketException error("Set of local port failed (bind())", true);
    EXPECT_EQ(std::string(error.what()),
              "Set of local port failed (bind()): " + SystemText(EACCES));
    EXPECT_EQ(error.errorNumber(), EACCES) << "kept for the program to say what it means";
}

TEST(SocketException, CapturedErrorNumberWinsOverTheCurrentOne) {
    errno = EACCES;
    const SocketException error("Connect failed (connect())", ErrorNumber(ECONNREFUSED));
    EXPECT_EQ(std::string(error.what()), "Connect failed (connect()): " + SystemText(ECONNREFUSED));
    EXPECT_EQ(error.errorNumber(), ECONNREFUSED);
}

// A plain number is neither form: SocketException("text", 0) would read as "no system text"
// to one reader and as error number 0 ("text: Success") to another.
static_assert(!std::is_constructible_v<SocketException, const char*, int>);
// A std::string argument must not open a way round the rule above.
static_assert(!std::is_constructible_v<SocketException, std::string, int>);
// An implicit conversion would let a plain int through as an error number again.
static_assert(!std::is_convertible_v<int, ErrorNumber>);
static_assert(std::is_constructible_v<SocketException, const char*, bool>);
static_assert(std::is_constructible_v<SocketException, const char*, ErrorNumber>);

TEST(SocketException, WhatIsReachedThroughTheStandardExceptionType) {
    const SocketException error("Accept failed (accept())", ErrorNumber(EINVAL));
    const std::exception& standard = error;
    EXPECT_EQ(std::string(standard.what()), "Accept failed (accept()): " + SystemText(EINVAL));
}

}  // namespace
