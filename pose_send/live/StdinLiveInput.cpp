/*
 * Reads text from a descriptor, by default standard input, and posts the poses in it to the
 * mailbox. The receiver reads chunks, which feed() cuts into lines for takeLine(). Each line goes
 * to one of two readers: pose lines to reader_, or NMEA to sentences_, and the first NMEA sentence
 * settles the choice for the rest of the input. A false return from the line methods means that
 * the mailbox took no more, and it ends the reading.
 */
#include "StdinLiveInput.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "AsciiText.h"
#include "LiveLineReader.h"
#include "LivePlatform.h"
#include "LiveSources.h"
#include "LiveStreamReader.h"
#include "PoseSendError.h"

namespace posesend {

class StdinLiveInput::Receiver : public LiveTextReceiver {
  public:
    // The readers take their name from sourceName_, as the parameter has been moved from: the
    // member must stay declared before them.
    Receiver(int descriptor, std::string sourceName)
        : LiveTextReceiver(kMaxLineLength),
          descriptor_(descriptor),
          sourceName_(std::move(sourceName)),
          reader_(sourceName_),
          sentences_(LiveStreamSettings{sourceName_, {}, {}}) {}

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        char chunk[4096];
        while (!thread.stopping()) {
            long got = live_platform::ReadDescriptor(descriptor_, chunk, sizeof chunk);
            // A signal broke off the read before any byte came: this is neither a failure nor the
            // end.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw PoseSendError(PoseSendError::Kind::failure,
                                    "cannot read " + sourceName_ + ": " + std::strerror(errno));
            }
            // Zero bytes mean the end of the input. The unfinished last line is handled before
            // end(), so that its pose still comes ahead of the end.
            if (got == 0) {
                finishText(mailbox);  // a last line without its line end
                mailbox.end();
                return;
            }
            if (!feed(std::string_view(chunk, static_cast<std::size_t>(got)), mailbox)) {
                return;
            }
        }
    }

  protected:
    bool takeLine(std::string_view line, LiveMailbox& mailbox) override {
        ++lineNumber_;
        std::string_view text = Trimmed(line);
        // Tested before the NMEA mode, since these lines also come among sentences. It leaves
        // nmea_ as it is, so a report ahead of the first sentence does not settle the format.
        if (text.starts_with('{')) {
            // gpspipe -r writes gpsd's own reports among the NMEA it relays.
            reader_.read("");  // counted: the lines after keep their numbers
            mailbox.drop(sourceName_ + ":" + std::to_string(lineNumber_) +
                         ": skipped a JSON line (gpsd's report, which gpspipe -r writes among "
                         "the NMEA)");
            return true;
        }
        // Once set, nmea_ stays set: a later line that lost its '$' is judged as a damaged
        // sentence and not as a pose line.
        if (nmea_ || text.starts_with('$') || text.starts_with('!')) {
            nmea_ = true;  // NMEA sentences from here on, as a GPS receiver or gpspipe -r sends
            return takeSentence(line, mailbox);
        }
        LiveLine live = reader_.read(line);
        for (const std::string& warning : live.warnings) {
            mailbox.warn(warning);
        }
        if (!live.problem.empty()) {
            mailbox.drop(live.problem);
            return true;
        }
        // A line without a pose is no reason to stop; with one, the mailbox's answer decides.
        return !live.pose || mailbox.post(*live.pose, live.stamp);
    }

    // An NMEA sentence, joined into fixes as a TCP stream's are.
    bool takeSentence(std::string_view line, LiveMailbox& mailbox) {
        LiveStreamLine read = sentences_.read(line);
        if (!read.dropped.empty()) {
            mailbox.drop(read.dropped);
        }
        // poses and stamps run in parallel: stamps[i] belongs to poses[i].
        for (std::size_t i = 0; i < read.poses.size(); ++i) {
            if (!mailbox.post(read.poses[i], read.stamps[i])) {
                return false;
            }
        }
        mailbox.setFollowing(sentences_.following());
        return true;
    }

    // A line too long to keep still counts, both here and in reader_, or the messages about later
    // lines would name the wrong ones.
    void dropLongLine(LiveMailbox& mailbox) override {
        ++lineNumber_;
        reader_.read("");  // counted: the lines after keep their numbers
        mailbox.drop(sourceName_ + ":" + std::to_string(lineNumber_) +
                     ": dropped a line longer than " + std::to_string(maxLineLength()) + " bytes");
    }

  private:
    int descriptor_;
    std::string sourceName_;
    LiveLineReader reader_;
    LiveStreamReader sentences_;
    bool nmea_ = false;
    int lineNumber_ = 0;
};

StdinLiveInput::StdinLiveInput(int descriptor, std::string sourceName)
    : LiveInput(std::make_shared<Receiver>(descriptor, std::move(sourceName))) {}

namespace stdin_source {

// This source takes nothing after its name, so any remainder is a usage error and the settings
// stay untouched.
void Parse(std::string_view text, std::string_view rest, LiveSettings& /*settings*/) {
    if (!rest.empty()) {
        LiveUsageError(Quoted(text) + " is not a source: give " + LiveSourceForms());
    }
}

std::string Name(const LiveSettings& /*settings*/) {
    return "stdin";
}

std::unique_ptr<LiveInput> Make(const LiveInputSettings& /*settings*/) {
    return std::make_unique<StdinLiveInput>();
}

}  // namespace stdin_source

}  // namespace posesend
