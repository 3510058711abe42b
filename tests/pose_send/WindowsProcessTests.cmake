# pose-send.exe as a Windows user runs it, under Wine: each case of PoseSendExeTest.py is a test
# of its own. The script is named by its path, not by the imported target, which ctest would
# start through the emulator as it does the build's Windows programs. The program and the stand-in are started through the toolchain's emulator; a
# shipped run (release/test-shipped.sh) names the unpacked release's tools folder in
# POSE_TOOLS_DIR and its plug-in folder in POSE_PLUGIN_DIR instead of the build's files.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "python3 or wine64 not found: pose-send.exe's process tests are not registered")
    return()
endif()

set(pose_send_exe_cases
    BadCommandLineOrFileExitsTwoAndSendsNothing
    PacesTwentyAndAThousandASecond
    ReplaysAGpxAtTheRecordingsSpeed
    InterruptEndsCleanlyWithTheSummary
    ResolvesAHostNameFromTheHostsFile
    NonAsciiFileNamesAndStandardInput
    LiveRelaysStandardInputAndDatagrams
    LiveFollowsAnAircraftOfATcpStream
    LiveReadsASimulatorsFgNetFdm
    StatusLineOnAConsole
    StartedFromExplorerShowsUsageAndWaitsForAKey
    AFileDroppedOntoItWaitsForAKeyAtTheEnd
    ThePageAnswersAndPlaysAnUploadedFlight)
set(pose_send_exe_script "${CMAKE_CURRENT_SOURCE_DIR}/process/PoseSendExeTest.py")
foreach(case IN LISTS pose_send_exe_cases)
    add_test(NAME pose_send_exe.${case}
        COMMAND "${Python3_EXECUTABLE}" "${pose_send_exe_script}" ${case}
            --pose-send "$<TARGET_FILE:pose-send>"
            -- ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(pose_send_exe.${case} PROPERTIES LABELS shipped_tools TIMEOUT 120)
endforeach()
# Timing is measured while nothing else runs.
set_tests_properties(pose_send_exe.PacesTwentyAndAThousandASecond
    pose_send_exe.ReplaysAGpxAtTheRecordingsSpeed PROPERTIES RUN_SERIAL ON)

# The whole road on Windows: pose-send.exe into Corvial.xpl in the stand-in, on the pose port.
add_test(NAME pose_send_exe.FliesCorvialInTheStandin
    COMMAND "${Python3_EXECUTABLE}" "${pose_send_exe_script}" FliesCorvialInTheStandin
        --pose-send "$<TARGET_FILE:pose-send>"
        --standin "$<TARGET_FILE:xplane-standin>"
        --plugin "$<TARGET_FILE:Halvex>" --plugin "$<TARGET_FILE:Corvial>"
        -- ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(pose_send_exe.FliesCorvialInTheStandin PROPERTIES
    LABELS shipped_tools TIMEOUT 120 RESOURCE_LOCK pose_port)
