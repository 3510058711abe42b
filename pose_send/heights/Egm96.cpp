// The EGM96 grid assembled into the program as the file it is, so that pose-send needs nothing
// installed to take heights to sea level. The build names the file (cmake/Egm96.cmake).
#include <stdexcept>

#include "Geoid.h"

#ifndef POSE_EGM96_GTX
#error "POSE_EGM96_GTX must be defined by the build: the path of egm96_15.gtx"
#endif

// ELF keeps a stack of sections; PE/COFF's assembler has none, and the compiler's own code
// goes on in .text.
#ifdef _WIN32
#define POSE_GRID_SECTION ".section .rdata,\"dr\"\n"
#define POSE_GRID_SECTION_END ".text\n"
#else
#define POSE_GRID_SECTION ".pushsection .rodata\n"
#define POSE_GRID_SECTION_END ".popsection\n"
#endif

asm(POSE_GRID_SECTION
    ".balign 8\n"
    ".globl pose_egm96_gtx\n"
    "pose_egm96_gtx:\n"
    ".incbin \"" POSE_EGM96_GTX
    "\"\n"
    ".globl pose_egm96_gtx_end\n"
    "pose_egm96_gtx_end:\n" POSE_GRID_SECTION_END);

extern "C" const unsigned char pose_egm96_gtx[];
extern "C" const unsigned char pose_egm96_gtx_end[];

namespace posesend {

const Geoid& Egm96() {
    static const Geoid geoid = [] {
        std::optional<Geoid> grid = Geoid::fromGtx(
            {pose_egm96_gtx, static_cast<std::size_t>(pose_egm96_gtx_end - pose_egm96_gtx)});
        if (!grid) {
            throw std::logic_error("the EGM96 grid built into pose-send is not a GTX grid");
        }
        return *grid;
    }();
    return geoid;
}

}  // namespace posesend
