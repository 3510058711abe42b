/*
 * Passes pieces of a byte stream on to an output callback, unpacking them when the stream starts
 * with the gzip magic and leaving them as they are otherwise. append holds bytes back in head_
 * until it can compare both magic bytes, then settles the state for the rest of the stream;
 * compressed bytes go through zlib in inflate. finish has to follow the last append, since it
 * hands on an input too short to decide and notices data that is cut short. Failures throw a
 * PoseSendError through refuse.
 */
#include "Gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "PoseSendError.h"

namespace posesend {

namespace {
constexpr std::string_view kGzipMagic = "\x1f\x8b";
// 15 window bits, and 16 for the gzip wrapper alone.
constexpr int kGzipWindow = 15 + 16;
}  // namespace

struct Gunzip::Stream {
    z_stream z{};
    bool ended = false;  // a member ended; another may follow
    // On a z_stream still zeroed because inflateInit2 failed, inflateEnd only returns an error.
    ~Stream() { inflateEnd(&z); }
};

Gunzip::Gunzip(std::string sourceName, Output output)
    : sourceName_(std::move(sourceName)), output_(std::move(output)) {}

Gunzip::~Gunzip() = default;

void Gunzip::refuse(const std::string& problem) const {
    throw PoseSendError(PoseSendError::Kind::input, sourceName_ + ": " + problem);
}

void Gunzip::append(std::string_view bytes) {
    if (state_ == State::undecided) {
        // The magic may be split over calls: a first piece of just 0x1f is kept, and the next
        // gives one more byte.
        std::size_t take = std::min(bytes.size(), kGzipMagic.size() - head_.size());
        head_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (head_.size() < kGzipMagic.size()) {
            return;
        }
        state_ = head_ == kGzipMagic ? State::compressed : State::plain;
        std::string head = std::move(head_);
        if (state_ == State::plain) {
            output_(head);
        } else {
            stream_ = std::make_unique<Stream>();
            if (inflateInit2(&stream_->z, kGzipWindow) != Z_OK) {
                refuse("cannot start unpacking the gzip data");
            }
            inflate(head);
        }
    }
    if (state_ == State::plain) {
        output_(bytes);
    } else {
        inflate(bytes);
    }
}

void Gunzip::inflate(std::string_view bytes) {
    std::array<unsigned char, 65536> out{};
    z_stream& z = stream_->z;
    while (!bytes.empty()) {
        // The reset waits until more bytes arrive, so `ended` stays true for finish when the
        // member was the last.
        if (stream_->ended) {
            // Another member follows (gzip files may be concatenated); padding of NULs may not.
            if (bytes.find_first_not_of('\0') == std::string_view::npos) {
                return;
            }
            if (inflateReset(&z) != Z_OK) {
                refuse("cannot unpack the next gzip member");
            }
            stream_->ended = false;
        }
        // zlib's interface takes a pointer to non-const input that it only reads.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        // avail_in is narrower than size_t may be, so a huge piece goes in by rounds of at most 1
        // GiB.
        uInt given = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        z.avail_in = given;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            int status = ::inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) {
                break;  // no progress: all the input is in
            }
            if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
                refuse("the gzip data is damaged" +
                       std::string(z.msg != nullptr ? std::string(" (") + z.msg + ")" : ""));
            }
            if (status == Z_MEM_ERROR) {
                refuse("out of memory unpacking the gzip data");
            }
            output_(std::string_view(reinterpret_cast<const char*>(out.data()),
                                     out.size() - z.avail_out));
            if (status == Z_STREAM_END) {
                stream_->ended = true;
                break;
            }
        } while (z.avail_out == 0 || z.avail_in > 0);
        // A round that takes no input and ends no member would repeat for ever.
        if (z.avail_in == given && !stream_->ended) {
            refuse("the gzip data is damaged");
        }
        bytes.remove_prefix(given - z.avail_in);
    }
}

void Gunzip::finish() {
    if (state_ == State::undecided) {
        // Fewer than two bytes cannot hold the magic, so they count as plain; for an empty input
        // the callback gets an empty text.
        state_ = State::plain;
        output_(head_);
        head_.clear();
        return;
    }
    if (state_ == State::compressed && !stream_->ended) {
        refuse("the gzip data ends early: the file is cut short");
    }
}

}  // namespace posesend
