#include "FlightReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "Gunzip.h"
#include "InputFile.h"
#include "InputLimits.h"
#include "PoseSendError.h"
#include "TextInput.h"

namespace posesend {

namespace {

std::string Where(const std::string& sourceName, const Problem& problem) {
    std::string text = sourceName;
    if (problem.line > 0) {
        text += ':';
        text += std::to_string(problem.line);
    }
    text += ": ";
    text += problem.message;
    return text;
}

// `data` read as `format`: its errors thrown together, its warnings kept.
LoadedFlight Read(std::string_view data, FlightFormat format, FormatContext context) {
    LoadedFlight flight;
    flight.format = format;
    ReadResult result = format->read(data, context);
    flight.sourceName = std::move(context.sourceName);
    std::string errors;
    for (const Problem& problem : result.problems) {
        if (problem.severity == Problem::Severity::error) {
            // Every error on a line of its own, each with the program's name as the first has.
            errors += (errors.empty() ? "" : "\npose-send: ") + Where(flight.sourceName, problem);
        } else {
            flight.warnings.push_back(Where(flight.sourceName, problem));
        }
    }
    if (!errors.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, errors);
    }
    flight.recording = std::move(result.recording);
    return flight;
}

// The bytes of a file as gzip leaves them, sent where the format they turn out to be wants
// them: kept as they are for a format of bytes, made text by TextInput for a format of text.
// The first bytes decide, so that text is checked as it comes.
class FlightData {
  public:
    FlightData(const std::string& sourceName, std::string_view path,
               std::optional<FlightFormat> forced)
        : sourceName_(sourceName), path_(path), forced_(forced), text_(sourceName) {}

    void append(std::string_view bytes) {
        received_ += bytes.size();
        if (!decided_) {
            std::size_t taken = std::min(bytes.size(), kFormatHeadBytes - head_.size());
            head_.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (head_.size() < kFormatHeadBytes) {
                return;
            }
            decide();
        }
        pass(bytes);
    }

    LoadedFlight finish(const std::string& aircraft) {
        if (received_ == 0) {
            throw PoseSendError(PoseSendError::Kind::input,
                                sourceName_ + " is empty: it holds no flight to play");
        }
        if (!decided_) {
            decide();
        }
        if (bytesFormat_) {
            CheckAircraftOption(*bytesFormat_, sourceName_, aircraft);
            return Read(bytes_, *bytesFormat_, {sourceName_, aircraft});
        }
        std::string text = text_.finish();
        FlightFormat format = forced_.value_or(DetectTextFormat(text, path_));
        CheckAircraftOption(format, sourceName_, aircraft);
        return Read(text, format, {sourceName_, aircraft});
    }

  private:
    void decide() {
        decided_ = true;
        if (forced_) {
            if ((*forced_)->input == FormatInput::bytes) {
                bytesFormat_ = forced_;
            }
        } else {
            bytesFormat_ = DetectBytesFormat(head_, path_);
        }
        pass(head_);
        head_ = std::string();
    }

    void pass(std::string_view bytes) {
        if (!bytesFormat_) {
            text_.append(bytes);
        } else if (bytes_.size() + bytes.size() > ActiveInputLimits().textBytes) {
            // Bytes are bounded as text is: nothing endless is held.
            throw PoseSendError(PoseSendError::Kind::input,
                                sourceName_ + ": " + TooMuchTextMessage());
        } else {
            bytes_.append(bytes);
        }
    }

    std::string sourceName_;
    std::string_view path_;
    std::optional<FlightFormat> forced_;
    bool decided_ = false;
    std::uint64_t received_ = 0;  // bytes, once unpacked
    std::string head_;
    std::optional<FlightFormat> bytesFormat_;
    std::string bytes_;
    TextInput text_;
};

}  // namespace

LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, std::optional<FlightFormat> forced,
                         const std::string& aircraft) {
    FlightData data(sourceName, path, forced);
    Gunzip unpacked(sourceName, [&](std::string_view some) { data.append(some); });
    unpacked.append(bytes);
    unpacked.finish();
    return data.finish(aircraft);
}

LoadedFlight ReadFlight(const std::string& path, std::optional<FlightFormat> forced,
                        const std::string& aircraft) {
    bool fromStdin = path == "-";
    std::string sourceName = fromStdin ? "stdin" : path;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> opened;
    std::FILE* file = nullptr;
    if (fromStdin) {
        file = StandardInput();
    } else {
        opened.reset(OpenInputFile(path));
        if (!opened) {
            throw PoseSendError(PoseSendError::Kind::failure,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
        }
        file = opened.get();
    }

    // Nothing is sized from what the file claims (a directory's size is LONG_MAX, a device's
    // none): the data grows as it is read, and FlightData stops it at the limits.
    // gzip-compressed data is unpacked as it is read.
    FlightData data(sourceName, fromStdin ? std::string_view() : path, forced);
    Gunzip unpacked(sourceName, [&](std::string_view some) { data.append(some); });
    std::string chunk(65536, '\0');
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        unpacked.append(std::string_view(chunk.data(), got));
    }
    if (std::ferror(file)) {
        int error = errno;
        throw PoseSendError(PoseSendError::Kind::failure,
                            "cannot read \"" + sourceName + "\": " + std::strerror(error));
    }
    unpacked.finish();
    return data.finish(aircraft);
}

}  // namespace posesend
