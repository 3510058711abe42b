# Installs the plug-ins component into a fresh prefix and checks the folder layout the
# simulator expects under Resources/plugins. PLATFORM_FOLDER is lin_x64 or win_x64.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    --component plugins RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${output}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "Corvial/${PLATFORM_FOLDER}/Corvial.xpl;Halvex/${PLATFORM_FOLDER}/Halvex.xpl")
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed files: '${installed}', expected '${expected}'")
endif()
