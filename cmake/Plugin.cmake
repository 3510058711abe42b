# add_xplane_plugin(<Name> SOURCES ... LIBRARIES ...)
#
# Builds <Name>.xpl as the simulator loads it: a module without the lib prefix that exports the
# five entry points and nothing else, leaves the XPLM calls for the host process to provide,
# and carries its own C++ runtime so that it loads into any host. On Windows the calls are
# imported from XPLM_64.dll and the entry points are the module's only dllexport symbols.
set(POSE_PLUGIN_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map")

function(add_xplane_plugin name)
    cmake_parse_arguments(PLUGIN "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} MODULE ${PLUGIN_SOURCES})
    target_link_libraries(${name} PRIVATE ${PLUGIN_LIBRARIES} project_warnings)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".xpl")
    if(WIN32)
        set(platform_folder win_x64)
        target_link_libraries(${name} PRIVATE xplm_import)
        # -static also takes winpthread in, so the only DLLs left to import are XPLM_64.dll,
        # the socket library and the system's own. Nothing is exported automatically.
        target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -static
            "-Wl,--exclude-all-symbols")
    else()
        set(platform_folder lin_x64)
        # The unwinder is the process's own libgcc_s, which every glibc system has: an exception
        # thrown by the host through the plug-in's frames is unwound by the host's unwinder, and
        # a static copy of it in the plug-in cannot install the plug-in's handlers (it aborts).
        target_link_options(${name} PRIVATE
            "-Wl,--version-script=${POSE_PLUGIN_EXPORTS}"
            -static-libstdc++ -shared-libgcc
            "-Wl,--exclude-libs,ALL"
            "-Wl,--as-needed")
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${POSE_PLUGIN_EXPORTS}")
    endif()
    # Tests and tools find the built file here without knowing the generator's layout.
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/plugins/${name}/${platform_folder}"
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/plugins/${name}/${platform_folder}")
    install(TARGETS ${name}
        LIBRARY DESTINATION "${name}/${platform_folder}" COMPONENT plugins
        RUNTIME DESTINATION "${name}/${platform_folder}" COMPONENT plugins)
endfunction()
