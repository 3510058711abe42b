/*
 * Serves the page and a small JSON API that drives a PageEngine over HTTP. ServePage installs
 * Guard, which screens requests before routing, and Route, which maps paths to engine calls; it
 * then binds a port and listens on a second thread while its own polls for the stop. API actions
 * run inside Answer, which turns the engine's errors into JSON replies. The page follows the
 * replay through an event stream that repeats the engine's state. The handlers hold references to
 * the engine, address and port, so these must live until the listening thread is joined.
 */
#include "PageServer.h"

#include <charconv>
#include <chrono>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "InputLimits.h"
#include "PageFiles.h"
#include "PageSocket.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

// The pause before each event, so a connection gets at most about ten states a second.
constexpr auto kEventInterval = std::chrono::milliseconds(100);
constexpr auto kStopPollInterval = std::chrono::milliseconds(100);
constexpr std::size_t kMaxNameLength = 200;

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

// from_chars must consume the whole text, so "80x" fails, as do "-1" and an overflowing number;
// 65536 parses but is caught by the range test.
std::uint16_t PortOf(const std::string& text) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port == 0 ||
        port > 65535) {
        UsageError("--ui: \"" + text + "\" is not a port (1 to 65535)");
    }
    return static_cast<std::uint16_t>(port);
}

void Reply(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

// Only the file's own name starts its messages: no path of the machine that sent it.
std::string UploadName(const httplib::Request& request) {
    std::string name = request.has_param("name") ? request.get_param_value("name") : "";
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (name.size() > kMaxNameLength) {
        name.resize(kMaxNameLength);
    }
    return name.empty() ? "flight" : name;
}

// Runs what the request asks of the engine; a PoseSendError is the page's to show.
void Answer(httplib::Response& response, const std::function<std::string()>& action) {
    try {
        response.set_content(action(), "application/json");
    } catch (const PoseSendError& error) {
        Reply(response, error.kind() == PoseSendError::Kind::failure ? 500 : 400, error.what());
    } catch (const nlohmann::json::exception&) {
        Reply(response, 400, "the request is not the JSON expected");
    }
}

nlohmann::json BodyOf(const httplib::Request& request) {
    // An empty body counts as {}, so play and pause need none. parse() throws on bad text, so this
    // is to be called inside Answer.
    return request.body.empty() ? nlohmann::json::object() : nlohmann::json::parse(request.body);
}

void Route(httplib::Server& server, PageEngine& engine) {
    for (const char* path : {"/", "/page.css", "/page.js"}) {
        server.Get(path, [](const httplib::Request& request, httplib::Response& response) {
            const PageFile& file = PageFileAt(request.path);
            response.set_content(std::string(file.content), std::string(file.type));
        });
    }
    server.Post("/api/flight", [&engine](const httplib::Request& request,
                                         httplib::Response& response) {
        std::string aircraft =
            request.has_param("aircraft") ? request.get_param_value("aircraft") : "";
        Answer(response, [&] { return engine.load(request.body, UploadName(request), aircraft); });
    });
    auto control = [&server, &engine](const char* path,
                                      std::function<void(const nlohmann::json&)> act) {
        // act is copied into the handler, which outlives this call. While a run is going a steer
        // is only queued, so the state sent back may still show the values before it; a later
        // event shows the change.
        server.Post(path,
                    [&engine, act](const httplib::Request& request, httplib::Response& response) {
                        Answer(response, [&] {
                            act(BodyOf(request));
                            return engine.stateJson();
                        });
                    });
    };
    control("/api/play", [&engine](const nlohmann::json&) { engine.play(); });
    control("/api/pause", [&engine](const nlohmann::json&) { engine.pause(); });
    control("/api/seek", [&engine](const nlohmann::json& body) {
        // "by" wins when both keys are given; with neither, at("to") throws and Answer replies
        // 400.
        if (body.contains("by")) {
            engine.seekBy(body.at("by").get<double>());
        } else {
            engine.seekTo(body.at("to").get<double>());
        }
    });
    control("/api/speed", [&engine](const nlohmann::json& body) {
        engine.setSpeed(body.at("speed").get<double>());
    });
    control("/api/loop",
            [&engine](const nlohmann::json& body) { engine.setLoop(body.at("loop").get<bool>()); });
    server.Get("/api/state", [&engine](const httplib::Request&, httplib::Response& response) {
        response.set_content(engine.stateJson(), "application/json");
    });
    server.Get("/api/events", [&engine](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        // httplib calls the provider again and again, each call sending one event, until it
        // returns false because the client has gone. dump() writes no line breaks, so a single
        // data: line holds the whole state and the blank line ends the event.
        response.set_chunked_content_provider(
            "text/event-stream", [&engine](std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(kEventInterval);
                std::string event = "data: " + engine.stateJson() + "\n\n";
                return sink.is_writable() && sink.write(event.data(), event.size());
            });
    });
}

// The refusals, before any body is read: a request from elsewhere, an upload past the limit.
void Guard(httplib::Server& server, const std::string& listenHost, const int& port) {
    // port is held by reference because it is still 0 here: ServePage sets it after binding and
    // before the listening thread starts.
    server.set_pre_routing_handler(
        [&listenHost, &port](const httplib::Request& request, httplib::Response& response) {
            std::optional<std::string> refusal = RefusalOf(
                request.method, request.get_header_value("Host"),
                request.get_header_value("Origin"), request.get_header_value("Sec-Fetch-Site"),
                static_cast<std::uint16_t>(port), listenHost);
            if (refusal) {
                Reply(response, 403, *refusal);
                return httplib::Server::HandlerResponse::Handled;
            }
            std::string length = request.get_header_value("Content-Length");
            std::uint64_t bytes = 0;
            // A missing or unreadable length leaves bytes at 0 and passes this test; the payload
            // limit set in ServePage applies to such a body. Refusing here lets the reply name the
            // file.
            std::from_chars(length.data(), length.data() + length.size(), bytes);
            if (bytes > ActiveInputLimits().textBytes) {
                Reply(response, 413, UploadName(request) + ": " + TooMuchTextMessage());
                return httplib::Server::HandlerResponse::Handled;
            }
            response.set_header("Content-Security-Policy",
                                "default-src 'self'; frame-ancestors 'none'; form-action 'none'");
            response.set_header("X-Content-Type-Options", "nosniff");
            return httplib::Server::HandlerResponse::Unhandled;
        });
}

}  // namespace

