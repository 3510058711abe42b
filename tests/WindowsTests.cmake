# The Windows build's tests run under Wine, through the toolchain's emulator.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(WARNING "no emulator for Windows programs (wine64 not found): the tests build, but "
        "ctest can run them only on Windows")
endif()

# Debian's GoogleTest libraries are built for Linux; the sources it ships build for MinGW.
set(POSE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for Windows (package googletest)")
if(NOT EXISTS "${POSE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${POSE_GOOGLETEST_SOURCE_DIR}: "
        "install the googletest package or set POSE_GOOGLETEST_SOURCE_DIR")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project" FORCE)
# It names its targets GTest::gtest, GTest::gtest_main, ... as find_package(GTest) does.
add_subdirectory("${POSE_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Test lists are read when ctest runs, so that building never starts Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
