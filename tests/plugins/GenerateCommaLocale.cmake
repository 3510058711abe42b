# Compiles de_DE.UTF-8, a locale whose decimal point is a comma, into OUTPUT.
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${LOCALEDEF}" -i de_DE -f UTF-8 "${OUTPUT}/de_DE.UTF-8"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# localedef exits with 1 for mere warnings; the compiled locale is what counts.
if(NOT EXISTS "${OUTPUT}/de_DE.UTF-8/LC_NUMERIC")
    message(FATAL_ERROR "localedef could not build de_DE.UTF-8 (exit ${result}): ${output}\n"
        "The locale sources come with Debian's 'locales' package.")
endif()
