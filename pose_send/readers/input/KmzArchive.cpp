/*
 * Unpacks the KML document of a zip archive that is already in memory. The callbacks at the top
 * let minizip read, seek and tell on a MemoryStream as if it were a file, and Archive ties that
 * stream to an open minizip handle and closes it. UnpackKmz then walks the directory to the first
 * fitting member, turns down what it cannot unpack, and reads the member in chunks against the
 * input limit and the check sum. Failures come back in the document's error field, with the text
 * left empty.
 */
#include "KmzArchive.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "InputLimits.h"

namespace posesend {

namespace {

// The archive read from memory through minizip's file functions.
struct MemoryStream {
    // A view, not a copy: the caller's bytes have to outlive the archive.
    std::string_view bytes;
    ZPOS64_T at = 0;
};

// The stream is set up before minizip opens it, so opening hands back the opaque pointer, which
// becomes the stream argument of the other callbacks.
voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    // Clamping the position to the size keeps this unsigned subtraction from wrapping; at the end,
    // left is 0 and the read returns 0.
    ZPOS64_T left = memory->bytes.size() - std::min<ZPOS64_T>(memory->at, memory->bytes.size());
    auto count = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
    std::memcpy(buffer, memory->bytes.data() + memory->at, count);
    memory->at += count;
    return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->at;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? memory->at
                    : origin == ZLIB_FILEFUNC_SEEK_END ? memory->bytes.size()
                                                       : 0;
    // Compared by subtraction, since base + offset could overflow. With 100 bytes, base 90 and
    // offset 20, 90 > 80 fails the seek; offset 10 passes, as the very end is a valid position.
    if (offset > memory->bytes.size() || base > memory->bytes.size() - offset) {
        return -1;
    }
    memory->at = base + offset;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf) {
    return 0;
}

bool EndsWithKml(std::string_view name) {
    // Below four characters, size() - 4 would wrap and substr would throw.
    if (name.size() < 4) {
        return false;
    }
    std::string suffix(name.substr(name.size() - 4));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return suffix == ".kml";
}

// Zip's compression methods by their number, as archivers name them.
std::string MethodName(unsigned long method) {
    switch (method) {
        case 1:
            return "Shrink";
        case 6:
            return "Implode";
        case 9:
            return "Deflate64";
        case 12:
            return "bzip2";
        case 14:
            return "LZMA";
        case 93:
            return "Zstandard";
        case 95:
            return "XZ";
        case 98:
            return "PPMd";
        default:
            return "method " + std::to_string(method);
    }
}

// Holds the stream and the minizip handle together. The callbacks work on a pointer to memory_, so
// the object must stay where it was built and cannot be copied; the destructor closes the handle
// while memory_ still exists.
class Archive {
  public:
    explicit Archive(std::string_view bytes) : memory_{bytes, 0} {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = OpenMemory;
        functions.zread_file = ReadMemory;
        functions.zwrite_file = WriteMemory;
        functions.ztell64_file = TellMemory;
        functions.zseek64_file = SeekMemory;
        functions.zclose_file = CloseMemory;
        functions.zerror_file = MemoryError;
        functions.opaque = &memory_;
        file_ = unzOpen2_64("", &functions);
    }
    ~Archive() {
        if (file_ != nullptr) {
            unzClose(file_);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    unzFile file() const { return file_; }

  private:
    MemoryStream memory_;
    unzFile file_ = nullptr;
};

}  // namespace

KmzDocument UnpackKmz(std::string_view bytes) {
    const std::uint64_t limitBytes = ActiveInputLimits().textBytes;
    KmzDocument document;
    Archive archive(bytes);
    unzFile file = archive.file();
    if (file == nullptr) {
        document.error = "not a readable zip archive (a KMZ file is one)";
        return document;
    }
    unz_file_info64 info{};
    // info is filled anew for each member, so after the break it describes the chosen one, and the
    // checks below rely on that.
    int status = unzGoToFirstFile(file);
    for (; status == UNZ_OK; status = unzGoToNextFile(file)) {
        char name[1024];
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            document.error = "the zip archive's directory is damaged";
            return document;
        }
        // A name longer than the buffer is cut; such a member is not the document.
        if (info.size_filename < sizeof name && EndsWithKml(name)) {
            document.name = name;
            break;
        }
    }
    // An empty name means the loop ended without a match; status then tells a list read to its end
    // from a directory that broke off.
    if (document.name.empty()) {
        document.error = status == UNZ_END_OF_LIST_OF_FILE
                             ? "a zip archive, but not a KMZ: it holds no .kml document"
                             : "the zip archive's directory is damaged";
        return document;
    }
    if ((info.flag & 1) != 0) {
        document.error = "is encrypted: pose-send reads only archives without a password";
        return document;
    }
    // minizip hands back the packed bytes of a method it has no code for (bzip2), unchecked.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        document.error = "compressed with " + MethodName(info.compression_method) +
                         ", which pose-send cannot unpack; re-save the KMZ with deflate";
        return document;
    }
    if (unzOpenCurrentFile(file) != UNZ_OK) {
        document.error =
            "cannot be unpacked: the archive is damaged or uses an unknown compression method";
        return document;
    }
    std::vector<char> chunk(65536);
    uLong crc = crc32(0, nullptr, 0);
    int got = 0;
    while ((got = unzReadCurrentFile(file, chunk.data(), static_cast<unsigned>(chunk.size()))) >
           0) {
        // Tested before appending, so the text never grows past the limit; a text of exactly
        // limitBytes still passes.
        if (document.text.size() + static_cast<std::size_t>(got) > limitBytes) {
            unzCloseCurrentFile(file);
            document.text.clear();
            document.error = "unpacks to " + TooMuchTextMessage();
            return document;
        }
        document.text.append(chunk.data(), static_cast<std::size_t>(got));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(got));
    }
    // Closing checks the CRC of what was read too, when minizip unpacked it.
    if (unzCloseCurrentFile(file) != UNZ_OK || got < 0 || crc != info.crc) {
        // Partial or damaged text is dropped, so that this error does not come with content.
        document.text.clear();
        document.error = "is damaged in the zip archive (its check sum does not match)";
    }
    return document;
}

}  // namespace posesend
