# pose_header_library(<target> <header> <package> <variable>)
#
# An INTERFACE target for a header-only library from a system package, such as fast_float
# (fast_float/fast_float.h, libfast-float-dev). <variable> is the cache entry that holds the
# folder found, to be set by hand where the package is not installed. The library's folder of
# headers is copied into the build tree, so that a cross build takes them without the build
# machine's other system headers.
function(pose_header_library target header package variable)
    if(TARGET ${target})
        return()
    endif()
    find_path(${variable} ${header} NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "${header} not found: install ${package} or set ${variable}")
    endif()
    get_filename_component(folder "${header}" DIRECTORY)
    set(copy "${CMAKE_BINARY_DIR}/${target}_include")
    file(COPY "${${variable}}/${folder}" DESTINATION "${copy}")
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE "${copy}")
endfunction()
