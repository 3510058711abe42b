# The release's file check refuses what must not ship: a release laid out from this build's own
# files (not stripped, linked against this machine's newer C library, pose-send needing the
# shared C++ runtime), with Windows files that are no PE files, a missing debug file, a stray
# file at the top, page links (a README's, the manual's) to files it does not hold and notices
# without pose-send's libraries; then the same with a static program as pose-send.
#
#   cmake -DCHECK=<CheckShippedFiles.cmake> -DWORK=<folder> -DHALVEX=<xpl> -DCORVIAL=<xpl>
#         -DPOSE_SEND=<program> -DSTATIC_PROGRAM=<program> -P CheckRefusals.cmake
file(REMOVE_RECURSE "${WORK}")
set(stage "${WORK}/plugins")
set(debug "${WORK}/debug")
file(MAKE_DIRECTORY "${debug}")
foreach(plugin Halvex Corvial)
    file(MAKE_DIRECTORY "${stage}/${plugin}/lin_x64" "${stage}/${plugin}/win_x64")
    file(WRITE "${stage}/${plugin}/win_x64/${plugin}.xpl" "not a PE file\n")
    foreach(text README.md LICENSE THIRD-PARTY-NOTICES.txt)
        file(WRITE "${stage}/${plugin}/${text}" "${text}\n")
    endforeach()
endforeach()
file(COPY "${HALVEX}" DESTINATION "${stage}/Halvex/lin_x64")
file(COPY "${CORVIAL}" DESTINATION "${stage}/Corvial/lin_x64")
file(COPY "${POSE_SEND}" DESTINATION "${stage}/Corvial/tools")
file(WRITE "${stage}/Corvial/tools/pose-send.exe" "not a PE file\n")
file(WRITE "${stage}/Corvial/tools/send_poses.py" "\n")
file(WRITE "${stage}/Corvial/tools/pose.xml" "\n")
file(WRITE "${stage}/stray.txt" "\n")
file(WRITE "${stage}/Halvex/README.md" "[The design](docs/design.md), [the licence](LICENSE).\n")
file(WRITE "${stage}/Corvial/pose-send.md" "[The figures](../bench/RESULTS.md#replay).\n")

# expect_refusal(<what it must name>...): the check refuses the stage and names each.
function(expect_refusal)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSTAGE=${stage} -DDEBUG_STAGE=${debug}
            -P "${CHECK}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "the check passed a release it must refuse:\n${output}")
    endif()
    set(missing "")
    foreach(expected IN LISTS ARGN)
        if(NOT output MATCHES "${expected}")
            string(APPEND missing "\n  ${expected}")
        endif()
    endforeach()
    if(missing)
        message(FATAL_ERROR "the check's refusal does not name:${missing}\nIt said:\n${output}")
    endif()
endfunction()

set(newer_glibc "GLIBC_2\\.(3[2-9]|[4-9][0-9])")
expect_refusal(
    "the release holds '[^']*stray.txt"
    "Halvex/lin_x64/Halvex.xpl: not stripped"
    "Halvex/lin_x64/Halvex.xpl: no debug file"
    "Corvial/lin_x64/Corvial.xpl: asks for ${newer_glibc}"
    "Corvial/tools/pose-send: needs libstdc\\+\\+\\.so\\.6, which is not glibc's"
    "Corvial/tools/pose-send: asks for ${newer_glibc}"
    "Halvex/win_x64/Halvex.xpl: unreadable"
    "Corvial/tools/pose-send.exe: unreadable"
    "Halvex/README.md: links to docs/design.md, which the release does not hold"
    "Corvial/pose-send.md: links to ../bench/RESULTS.md#replay, which the release does not hold"
    "Corvial/THIRD-PARTY-NOTICES.txt: no notice for zlib, which pose-send holds"
    "no notice for JSON for Modern C\\+\\+ \\(nlohmann/json\\)")

# A static C library cannot use the system's NSS modules: refused even with nothing else wrong
# with the program.
file(COPY_FILE "${STATIC_PROGRAM}" "${stage}/Corvial/tools/pose-send")
expect_refusal("Corvial/tools/pose-send: linked statically: it must take the C library shared")
