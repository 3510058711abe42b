cmake_minimum_required(VERSION 3.18)
# The release's files as a user receives them, checked before they are zipped:
#  - nothing loose: Halvex/ and Corvial/ with each plug-in in lin_x64/ and win_x64/, the
#    README, the licence and the notices in each, pose-send's manual in Corvial/, pose-send,
#    pose-send.exe and the Python example in Corvial/tools/;
#  - every binary stripped (no symbol table, no debug sections) and naming its debug file,
#    which holds the debug information, by a debug link;
#  - the Linux files ask for nothing beyond glibc's own libraries and, for the plug-ins, the
#    process's unwinder (libgcc_s), and for no symbol version newer than GLIBC_2.31 and GCC_10.0
#    (Debian 11 and Ubuntu 20.04 have both); pose-send carries its C++ runtime and unwinder but
#    takes the C library shared, as a static one cannot use the system's NSS modules;
#  - the Windows files keep the import and export tables the plug-in tests allow; pose-send.exe
#    imports only Windows' own DLLs (its C++ runtime and winpthreads are built in);
#  - Corvial's notices hold those of the libraries every pose-send is built with;
#  - every link in a page (README.md, pose-send.md) leads to a file the release holds
#    (CheckReadmeLinks.cmake).
#
#   cmake -DSTAGE=<plugins folder> -DDEBUG_STAGE=<debug folder> -P CheckShippedFiles.cmake
get_filename_component(STAGE "${STAGE}" ABSOLUTE)
get_filename_component(DEBUG_STAGE "${DEBUG_STAGE}" ABSOLUTE)
set(GLIBC_FLOOR 2.31)
set(GCC_FLOOR 10.0)
# glibc's own libraries, as 2.31 splits them.
set(glibc_libraries libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1
    ld-linux-x86-64.so.2)
set(pe_objdump x86_64-w64-mingw32-objdump)
set(windows_system_libraries kernel32.dll msvcrt.dll ws2_32.dll advapi32.dll winmm.dll
    shell32.dll)
include("${CMAKE_CURRENT_LIST_DIR}/../tests/plugins/PluginCalls.cmake")

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# A file the tool cannot read is a failure of that file, and tool_failed is set for the caller
# to skip the file's other checks.
function(run_tool output)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE text
        ERROR_VARIABLE errors)
    set(tool_failed FALSE PARENT_SCOPE)
    if(NOT result EQUAL 0)
        list(GET ARGN -1 file)
        file(RELATIVE_PATH file "${STAGE}" "${file}")
        string(STRIP "${errors}" errors)
        fail("${file}: unreadable as a binary of its kind (${errors})")
        set(failures "${failures}" PARENT_SCOPE)
        set(tool_failed TRUE PARENT_SCOPE)
    endif()
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(linux_binaries Halvex/lin_x64/Halvex.xpl Corvial/lin_x64/Corvial.xpl Corvial/tools/pose-send)
set(windows_plugins Halvex/win_x64/Halvex.xpl Corvial/win_x64/Corvial.xpl)
set(windows_programs Corvial/tools/pose-send.exe)
set(expected ${linux_binaries} ${windows_plugins} ${windows_programs} Corvial/tools/send_poses.py
    Corvial/tools/pose.xml Corvial/pose-send.md)
foreach(folder Halvex Corvial)
    list(APPEND expected ${folder}/README.md ${folder}/LICENSE ${folder}/THIRD-PARTY-NOTICES.txt)
endforeach()
list(SORT expected)
file(GLOB_RECURSE shipped LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT shipped)
if(NOT shipped STREQUAL expected)
    fail("the release holds '${shipped}', expected '${expected}'")
endif()

# The first line of each notice that pose-send always needs (release/notices/).
set(pose_send_notices "zlib" "JSON for Modern C\\+\\+ \\(nlohmann/json\\)")
if(EXISTS "${STAGE}/Corvial/THIRD-PARTY-NOTICES.txt")
    file(READ "${STAGE}/Corvial/THIRD-PARTY-NOTICES.txt" corvial_notices)
    foreach(heading IN LISTS pose_send_notices)
        if(NOT corvial_notices MATCHES "(^|\n)${heading}\n-")
            string(REPLACE "\\" "" shown "${heading}")
            fail("Corvial/THIRD-PARTY-NOTICES.txt: no notice for ${shown}, which pose-send holds")
        endif()
    endforeach()
endif()

