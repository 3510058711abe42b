cmake_minimum_required(VERSION 3.18)
# The release's files as a user receives them, checked before they are zipped:
#  - nothing loose: Halvex/ and Corvial/ with each plug-in in lin_x64/ and win_x64/, the
#    README, the licence and the notices in each, pose-send and the Python example in
#    Corvial/tools/;
#  - every binary stripped (no symbol table, no debug sections) and naming its debug file,
#    which holds the debug information, by a debug link;
#  - the Linux files ask for nothing beyond glibc's own libraries and no symbol version newer
#    than GLIBC_${GLIBC_FLOOR}; pose-send is static;
#  - the Windows files keep the import and export tables the plug-in tests allow.
#
#   cmake -DSTAGE=<plugins folder> -DDEBUG_STAGE=<debug folder> -P CheckShippedFiles.cmake
set(GLIBC_FLOOR 2.31)
set(glibc_libraries libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 ld-linux-x86-64.so.2)
set(pe_objdump x86_64-w64-mingw32-objdump)
include("${CMAKE_CURRENT_LIST_DIR}/../tests/plugins/PluginCalls.cmake")

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

function(run_tool output)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE text
        ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed: ${errors}")
    endif()
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(linux_binaries Halvex/lin_x64/Halvex.xpl Corvial/lin_x64/Corvial.xpl Corvial/tools/pose-send)
set(windows_plugins Halvex/win_x64/Halvex.xpl Corvial/win_x64/Corvial.xpl)
set(expected ${linux_binaries} ${windows_plugins} Corvial/tools/send_poses.py)
foreach(folder Halvex Corvial)
    list(APPEND expected ${folder}/README.md ${folder}/LICENSE ${folder}/THIRD-PARTY-NOTICES.txt)
endforeach()
list(SORT expected)
file(GLOB_RECURSE shipped LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT shipped)
if(NOT shipped STREQUAL expected)
    fail("the release holds '${shipped}', expected '${expected}'")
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
    if(sections MATCHES "\\] \\.symtab " OR sections MATCHES "\\] \\.debug_")
        fail("${path}: not stripped (it has a symbol table or debug sections)")
    endif()
    check_debug_file("${path}" "${sections}")
    run_tool(debug_sections readelf -S -W "${DEBUG_STAGE}/${path}.debug")
    if(NOT debug_sections MATCHES "\\] \\.debug_info ")
        fail("${path}.debug: holds no debug information")
    endif()

    run_tool(dynamic readelf -d -W "${file}")
    if(path MATCHES "pose-send$")
        if(NOT dynamic MATCHES "no dynamic section")
            fail("${path}: not linked statically")
        endif()
        continue()
    endif()
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    foreach(entry IN LISTS needed)
        string(REGEX REPLACE "Shared library: \\[(.+)\\]" "\\1" library "${entry}")
        if(NOT library IN_LIST glibc_libraries)
            fail("${path}: needs ${library}, which is not part of glibc")
        endif()
    endforeach()
    # The versions the loader checks are those in the version-needs section.
    run_tool(versions readelf -V -W "${file}")
    string(REGEX MATCHALL "Name: [A-Za-z_]+[0-9.]*" names "${versions}")
    foreach(entry IN LISTS names)
        string(REGEX REPLACE "Name: " "" name "${entry}")
        if(name MATCHES "^GLIBC_([0-9.]+)$")
            if(CMAKE_MATCH_1 VERSION_GREATER GLIBC_FLOOR)
                fail("${path}: asks for ${name}, newer than GLIBC_${GLIBC_FLOOR}")
            endif()
        elseif(NOT name MATCHES "^(libc|libm|libpthread|libdl|ld-linux-x86-64)\\.so")
            fail("${path}: asks for the symbol version ${name}")
        endif()
    endforeach()
endforeach()

foreach(path IN LISTS windows_plugins)
    set(file "${STAGE}/${path}")
    run_tool(sections ${pe_objdump} -h "${file}")
    run_tool(header ${pe_objdump} -f "${file}")
    # objdump -f counts the COFF symbol table that strip removes.
    if(sections MATCHES " \\.debug_" OR NOT header MATCHES "symbols 0\n" AND
       header MATCHES "HAS_SYMS")
        fail("${path}: not stripped (it has a symbol table or debug sections)")
    endif()
    check_debug_file("${path}" "${sections}")
    run_tool(debug_sections ${pe_objdump} -h "${DEBUG_STAGE}/${path}.debug")
    if(NOT debug_sections MATCHES " \\.debug_info ")
        fail("${path}.debug: holds no debug information")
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

if(failures)
    message(FATAL_ERROR "the release's files fail their checks:${failures}")
endif()
message(STATUS "release files checked: stripped, debug-linked, Linux ones need at most "
    "GLIBC_${GLIBC_FLOOR}, Windows tables as allowed")
