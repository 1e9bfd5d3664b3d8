/*
 * Checks which raw HTTP request heads PlainGetTarget accepts, returning the request target, and
 * which it declines with nullopt. A table of named heads feeds one parameterised test. The
 * accepted rows get their target back exactly as sent, with its query, absolute form or high bytes
 * untouched. The declined rows each bend one thing, such as the method, the spacing, the line ends
 * or a header that changes how the request must be handled.
 */
#include "preview/request_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

struct PlainGetCase {
    const char* name;
    std::string head;
    std::optional<std::string> target;  // nullopt: the library answers it

    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a
    // head full of control bytes.
    friend void PrintTo(const PlainGetCase& c, std::ostream* os) { *os << c.name; }
};

class PlainGet : public testing::TestWithParam<PlainGetCase> {};

TEST_P(PlainGet, OnlyAPlainGetIsTheWorkersToAnswer) {
    const auto& c = GetParam();
    const auto target = PlainGetTarget(c.head);
    // Must be an ASSERT: it ends the test on a mismatch, so the dereference below cannot reach an
    // empty optional.
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (c.target) {
        EXPECT_EQ(std::string(*target), *c.target);
    }
}

// Carries its own line end, so a row that adds nothing more still needs one "\r\n" to close the
// head.
const std::string kHost = "Host: 127.0.0.1:6061\r\n";

// The length 21 in control_in_target counts 4 bytes for "GET ", 4 for the target, 9 for the blank
// and version and 4 for the line ends. Without it the string would stop at the NUL. Row names
// become test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Heads, PlainGet,
    testing::Values(
        PlainGetCase{"browser", "GET /TP/10001.jpg HTTP/1.1\r\n" + kHost +
                                    "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: */*\r\n\r\n",
                     "/TP/10001.jpg"},
        PlainGetCase{"no_headers", "GET / HTTP/1.1\r\n\r\n", "/"},
        PlainGetCase{"http_1_0", "GET /index.html HTTP/1.0\r\n\r\n", "/index.html"},
        PlainGetCase{"query_kept_for_the_lookup", "GET /a.png?x=1 HTTP/1.1\r\n" + kHost + "\r\n", "/a.png?x=1"},
        PlainGetCase{"absolute_form", "GET http://menu/a.png HTTP/1.1\r\n\r\n", "http://menu/a.png"},
        PlainGetCase{"tab_and_empty_values", "GET / HTTP/1.1\r\nX-A:\tb\r\nX-B:\r\n\r\n", "/"},
        PlainGetCase{"raw_high_bytes", "GET /\xE8\x8F\x9C.png HTTP/1.1\r\n\r\n", "/\xE8\x8F\x9C.png"},
        // What the worker leaves to the library.
        PlainGetCase{"head_method", "HEAD / HTTP/1.1\r\n\r\n", std::nullopt},
        PlainGetCase{"post", "POST / HTTP/1.1\r\n\r\n", std::nullopt},
        PlainGetCase{"lower_case_method", "get / HTTP/1.1\r\n\r\n", std::nullopt},
        PlainGetCase{"other_version", "GET / HTTP/2.0\r\n\r\n", std::nullopt},
        PlainGetCase{"no_version", "GET /\r\n\r\n", std::nullopt},
        PlainGetCase{"no_target", "GET HTTP/1.1\r\n\r\n", std::nullopt},
        PlainGetCase{"two_blanks", "GET  / HTTP/1.1\r\n\r\n", std::nullopt},
        PlainGetCase{"trailing_blank", "GET / HTTP/1.1 \r\n\r\n", std::nullopt},
        PlainGetCase{"control_in_target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), std::nullopt},
        PlainGetCase{"bare_line_feeds", "GET / HTTP/1.1\n" + std::string("Host: x\n\n"), std::nullopt},
        PlainGetCase{"bare_line_feed_in_a_header", "GET / HTTP/1.1\r\nHost: x\nX: y\r\n\r\n", std::nullopt},
        PlainGetCase{"carriage_return_in_a_value", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", std::nullopt},
        PlainGetCase{"folded_header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", std::nullopt},
        PlainGetCase{"line_without_colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", std::nullopt},
        PlainGetCase{"blank_in_a_name", "GET / HTTP/1.1\r\nX Y: z\r\n\r\n", std::nullopt},
        PlainGetCase{"content_length", "GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", std::nullopt},
        PlainGetCase{"chunked", "GET / HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", std::nullopt},
        PlainGetCase{"expect", "GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", std::nullopt},
        PlainGetCase{"upgrade", "GET / HTTP/1.1\r\nUPGRADE: websocket\r\n\r\n", std::nullopt},
        PlainGetCase{"unfinished", "GET / HTTP/1.1\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv
