#include "MavlinkStream.h"

#include <algorithm>

namespace posesend {

namespace {

bool IsStart(std::uint8_t byte) {
    return byte == kMavlinkV1Start || byte == kMavlinkV2Start;
}

// Reads the frames at the start of `bytes` into `batch`; returns how many bytes were used. With
// `whole`, the bytes are all there is (a datagram): a frame cut short is dropped. The bytes
// skipped after a bad frame, up to the next start byte, count with it.
std::size_t DecodeFrames(PacketView bytes, bool whole, MavlinkBatch& batch) {
    std::size_t at = 0;
    bool afterBad = false;
    while (at < bytes.size()) {
        MavlinkFrameRead read = ReadMavlinkFrame(bytes.subspan(at));
        switch (read.status) {
            case MavlinkFrameStatus::frame:
                batch.messages.push_back(
                    {read.frame.system, read.frame.component, DecodeMavlinkMessage(read.frame)});
                [[fallthrough]];
            case MavlinkFrameStatus::other:
                at += read.length;
                afterBad = false;
                break;
            case MavlinkFrameStatus::incomplete:
                if (!whole) {
                    return at;
                }
                batch.dropped.push_back("a MAVLink frame cut short (" +
                                        std::to_string(bytes.size() - at) + " bytes)");
                ++at;  // it may have been a stray start byte before a whole frame
                afterBad = true;
                break;
            case MavlinkFrameStatus::badCrc:
                batch.dropped.push_back("a MAVLink frame with a wrong CRC (message " +
                                        std::to_string(read.frame.messageId) + ", system " +
                                        std::to_string(read.frame.system) + ")");
                ++at;  // its start byte may have been a payload's: seek the next
                afterBad = true;
                break;
            case MavlinkFrameStatus::badStart: {
                auto next = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                         bytes.end(), IsStart);
                std::size_t skipped = static_cast<std::size_t>(next - bytes.begin()) - at;
                if (!afterBad) {
                    batch.dropped.push_back(std::to_string(skipped) +
                                            (skipped == 1 ? " byte" : " bytes") +
                                            " that begin no MAVLink frame");
                }
                at += skipped;
                break;
            }
        }
    }
    return at;
}

}  // namespace

MavlinkBatch DecodeMavlinkDatagram(PacketView bytes) {
    MavlinkBatch batch;
    DecodeFrames(bytes, true, batch);
    return batch;
}

MavlinkBatch MavlinkStream::feed(PacketView bytes) {
    MavlinkBatch batch;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t used = DecodeFrames(PacketView(pending_), false, batch);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    // What is left is the start of one frame, never more than one frame long.
    if (pending_.size() > kMaxFrame) {
        pending_.clear();
    }
    return batch;
}

}  // namespace posesend
