// libFuzzer target: the check that picks the requests a serving thread
// answers itself must accept any bytes without crashing, and only ever pick
// a GET whose request line and target are as plain as it promises.
#include "preview/request_head.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool HasHeader(std::string_view head, std::string_view name) {
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        std::string_view line = head.substr(at + 2);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            ::strncasecmp(line.data(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    const auto target = qv::PlainGetTarget(head);
    if (!target) return 0;
    Check(!target->empty());
    Check(std::none_of(target->begin(), target->end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    }));
    const std::string line11 = "GET " + std::string(*target) + " HTTP/1.1\r\n";
    const std::string line10 = "GET " + std::string(*target) + " HTTP/1.0\r\n";
    Check(head.rfind(line11, 0) == 0 || head.rfind(line10, 0) == 0);
    Check(head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0);
    // One blank line, at the end: nothing follows the head.
    Check(head.find("\r\n\r\n") == head.size() - 4);
    Check(head.find('\n') == head.find("\r\n") + 1);
    for (std::string_view name : {"Content-Length", "Transfer-Encoding", "Expect", "Upgrade"})
        Check(!HasHeader(head, name));
    return 0;
}
