#pragma once

// Raw TCP to the emulator on 127.0.0.1, for requests no HTTP client library would send: bytes
// that are not UTF-8, NULs in headers, truncated requests, connections left half open.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::emulator::testing {

struct RawReply {
  int status = 0;
  std::string head;  // status line and headers, without the blank line
  std::string body;
};

class RawConnection {
 public:
  // Connects (bounded); throws when the emulator cannot be reached.
  explicit RawConnection(int port);
  RawConnection(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  RawConnection& operator=(RawConnection&&) = delete;
  ~RawConnection();

  // False when the emulator closed the connection first.
  bool send(std::string_view bytes);
  // One answer: its head, then a body of its Content-Length (none for `headOnly`); none when the
  // connection ends or `limit` passes first.
  std::optional<RawReply> readReply(std::chrono::milliseconds limit, bool headOnly = false);
  // Reads the head of an answer only; the body is left for readBody.
  std::optional<RawReply> readHead(std::chrono::milliseconds limit);
  // Reads at least one more byte of a body into `reply` (bounded); false when none came.
  bool readSome(RawReply& reply, std::chrono::milliseconds limit);

 private:
  int fd_ = -1;
  std::string pending_;  // bytes read past the head
};

// One request on a fresh connection and its answer (bounded by `limit`).
std::optional<RawReply> exchange(int port, std::string_view request,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10));

// The Content-Length of an answer's head, -1 when it has none.
long contentLength(const std::string& head);

}  // namespace corvane::emulator::testing
