# Writes the manual (docs/pose-send.md) into a C++ source, so that pose-send's help topics are
# drawn from the very text the release ships: one source for both.
#
#   cmake -DMANUAL=<docs/pose-send.md> -DOUTPUT=<BuiltInManual.cpp> -P EmbedManual.cmake
file(READ "${MANUAL}" text)
# A raw string literal, in pieces well under any compiler's limit on one literal.
set(pieces "")
string(LENGTH "${text}" length)
set(start 0)
while(start LESS length)
    string(SUBSTRING "${text}" ${start} 8000 piece)
    string(APPEND pieces "    R\"MANUAL(${piece})MANUAL\"\n")
    math(EXPR start "${start} + 8000")
endwhile()
set(source "// Made by EmbedManual.cmake from docs/pose-send.md; not to be edited.
#include \"ManualText.h\"

namespace posesend {

std::string_view BuiltInManual() {
    static constexpr char kManual[] =
${pieces}        ;
    return {kManual, sizeof kManual - 1};
}

}  // namespace posesend
")
# Written only when it changes, so that an unchanged manual rebuilds nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL source)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
