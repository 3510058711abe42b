// A KMZ file: a zip archive whose first ".kml" member is the document.
#pragma once

#include <string>
#include <string_view>

namespace posesend {

struct KmzDocument {
    std::string name;   // the member's name in the archive, as in "doc.kml"; "" when none is
    std::string text;   // its contents, unpacked
    std::string error;  // why there is no document (about `name` when it is set), or ""
};

// Unpacks the first member whose name ends in ".kml", in the archive's own order. More text
// than the input limit is refused as it is unpacked, whatever the archive says of its size.
KmzDocument UnpackKmz(std::string_view archive);

}  // namespace posesend
