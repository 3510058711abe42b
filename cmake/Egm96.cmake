# The EGM96 geoid grid that pose-send carries inside it: Debian's proj-data package installs it
# (public domain; Debian 11 and 12 alike). Point POSE_EGM96_GTX elsewhere for a build whose
# system has no proj-data, such as a cross-build.
set(POSE_EGM96_GTX "/usr/share/proj/egm96_15.gtx" CACHE FILEPATH
    "The EGM96 15' geoid grid (GTX) built into pose-send")

# Adds the grid to TARGET: the source that assembles it in, rebuilt when the file changes.
function(pose_embed_egm96 target)
    if(NOT EXISTS "${POSE_EGM96_GTX}")
        message(FATAL_ERROR "No EGM96 grid at ${POSE_EGM96_GTX}: install proj-data "
            "(apt-get install proj-data), or set POSE_EGM96_GTX to egm96_15.gtx")
    endif()
    set(source "${PROJECT_SOURCE_DIR}/pose_send/heights/Egm96.cpp")
    target_sources(${target} PRIVATE "${source}")
    set_property(SOURCE "${source}" APPEND PROPERTY OBJECT_DEPENDS "${POSE_EGM96_GTX}")
    set_property(SOURCE "${source}" APPEND PROPERTY
        COMPILE_DEFINITIONS "POSE_EGM96_GTX=\"${POSE_EGM96_GTX}\"")
endfunction()
