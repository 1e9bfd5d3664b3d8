#include "http_client.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

std::string HttpReply::Header(std::string_view name) const {
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        size_t start = pos + 2;
        size_t end = head.find("\r\n", start);
        std::string_view line(head.data() + start, (end == std::string::npos ? head.size() : end) - start);
        size_t colon = line.find(':');
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < colon && same; ++i)
                same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                return std::string(value);
            }
        }
        pos = end;
    }
    return {};
}

namespace {

int Connect(const char* sourceAddress, in_addr_t address, uint16_t port, int receiveBytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Set before connecting, so that the window is offered from the start.
    if (receiveBytes > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    if (sourceAddress) {
        sockaddr_in source {};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, sourceAddress, &source.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = address;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int ConnectLoopback(uint16_t port) { return ConnectFrom(nullptr, port); }

int ConnectFrom(const char* sourceAddress, uint16_t port, int receiveBytes) {
    return Connect(sourceAddress, htonl(INADDR_LOOPBACK), port, receiveBytes);
}

int ConnectTo(const char* address, uint16_t port, int receiveBytes) {
    in_addr target {};
    if (::inet_pton(AF_INET, address, &target) != 1) return -1;
    return Connect(nullptr, target.s_addr, port, receiveBytes);
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string ReadUntilClosed(int fd, int timeoutMs, bool* closed) {
    std::string out;
    char buffer[65536];
    if (closed) *closed = false;
    for (;;) {
        pollfd p {fd, POLLIN, 0};
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return out;  // timed out
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (closed) *closed = true;
            return out;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

HttpReply ParseReply(const std::string& raw) {
    HttpReply reply;
    reply.answered = !raw.empty();
    size_t end = raw.find("\r\n\r\n");
    reply.head = raw.substr(0, end);
    if (end != std::string::npos) reply.body = raw.substr(end + 4);
    if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() >= 12) reply.status = std::atoi(raw.c_str() + 9);
    return reply;
}

HttpReply Exchange(uint16_t port, std::string_view request, int timeoutMs) {
    int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    SendAll(fd, request);
    std::string raw = ReadUntilClosed(fd, timeoutMs);
    ::close(fd);
    return ParseReply(raw);
}

HttpReply Request(uint16_t port, std::string_view method, std::string_view target, std::string_view body) {
    std::string request;
    request.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    if (!body.empty()) request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request.append(body);
    return Exchange(port, request);
}

} // namespace qv::test
