/*
 * Unpacks the KML document of a KMZ archive, passes its text through TextInput and hands the
 * result to ReadKml.
 */
#include "KmzReader.h"

#include "KmlReader.h"
#include "KmzArchive.h"
#include "PoseSendError.h"
#include "TextInput.h"

namespace posesend {

ReadResult ReadKmz(std::string_view archive, FormatContext& context) {
    KmzDocument document = UnpackKmz(archive);
    // Must come before the error test and TextInput, which both use the extended name.
    if (!document.name.empty()) {
        context.sourceName += ":" + document.name;
    }
    if (!document.error.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, context.sourceName + ": " + document.error);
    }
    TextInput input(context.sourceName);
    input.append(document.text);
    document.text = std::string();
    return ReadKml(input.finish());
}

}  // namespace posesend