PageAddress ParsePageAddress(const std::string& text) {
    PageAddress address;
    if (text.empty()) {
        return address;
    }
    // Split at the last colon, so an address that has colons itself stays whole. "9000" keeps the
    // default host, ":9000" is refused for its empty host, and "localhost:" for its empty port.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        address.port = PortOf(text);
        return address;
    }
    address.host = text.substr(0, colon);
    if (address.host.empty()) {
        UsageError("--ui: \"" + text + "\" has no address before the port");
    }
    address.port = PortOf(text.substr(colon + 1));
    return address;
}

// The Host must match exactly, port included, for reads too, since the state could otherwise be
// read through another name. GET and HEAD stop there, as they change nothing here. Other methods
// also need a matching Origin and Sec-Fetch-Site, but each may be absent, as with a client that is
// not a browser.
std::optional<std::string> RefusalOf(const std::string& method, const std::string& host,
                                     const std::string& origin, const std::string& fetchSite,
                                     std::uint16_t port, const std::string& listenHost) {
    std::string portText = ":" + std::to_string(port);
    bool ownHost = host == listenHost + portText || host == "localhost" + portText;
    if (!ownHost) {
        return "refused: the page answers only as http://" + listenHost + portText +
               "/ or "
               "http://localhost" +
               portText + "/";
    }
    if (method == "GET" || method == "HEAD") {
        return std::nullopt;
    }
    bool ownOrigin = origin.empty() || origin == "http://" + listenHost + portText ||
                     origin == "http://localhost" + portText;
    if (!ownOrigin || (!fetchSite.empty() && fetchSite != "same-origin" && fetchSite != "none")) {
        return std::string("refused: another site cannot drive pose-send");
    }
    return std::nullopt;
}

void ServePage(PageEngine& engine, const PageAddress& address,
               const std::function<bool()>& stopRequested,
               const std::function<void(const std::string&)>& say) {
    httplib::Server server;
    server.set_socket_options(SetPageSocketOptions);
    server.set_payload_max_length(ActiveInputLimits().textBytes);
    int port = 0;
    Guard(server, address.host, port);
    Route(server, engine);
    // Stops at the first port that binds: from 8049 it tries up to 8068, and candidates above
    // 65535 are skipped. Binding on this thread lets a failure be thrown to the caller.
    for (int tried = 0; tried < kPagePortsTried && port == 0; ++tried) {
        int candidate = address.port + tried;
        if (candidate <= 65535 && server.bind_to_port(address.host, candidate)) {
            port = candidate;
        }
    }
    if (port == 0) {
        throw PoseSendError(PoseSendError::Kind::failure,
                            "--ui: cannot listen on " + address.host + " ports " +
                                std::to_string(address.port) + " to " +
                                std::to_string(address.port + kPagePortsTried - 1));
    }
    if (port != address.port) {
        say("port " + std::to_string(address.port) + " is taken; the page is on port " +
            std::to_string(port));
    }
    say("the page is at http://" + address.host + ":" + std::to_string(port) +
        "/ (Ctrl-C ends pose-send)");
    std::thread listening([&server] { server.listen_after_bind(); });
    while (!stopRequested()) {
        std::this_thread::sleep_for(kStopPollInterval);
    }
    // The engine goes first so that sending ends without waiting for the server. server.stop()
    // makes listen_after_bind() return, without which the join would not end.
    engine.stop();
    server.stop();
    listening.join();
}

}  // namespace posesend
