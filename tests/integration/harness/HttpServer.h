// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tollaven::harness {

// A small HTTP/1.0 server on 127.0.0.1 that serves fixed responses and
// records every request target it is asked for, with the request's header
// lines and when it came, so a test sees which pages the browser really
// fetched and what it sent. A response with a delay is sent that long after
// its request came, without holding up other requests; one with later parts
// sends them after the rest, one every `every`, as a server that trickles. A response with
// credentials is sent only to requests that carry them (HTTP basic
// authentication); others get 401 with a challenge. A 200 response's body
// is served in part to a request for a byte range (206), as media players
// ask when they seek.
class HttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::chrono::milliseconds delay{0};
    std::vector<std::string> headers{};  // more header lines, "Name: value"
    std::string credentials = "";        // "user:password", or empty for none asked
    std::vector<std::string> later{};    // more of the body, sent after the rest
    std::chrono::milliseconds every{0};  // before each later part
  };

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;

  // Serves `response` for requests whose path (before any '?') is `path`;
  // anything not set is a 404.
  void Set(const std::string& path, Response response);

  // Request targets seen so far, query strings included, in order.
  std::vector<std::string> Requests() const;
  // How many requests were for exactly `target` (query string included).
  long TimesAsked(const std::string& target) const;
  // Requests(), one an indented line after "requests seen:", for a test's message.
  std::string RequestList() const;
  // The value of header `name` (any case) in each request for `target`
  // (query string included), in order; empty for a request without it.
  std::vector<std::string> HeaderSentWith(const std::string& target, const std::string& name) const;
  // When each request for exactly `target` came, in order.
  std::vector<std::chrono::steady_clock::time_point> RequestTimes(const std::string& target) const;
  // Waits until a request target starting with `prefix` arrives; returns it.
  std::optional<std::string> WaitFor(const std::string& prefix, std::chrono::milliseconds timeout) const;

 private:
  void Serve();
  // Returns false when the connection was handed to a thread of its own.
  bool Answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requests_;
  std::vector<std::string> requestHeaders_;                          // each request's header lines, as sent
  std::vector<std::chrono::steady_clock::time_point> requestTimes_;  // one per request
  std::thread thread_;
  std::vector<std::thread> delayed_;  // touched only by the serving thread and the destructor
};

// "requests seen:" and each request target `server` got, one a line, for a
// failure's message.
std::string RequestsSeen(const HttpServer& server);

// A TCP socket bound to a free port on 127.0.0.1, not yet listening; `port`
// gets its number. Throws std::runtime_error when there is none.
int BindLoopback(int& port);

// A port on 127.0.0.1 where nothing listens (bound, never listened on, and
// kept so for the object's life), for refused connections.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace tollaven::harness
