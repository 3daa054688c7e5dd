// HTTP answers of any shape through the request layer: a local socket answers the request with
// the input's bytes, and the result pair must say what the answer said. The first input byte
// picks the record type asked for (low five bits) and whether the rest is the whole answer as it
// goes on the wire (high bit) or a status in two bytes, then header lines and, after an empty
// line, the body, to which a matching Content-Length is added.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api.h"
#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "engine/json/json.h"
#include "engine/runtime.h"
#include "fuzz_support.h"

using namespace corvane;

namespace {

int listener = -1;
int port = 0;

struct Answer {
  std::string wire;
  // Set when the answer is built here from a status and a body, with no header of the input's.
  std::optional<int> status;
  std::string body;
};

Answer answerOf(uint8_t mode, std::string_view rest) {
  Answer a;
  if (mode & 0x80) {
    a.wire = std::string(rest);
    return a;
  }
  if (rest.size() < 2) rest = std::string_view("\0\0", 2);
  const int status = 100 + (static_cast<uint8_t>(rest[0]) << 8 | static_cast<uint8_t>(rest[1])) % 500;
  rest.remove_prefix(2);
  std::string_view headers;
  std::string_view body = rest;
  if (auto end = rest.find("\r\n\r\n"); end != std::string_view::npos) {
    headers = rest.substr(0, end + 2);
    body = rest.substr(end + 4);
  }
  a.wire = "HTTP/1.1 " + std::to_string(status) + " Reason\r\n" + std::string(headers) +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
  if (headers.empty()) {
    a.status = status;
    a.body = std::string(body);
  }
  return a;
}

// Serves one connection with the answer while the main loop runs, until the result is there.
template <class T>
ApiResult<T> exchange(engine::Task<ApiResult<T>> task, API& api, const std::string& wire) {
  int conn = -1;
  std::string request;
  bool answered = false;
  for (int turn = 0; turn < 20000 && !task.done(); ++turn) {
    if (conn < 0) conn = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    if (conn >= 0 && !answered) {
      char buffer[4096];
      for (ssize_t n; (n = read(conn, buffer, sizeof buffer)) > 0;) request.append(buffer, static_cast<size_t>(n));
      if (request.find("\r\n\r\n") != std::string::npos) {
        std::size_t sent = 0;
        while (sent < wire.size()) {
          ssize_t n = send(conn, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
          if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
          }
          if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
          // The client reads only while the loop runs; let it.
          engine::Runtime::current().runFrame();
        }
        shutdown(conn, SHUT_WR);
        answered = true;
      }
    }
    engine::Runtime::current().runFrame();
    if (!task.done()) api.waitForNetwork(std::chrono::milliseconds(1));
  }
  if (conn >= 0) close(conn);
  if (!task.done()) {
    std::fprintf(stderr, "no result for an answer that was sent whole\n");
    std::abort();
  }
  return task.result();
}

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

bool blankOrNull(std::string_view body) {
  auto begin = body.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return true;
  auto end = body.find_last_not_of(" \t\r\n");
  return body.substr(begin, end - begin + 1) == "null";
}

template <class T>
void check(const Answer& answer) {
  auto api = std::make_shared<API>();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/vantle/operation";
  ApiResult<T> result = exchange(api->get<T>(url, std::nullopt, std::nullopt, 10, 0), *api, answer.wire);
  if (result.value.has_value() == result.error.has_value()) fault("a result must hold exactly one of value and error");
  if (!answer.status) return;
  const int status = *answer.status;
  // Statuses whose answers carry no body, or that are not final, are libcurl's to interpret.
  if (status < 200 || status == 204 || status == 205 || status == 304) return;
  if (result.error && result.error->httpCode != status)
    fault("the error carries status " + std::to_string(result.error->httpCode) + ", the answer " +
          std::to_string(status));
  if (status >= 300) {
    if (!result.error) fault("a failure status gave a value");
    std::optional<ErrorResponse> told;
    if (!blankOrNull(answer.body)) {
      try {
        told = json::read<ErrorResponse>(answer.body);
      } catch (const std::exception&) {
      }
    }
    if (told) {
      told->httpCode = status;
      if (json::writeCompact(*told) != json::writeCompact(*result.error)) fault("the error record is not the body's");
    }
    return;
  }
  if constexpr (std::is_same_v<T, json::Raw>) {
    if (!result.value) fault("an untyped success gave an error");
    return;
  }
  std::optional<T> expected;
  if (!blankOrNull(answer.body)) {
    try {
      expected = json::read<T>(answer.body);
    } catch (const std::exception&) {
    }
  }
  if (expected.has_value() != result.value.has_value()) fault("a success body was read differently");
  if (expected && json::writeCompact(*expected) != json::writeCompact(*result.value))
    fault("a success body gave another record");
}

using Check = void (*)(const Answer&);
const Check CHECKS[] = {
    &check<TitleData>,
    &check<std::vector<CatalogItem>>,
    &check<PlayerStateResponse>,
    &check<PlayerCreatedResponse>,
    &check<PlayerState>,
    &check<std::vector<PlayerState>>,
    &check<std::vector<FolloweeData>>,
    &check<LeaderboardTimeframeSet>,
    &check<std::vector<LeaderboardEntry>>,
    &check<TalerisToken>,
    &check<std::vector<TalerisWearablesResponseItem>>,
    &check<json::Raw>,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::keepOffTheNetwork();
  unsetenv("http_proxy");
  unsetenv("all_proxy");
  unsetenv("ALL_PROXY");
  fuzzing::quietConsole();
  listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listening socket");
    std::abort();
  }
  port = ntohs(address.sin_port);
  static engine::Runtime runtime;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Answer answer = answerOf(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  CHECKS[(data[0] & 0x1f) % std::size(CHECKS)](answer);
  return 0;
}
