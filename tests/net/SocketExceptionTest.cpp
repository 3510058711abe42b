#include "SocketException.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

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
}

TEST(SocketException, SystemTextOfTheCurrentErrorFollowsAColonAndASpace) {
    errno = EACCES;
    const SocketException error("Set of local port failed (bind())", true);
    EXPECT_EQ(std::string(error.what()),
              "Set of local port failed (bind()): " + SystemText(EACCES));
}

TEST(SocketException, CapturedErrorNumberWinsOverTheCurrentOne) {
    errno = EACCES;
    const SocketException error("Connect failed (connect())", ECONNREFUSED);
    EXPECT_EQ(std::string(error.what()), "Connect failed (connect()): " + SystemText(ECONNREFUSED));
}

TEST(SocketException, WhatIsReachedThroughTheStandardExceptionType) {
    const SocketException error("Accept failed (accept())", EINVAL);
    const std::exception& standard = error;
    EXPECT_EQ(std::string(standard.what()), "Accept failed (accept()): " + SystemText(EINVAL));
}

}  // namespace
