#pragma once
// A tiny HTTP server on 127.0.0.1 for request-layer tests: records what it receives and answers
// each path as the test tells it (status, body, a number of failures first, or no answer at all).
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::apitest {

struct ReceivedRequest {
  std::string method;
  std::string path;
  // The request target as sent, before percent-decoding.
  std::string target;
  httplib::Headers headers;
  std::string body;

  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
  std::size_t headerCount(const std::string& name) const { return headers.count(name); }
};

struct Answer {
  int status = 200;
  std::string body = "{}";
  // Answer the first `failures` requests with failureStatus and failureBody, then as above.
  int failures = 0;
  int failureStatus = 500;
  std::string failureBody;
  // Never answer (until the server is stopped).
  bool hang = false;
};

class TestServer {
 public:
  TestServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    // Each kept-alive connection holds a worker; enough workers for every connection a test opens.
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Without it the answer's second write waits for the client's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored by a server that is not running yet, which would leave join() hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void answer(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
    served_[path] = 0;
  }

  std::vector<ReceivedRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    received_.push_back({req.method, req.path, req.target, req.headers, req.body});
    auto it = answers_.find(req.path);
    Answer a = it == answers_.end() ? Answer{} : it->second;
    int n = served_[req.path]++;
    if (a.hang) {
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
      res.status = 503;
      return;
    }
    bool failing = n < a.failures;
    res.status = failing ? a.failureStatus : a.status;
    const std::string& body = failing ? a.failureBody : a.body;
    if (!body.empty()) res.set_content(body, "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> served_;
  std::vector<ReceivedRequest> received_;
};

}  // namespace corvane::apitest
