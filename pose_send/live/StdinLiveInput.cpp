#include "StdinLiveInput.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "LineSplitter.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

// The descriptor's own read, not the C library's stream: nothing is locked while it waits.
long ReadSome(int descriptor, char* buffer, unsigned size) {
#if defined(_WIN32)
    return _read(descriptor, buffer, size);
#else
    return static_cast<long>(::read(descriptor, buffer, size));
#endif
}

}  // namespace

StdinLiveInput::StdinLiveInput(int descriptor, std::string sourceName)
    : descriptor_(descriptor), sourceName_(std::move(sourceName)) {}

StdinLiveInput::~StdinLiveInput() {
    stop();
}

void StdinLiveInput::start(std::shared_ptr<LiveMailbox> mailbox) {
    mailbox_ = std::move(mailbox);
    thread_ = std::thread(readInput, descriptor_, sourceName_, mailbox_, shared_);
}

void StdinLiveInput::stop() {
    if (!thread_.joinable()) {
        return;
    }
    shared_->stopping = true;
    mailbox_->close();
    if (shared_->finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void StdinLiveInput::readInput(int descriptor, const std::string& sourceName,
                               const std::shared_ptr<LiveMailbox>& mailboxPointer,
                               const std::shared_ptr<Shared>& shared) {
    LeaveSignalsToTheSender();
    LiveMailbox& mailbox = *mailboxPointer;
    LiveLineReader reader(sourceName);
    LineSplitter lines(kMaxLineLength);
    int lineNumber = 0;
    auto handle = [&](std::string_view line) {
        ++lineNumber;
        LiveLine live = reader.read(line);
        for (const std::string& warning : live.warnings) {
            mailbox.warn(warning);
        }
        if (!live.problem.empty()) {
            mailbox.drop(live.problem);
            return true;
        }
        return !live.pose || mailbox.post(*live.pose, live.stamp);
    };
    try {
        char chunk[4096];
        bool going = true;
        while (going && !shared->stopping) {
            long got = ReadSome(descriptor, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                mailbox.fail(
                    PoseSendError(PoseSendError::Kind::failure,
                                  "cannot read " + sourceName + ": " + std::strerror(errno)));
                break;
            }
            if (got == 0) {
                if (std::optional<std::string_view> last = lines.unfinished()) {
                    handle(*last);  // a last line without its line end
                }
                mailbox.end();
                break;
            }
            going = lines.feed(std::string_view(chunk, static_cast<std::size_t>(got)),
                               [&](std::string_view line, bool overlong) {
                                   if (!overlong) {
                                       return handle(line);
                                   }
                                   ++lineNumber;
                                   reader.read("");  // counted: the lines after keep their numbers
                                   mailbox.drop(sourceName + ":" + std::to_string(lineNumber) +
                                                ": dropped a line longer than " +
                                                std::to_string(kMaxLineLength) + " bytes");
                                   return true;
                               });
        }
    } catch (const PoseSendError& error) {
        mailbox.fail(error);
    }
    shared->finished = true;
}

}  // namespace posesend
