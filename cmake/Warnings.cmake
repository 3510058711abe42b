# One interface target carries the warning flags; every project target links it.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(POSE_WERROR)
    target_compile_options(project_warnings INTERFACE -Werror)
endif()
