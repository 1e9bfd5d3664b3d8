#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A tiny HTTP/1.1 client on raw sockets, for talking to the preview server
// over loopback exactly as a browser would (and as a misbehaving one would).
// It connects to 127.0.0.1 (from 127.0.0.0/8 addresses) or to an address of
// a test's private network namespace.
namespace qv::test {

struct HttpReply {
    bool answered = false;  // some bytes came back before the connection closed
    int status = 0;
    std::string head;       // status line and header lines
    std::string body;

    // The value of the first header of that name (ASCII case ignored), or "".
    std::string Header(std::string_view name) const;
};

// A connected socket to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(uint16_t port);

// As ConnectLoopback, from another loopback address ("127.0.0.2"), so that
// the server sees another client machine (nullptr: the usual one). A
// `receiveBytes` above 0 fixes the socket's receive buffer, so that what the
// server can send ahead of the client's reading stays small.
int ConnectFrom(const char* sourceAddress, uint16_t port, int receiveBytes = 0);

// As ConnectFrom, to another IPv4 address of this machine's own (one in a
// private network namespace of a test).
int ConnectTo(const char* address, uint16_t port, int receiveBytes = 0);

// Reads until the peer closes (or `timeoutMs` passes without data, or an
// error such as a reset). Returns the bytes read; `closed` tells whether the
// peer closed (EOF or reset) rather than the wait timing out.
std::string ReadUntilClosed(int fd, int timeoutMs, bool* closed = nullptr);

bool SendAll(int fd, std::string_view bytes);

HttpReply ParseReply(const std::string& raw);

// Sends the bytes on a new connection and reads the whole answer.
HttpReply Exchange(uint16_t port, std::string_view request, int timeoutMs = 10000);

// method + " " + target + " HTTP/1.1" with a Host header; a body gets a
// Content-Length.
HttpReply Request(uint16_t port, std::string_view method, std::string_view target, std::string_view body = {});

} // namespace qv::test
