#include "TcpLiveInput.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "LineSplitter.h"
#include "ReconnectDelay.h"
#include "SocketException.h"
#include "SocketFailures.h"
#include "StreamSocket.h"
#include "TimeText.h"

namespace posesend {

namespace {

// How long a stop waits for the thread before leaving it to end with the process.
constexpr auto kStopWait = std::chrono::seconds(2);

void ShutDown(SocketHandle handle) {
#if defined(_WIN32)
    ::shutdown(handle, SD_BOTH);
#else
    ::shutdown(handle, SHUT_RDWR);
#endif
}

}  // namespace

TcpLiveInput::TcpLiveInput(std::string host, std::uint16_t port, LiveStreamSettings settings,
                           Pause pause)
    : host_(std::move(host)),
      port_(port),
      settings_(std::move(settings)),
      pause_(std::move(pause)) {}

TcpLiveInput::~TcpLiveInput() {
    stop();
}

void TcpLiveInput::start(std::shared_ptr<LiveMailbox> mailbox) {
    mailbox_ = std::move(mailbox);
    Pause pause = pause_;
    if (!pause) {
        std::weak_ptr<Shared> weak = shared_;
        pause = [weak](double seconds) {
            std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) {
                return false;
            }
            std::unique_lock<std::mutex> lock(shared->mutex);
            return !shared->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                             [&] { return shared->stopping; });
        };
    }
    thread_ = std::thread(Run, host_, port_, settings_, std::move(pause), mailbox_, shared_);
}

void TcpLiveInput::stop() {
    if (!thread_.joinable()) {
        return;
    }
    mailbox_->close();
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    if (shared_->connection != socket_platform::kInvalidHandle) {
        ShutDown(shared_->connection);  // ends a receive that waits
    }
    shared_->changed.notify_all();
    bool finished =
        shared_->changed.wait_for(lock, kStopWait, [this] { return shared_->finished; });
    lock.unlock();
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void TcpLiveInput::Run(const std::string& host, std::uint16_t port, LiveStreamSettings settings,
                       const Pause& pause, const std::shared_ptr<LiveMailbox>& mailboxPointer,
                       const std::shared_ptr<Shared>& shared) {
    LeaveSignalsToTheSender();
    LiveMailbox& mailbox = *mailboxPointer;
    const std::string where = settings.sourceName + ": ";
    LiveStreamReader reader(std::move(settings));
    ReconnectDelay delay;
    bool warned = false;
    auto stopping = [&] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->stopping;
    };
    // False once the mailbox is closed.
    auto handle = [&](std::string_view line, bool& first) {
        LiveStreamLine read = reader.read(line);
        if (!read.dropped.empty()) {
            mailbox.drop(read.dropped);
        }
        for (std::size_t i = 0; i < read.poses.size(); ++i) {
            if (!mailbox.post(read.poses[i], read.stamps[i], first)) {
                return false;
            }
            first = false;
        }
        mailbox.setFollowing(reader.following());
        return true;
    };
    try {
        while (!stopping()) {
            mailbox.setCondition("connecting");
            std::string lost;
            try {
                StreamSocket socket(host, port);
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    if (shared->stopping) {
                        break;
                    }
                    shared->connection = socket.nativeHandle();
                }
                // Cleared before the socket closes, so that a stop never shuts a reused handle.
                struct Forget {
                    Shared& shared;
                    ~Forget() {
                        std::lock_guard<std::mutex> lock(shared.mutex);
                        shared.connection = socket_platform::kInvalidHandle;
                    }
                } forget{*shared};
                mailbox.setCondition("");
                reader.restart();
                bool first = true;  // the first pose of a connection maps the stamps again
                bool brought = false;
                LineSplitter lines(kMaxLineLength);
                char chunk[4096];
                bool closed = false;  // the mailbox: the sender has stopped
                while (!closed) {
                    int got = socket.receiveBytes(chunk, sizeof chunk);
                    if (got == 0) {
                        lost = "connection closed";
                        break;
                    }
                    if (!brought) {
                        brought = true;
                        delay.reset();
                    }
                    closed =
                        !lines.feed(std::string_view(chunk, static_cast<std::size_t>(got)),
                                    [&](std::string_view line, bool overlong) {
                                        if (!overlong) {
                                            return handle(line, first);
                                        }
                                        mailbox.drop(where + "dropped a line longer than " +
                                                     std::to_string(kMaxLineLength) + " bytes");
                                        return true;
                                    });
                }
                if (closed) {
                    break;
                }
            } catch (const SocketException& error) {
                ConnectionProblem problem = DescribeConnectionFailure(error);
                lost = problem.words;
                if (!warned) {
                    // Said once, whether or not a terminal shows the status line.
                    warned = true;
                    mailbox.warn("cannot connect to " + host + ":" + std::to_string(port) + ": " +
                                 problem.words +
                                 (problem.hint.empty() ? "" : " (" + problem.hint + ")") +
                                 "; trying again every " + FormatSeconds(kLongestReconnectDelay) +
                                 " at most");
                }
            }
            if (stopping()) {
                break;
            }
            double wait = delay.next();
            mailbox.setCondition(lost, wait);
            if (!pause(wait)) {
                break;
            }
        }
    } catch (const PoseSendError& error) {
        mailbox.fail(error);
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->finished = true;
    shared->changed.notify_all();
}

}  // namespace posesend
