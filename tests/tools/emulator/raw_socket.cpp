/*
 * Blocking IPv4 stream socket code that sends raw bytes to a port on the loopback address and
 * splits what comes back into HTTP/1.x replies. Incoming bytes collect in `pending_` until a blank
 * line ends the head, and the rest becomes the reply's body. `readReply` then tops the body up to
 * its Content-Length and puts any surplus back into `pending_`, where the next reply on the same
 * connection starts. Reads are bounded by a deadline on the steady clock.
 */
#include "tools/emulator/raw_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::emulator::testing {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at zero because poll takes a negative timeout as "wait forever".
  return static_cast<int>(std::max<long long>(left, 0));
}

// Appends what arrives before `deadline`; false when the connection ended or nothing came.
bool readInto(int fd, std::string& into, Clock::time_point deadline) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, msLeft(deadline)) <= 0) return false;
  char buffer[16384];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

long contentLength(const std::string& head) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    // Steps past the line break to the start of a header, so the status line is never compared.
    // The last header is still found, as the search needs the break before it, not one after it.
    at += 2;
    static constexpr std::string_view NAME = "content-length:";
    if (head.size() - at >= NAME.size() && strncasecmp(head.c_str() + at, NAME.data(), NAME.size()) == 0)
      return std::strtol(head.c_str() + at + NAME.size(), nullptr, 10);
  }
  return -1;
}

RawConnection::RawConnection(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{5, 0};
  // Set before connect, since on Linux the send timeout bounds connect as well: five seconds for
  // either.
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    close(fd_);
    throw std::runtime_error("connect failed");
  }
}

RawConnection::RawConnection(RawConnection&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
  // Leaves one owner, so the descriptor is closed once.
  other.fd_ = -1;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<RawReply> RawConnection::readHead(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!readInto(fd_, pending_, deadline)) return std::nullopt;
  RawReply reply;
  reply.head = pending_.substr(0, end);
  pending_.erase(0, end + 4);
  // Twelve characters are the shortest head with a full status, "HTTP/1.1 200", where the code
  // starts at index 9.
  if (reply.head.rfind("HTTP/1.", 0) != 0 || reply.head.size() < 12) return std::nullopt;
  reply.status = std::atoi(reply.head.c_str() + 9);
  reply.body = std::move(pending_);
  // A moved-from string has unspecified content, so it is emptied explicitly.
  pending_.clear();
  return reply;
}

bool RawConnection::readSome(RawReply& reply, std::chrono::milliseconds limit) {
  return readInto(fd_, reply.body, Clock::now() + limit);
}

std::optional<RawReply> RawConnection::readReply(std::chrono::milliseconds limit, bool headOnly) {
  // Taken before the head is read, so head and body share one limit.
  const auto deadline = Clock::now() + limit;
  auto reply = readHead(limit);
  if (!reply || headOnly) return reply;
  const long length = contentLength(reply->head);
  while (length > 0 && reply->body.size() < static_cast<std::size_t>(length))
    if (!readInto(fd_, reply->body, deadline)) return std::nullopt;
  // With length 2 and body "hiHTTP", "HTTP" goes back to `pending_` and "hi" stays. Without a
  // Content-Length (-1), the body is left as it came with the head.
  if (length >= 0 && reply->body.size() > static_cast<std::size_t>(length)) {
    pending_ = reply->body.substr(static_cast<std::size_t>(length));
    reply->body.resize(static_cast<std::size_t>(length));
  }
  return reply;
}

std::optional<RawReply> exchange(int port, std::string_view request, std::chrono::milliseconds limit) {
  RawConnection connection(port);
  if (!connection.send(request)) return std::nullopt;
  return connection.readReply(limit);
}

}  // namespace corvane::emulator::testing