function(check_debug_file path sections)
    if(NOT EXISTS "${DEBUG_STAGE}/${path}.debug")
        fail("${path}: no debug file ${path}.debug")
        set(failures "${failures}" PARENT_SCOPE)
        return()
    endif()
    if(NOT sections MATCHES "\\.gnu_debuglink")
        fail("${path}: no debug link to ${path}.debug")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(path IN LISTS linux_binaries)
    set(file "${STAGE}/${path}")
    run_tool(sections readelf -S -W "${file}")
    if(tool_failed)
        continue()
    endif()
    if(sections MATCHES "\\] \\.symtab " OR sections MATCHES "\\] \\.debug_")
        fail("${path}: not stripped (it has a symbol table or debug sections)")
    endif()
    check_debug_file("${path}" "${sections}")
    if(EXISTS "${DEBUG_STAGE}/${path}.debug")
        run_tool(debug_sections readelf -S -W "${DEBUG_STAGE}/${path}.debug")
        if(NOT debug_sections MATCHES "\\] \\.debug_info ")
            fail("${path}.debug: holds no debug information")
        endif()
    endif()

    run_tool(dynamic readelf -d -W "${file}")
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    set(needed_libraries "")
    foreach(entry IN LISTS needed)
        string(REGEX REPLACE "Shared library: \\[(.+)\\]" "\\1" library "${entry}")
        list(APPEND needed_libraries "${library}")
    endforeach()
    if(path MATCHES "pose-send$")
        if(NOT "libc.so.6" IN_LIST needed_libraries)
            # A static C library loads the system's NSS modules, which belong to another one.
            fail("${path}: linked statically: it must take the C library shared")
            continue()
        endif()
        foreach(library IN LISTS needed_libraries)
            if(NOT library IN_LIST glibc_libraries)
                fail("${path}: needs ${library}, which is not glibc's")
            endif()
        endforeach()
    else()
        foreach(library IN LISTS needed_libraries)
            if(NOT library IN_LIST glibc_libraries AND NOT library STREQUAL "libgcc_s.so.1")
                fail("${path}: needs ${library}, which is neither glibc's nor the unwinder")
            endif()
        endforeach()
    endif()
    # The versions the loader checks are those in the version-needs section.
    run_tool(versions readelf -V -W "${file}")
    string(REGEX MATCHALL "Name: [A-Za-z_]+[0-9.]*" names "${versions}")
    foreach(entry IN LISTS names)
        string(REGEX REPLACE "Name: " "" name "${entry}")
        if(name MATCHES "^(GLIBC|GCC)_([0-9.]+)$")
            set(floor "${${CMAKE_MATCH_1}_FLOOR}")
            if(CMAKE_MATCH_2 VERSION_GREATER floor)
                fail("${path}: asks for ${name}, newer than ${CMAKE_MATCH_1}_${floor}")
            endif()
        elseif(NOT name MATCHES "^(libc|libm|libpthread|libdl|librt|ld-linux-x86-64|libgcc_s)\\.so")
            fail("${path}: asks for the symbol version ${name}")
        endif()
    endforeach()
endforeach()

foreach(path IN LISTS windows_plugins windows_programs)
    set(file "${STAGE}/${path}")
    run_tool(sections ${pe_objdump} -h "${file}")
    if(tool_failed)
        continue()
    endif()
    run_tool(header ${pe_objdump} -f "${file}")
    # objdump -f flags the COFF symbol table that strip removes.
    if(sections MATCHES " \\.debug_" OR header MATCHES "HAS_SYMS")
        fail("${path}: not stripped (it has a symbol table or debug sections)")
    endif()
    check_debug_file("${path}" "${sections}")
    if(EXISTS "${DEBUG_STAGE}/${path}.debug")
        run_tool(debug_sections ${pe_objdump} -h "${DEBUG_STAGE}/${path}.debug")
        if(NOT debug_sections MATCHES " \\.debug_info ")
            fail("${path}.debug: holds no debug information")
        endif()
    endif()
    if(path IN_LIST windows_programs)
        # A program a user starts on a bare Windows: nothing beyond the system's own DLLs.
        run_tool(imports ${pe_objdump} -p "${file}")
        string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${imports}")
        if(NOT names)
            fail("${path}: imports no DLL at all, which no Windows program does")
        endif()
        foreach(entry IN LISTS names)
            string(REGEX REPLACE "DLL Name: " "" library "${entry}")
            string(STRIP "${library}" library)
            string(TOLOWER "${library}" lower)
            if(NOT lower IN_LIST windows_system_libraries)
                fail("${path}: imports ${library}, which is not one of Windows' own DLLs")
            endif()
        endforeach()
        continue()
    endif()
    get_filename_component(plugin "${path}" NAME_WE)
    string(TOUPPER "${plugin}" upper)
    set(sockets OFF)
    if(plugin STREQUAL "Corvial")
        set(sockets ON)
    endif()
    string(REPLACE ";" "\\;" calls "${POSE_${upper}_CALLS}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${pe_objdump} "-DPLUGIN=${file}"
            "-DXPLM_CALLS=${calls}" -DSOCKETS=${sockets}
            -P "${CMAKE_CURRENT_LIST_DIR}/../tests/plugins/CheckPeTables.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("${path}: ${output}")
    endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSTAGE=${STAGE}"
        -P "${CMAKE_CURRENT_LIST_DIR}/CheckReadmeLinks.cmake"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*\\.md: links to [^\n]*" broken "${output}")
    if(NOT broken)
        set(broken "the README links cannot be checked: ${output}")
    endif()
    foreach(line IN LISTS broken)
        string(STRIP "${line}" line)
        fail("${line}")
    endforeach()
endif()

if(failures)
    message(FATAL_ERROR "the release's files fail their checks:${failures}")
endif()
message(STATUS "release files checked: stripped, debug-linked, Linux ones need at most "
    "GLIBC_${GLIBC_FLOOR} and GCC_${GCC_FLOOR}, Windows tables as allowed, pose-send.exe "
    "importing only Windows' own DLLs, the pages' links lead to files in the release")
