# Installs the plug-ins component into a fresh prefix and checks the folder layout the
# simulator expects under Resources/plugins.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    --component plugins RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${output}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "Corvial/lin_x64/Corvial.xpl;Halvex/lin_x64/Halvex.xpl")
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed files: '${installed}', expected '${expected}'")
endif()
