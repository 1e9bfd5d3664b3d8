#include "preview/preview_server.h"

#include "http_client.h"
#include "shaped_link.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <set>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Every thread made while `gRecordBirths` is set notes, on its very first
// instruction, whether SIGPIPE was blocked: a thread is safe from a stray
// SIGPIPE only if it was made with the signal blocked.
namespace {
std::atomic<bool> gRecordBirths{false};
std::atomic<int> gBorn{0};
std::atomic<int> gBornUnblocked{0};

struct Birth {
    void* (*start)(void*);
    void* arg;
};

void* RecordBirth(void* p) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (!sigismember(&mask, SIGPIPE)) ++gBornUnblocked;
    ++gBorn;
    Birth birth = *static_cast<Birth*>(p);
    delete static_cast<Birth*>(p);
    return birth.start(birth.arg);
}
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!gRecordBirths.load()) return real(thread, attr, start, arg);
    auto* birth = new Birth{start, arg};
    const int result = real(thread, attr, &RecordBirth, birth);
    if (result != 0) delete birth;
    return result;
}

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ConnectLoopback;
using test::Exchange;
using test::HttpReply;
using test::ReadUntilClosed;
using test::Request;
using test::SendAll;

// GBK name on disk as the file system spells it (UTF-8).
void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string NotFound(std::string_view decodedGbk) {
    return "The requested URL " + std::string(decodedGbk) + " was not found on this server.";
}

// Waits (bounded) for a condition the server reaches on its own threads.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

const std::string kIndex = "<html><body>menu</body></html>\n";
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(3000, '\xAB');

// A small workspace in a fresh temporary folder, with a secret file beside it
// that no request may reach.
class ServedFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-preview-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mTop = pattern;
        mRoot = mTop / "ws";
        WriteFile(mTop / "secret.txt", "SECRET");
        WriteFile(mRoot / "index.html", kIndex);
        WriteFile(mRoot / "TXT" / "菜品套餐表.txt", Gbk("01套餐一\r\n"));
        WriteFile(mRoot / "TXT" / "菜品套餐内容表.txt", Gbk("0110001\r\n"));
        WriteFile(mRoot / "TXT" / "推荐菜品表.txt", Gbk("10001\r\n"));
        // The recommended-dish contents file is left missing on purpose.
        WriteFile(mRoot / "TXT" / "layout.txt", "002C00100000000220 82  120 45  hsy.png\r\n");
        WriteFile(mRoot / "TP" / "Upper.PNG", kPicture);
        fs::create_directories(mRoot / "TP" / "sub");
    }
    void TearDown() override {
        mServer.reset();
        std::error_code ec;
        fs::remove_all(mTop, ec);
    }

    PreviewServer& Serve(PreviewServerOptions options = {}) {
        options.bindAddress = "127.0.0.1";
        mServer = std::make_unique<PreviewServer>(mRoot, 0, options);
        mServer->Start();
        return *mServer;
    }
    uint16_t Port() const { return mServer->BoundPort(); }

    fs::path mTop;
    fs::path mRoot;
    std::unique_ptr<PreviewServer> mServer;
};

struct ServeCase {
    const char* name;
    std::string method;
    std::string target;  // as sent on the request line
    int status;
    std::string body;    // expected body

    friend void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.method << " " << c.target; }
};

class Requests : public ServedFolder, public testing::WithParamInterface<ServeCase> {};

TEST_P(Requests, AnswerAsTheDeviceExpects) {
    Serve();
    const auto& c = GetParam();
    HttpReply reply = Request(Port(), c.method, c.target);
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.Header("Connection"), "close");
    if (c.status == 200) {
        EXPECT_EQ(reply.Header("Content-Type"), "text/html;Charset=utf-8");
        if (c.method != "HEAD") {
            EXPECT_EQ(reply.Header("Content-Length"), std::to_string(c.body.size()));
        }
    }
    EXPECT_EQ(reply.body.find("SECRET"), std::string::npos);
}

const std::string kSetMeals = Gbk("01套餐一\r\n");

INSTANTIATE_TEST_SUITE_P(
    Served, Requests,
    testing::Values(
        ServeCase{"root", "GET", "/", 200, kIndex},
        ServeCase{"index_by_name", "GET", "/index.html", 200, kIndex},
        ServeCase{"query_is_ignored", "GET", "/index.html?x=1&y=%zz", 200, kIndex},
        ServeCase{"escaped_set_meal_alias", "GET", "/TXT/%E5%A5%97%E9%A4%90%E8%A1%A8%20.txt", 200, kSetMeals},
        ServeCase{"set_meal_file_by_name", "GET", "/TXT/%E8%8F%9C%E5%93%81%E5%A5%97%E9%A4%90%E8%A1%A8.txt", 200,
                  kSetMeals},
        ServeCase{"set_meal_file_raw_utf8", "GET", "/TXT/菜品套餐表.txt", 200, kSetMeals},
        ServeCase{"contents_alias", "GET", "/TXT/套餐内容表.txt", 200, Gbk("0110001\r\n")},
        ServeCase{"recommended_alias", "GET", "/TXT/推荐菜.txt", 200, Gbk("10001\r\n")},
        ServeCase{"case_ignored", "GET", "/tp/upper.png", 200, kPicture},
        ServeCase{"backslash_separates", "GET", "/TP%5CUpper.PNG", 200, kPicture},
        ServeCase{"record_file", "GET", "/txt/LAYOUT.TXT", 200, "002C00100000000220 82  120 45  hsy.png\r\n"},
        ServeCase{"head", "HEAD", "/", 200, ""},
        ServeCase{"post", "POST", "/", 200, kIndex},
        ServeCase{"missing_picture", "GET", "/nothere.png", 404, NotFound("/nothere.png")},
        ServeCase{"missing_chinese_name", "GET", "/TP/%E7%BC%BA.png", 404, NotFound(Gbk("/TP/缺.png"))},
        // The text shows the path as requested, before the mapping.
        ServeCase{"missing_alias_target", "GET", "/TXT/推荐菜内容表.txt", 404, NotFound(Gbk("/TXT/推荐菜内容表.txt"))},
        ServeCase{"not_utf8", "GET", "/TP/%FF%FE.png", 404, NotFound("")},
        ServeCase{"folder", "GET", "/TP", 404, NotFound("/TP")},
        ServeCase{"folder_slash", "GET", "/TP/sub/", 404, NotFound("/TP/sub/")},
        ServeCase{"file_as_folder", "GET", "/index.html/", 404, NotFound("/index.html/")},
        ServeCase{"dot_dot", "GET", "/../secret.txt", 404, NotFound("/../secret.txt")},
        ServeCase{"dot_dot_deeper", "GET", "/TP/../../secret.txt", 404, NotFound("/TP/../../secret.txt")},
        ServeCase{"dot_dot_inside_root", "GET", "/TP/../index.html", 404, NotFound("/TP/../index.html")},
        ServeCase{"escaped_dots", "GET", "/%2e%2e/secret.txt", 404, NotFound("/../secret.txt")},
        ServeCase{"escaped_dots_and_slash", "GET", "/%2E%2E%2Fsecret.txt", 404, NotFound("/../secret.txt")},
        ServeCase{"backslash_dots", "GET", "/..%5Csecret.txt", 404, NotFound("/..\\secret.txt")},
        ServeCase{"raw_backslash_dots", "GET", "/..\\secret.txt", 404, NotFound("/..\\secret.txt")},
        ServeCase{"nul_after_dots", "GET", "/..%00/secret.txt", 404, NotFound(std::string("/..\0/secret.txt", 15))},
        ServeCase{"nul_cuts_nothing", "GET", "/index.html%00.png", 404,
                  NotFound(std::string("/index.html\0.png", 16))},
        ServeCase{"malformed_escape", "GET", "/TP/%zz.png", 500, "The requested URL holds a malformed escape."},
        // The 404 page is HTML: markup in the path is shown, never run.
        ServeCase{"markup_in_path", "GET", "/x%3Cimg%20src=x%20onerror=alert(1)%3E", 404,
                  NotFound("/x&lt;img src=x onerror=alert(1)&gt;")},
        ServeCase{"quotes_in_path", "GET", "/a%26b%22c%27d.png", 404, NotFound("/a&amp;b&quot;c&#39;d.png")},
        // An absolute-form target is served as its path.
        ServeCase{"absolute_form", "GET", "http://127.0.0.1:6061/index.html", 200, kIndex},
        ServeCase{"absolute_form_upper_scheme", "GET", "HTTP://menu/TP/Upper.PNG?x=1", 200, kPicture},
        ServeCase{"absolute_form_no_path", "GET", "http://127.0.0.1:6061", 200, kIndex},
        ServeCase{"other_method", "DELETE", "/index.html", 501, "Only GET, POST and HEAD are served."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServedFolder, PostBodyIsReadAndIgnored) {
    Serve();
    HttpReply reply = Request(Port(), "POST", "/index.html", std::string(100000, 'x'));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kIndex);
    // A chunked body too.
    reply = Exchange(Port(),
                     "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kIndex);
}

TEST_F(ServedFolder, OversizedBodyIsRefused) {
    PreviewServerOptions options;
    options.maxBodyBytes = 1000;
    Serve(options);
    // A declared length over the limit is answered before the body is read.
    HttpReply reply = Request(Port(), "POST", "/", std::string(200000, 'x'));
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(Request(Port(), "POST", "/", std::string(1000, 'x')).status, 200);
    // A chunked body is cut off once it passes the limit.
    std::string chunked = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 50; ++i) chunked += "64\r\n" + std::string(100, 'x') + "\r\n";
    reply = Exchange(Port(), chunked + "0\r\n\r\n");
    EXPECT_NE(reply.status, 200);
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, HeadSendsTheLengthWithoutTheBody) {
    Serve();
    HttpReply reply = Request(Port(), "HEAD", "/TP/Upper.PNG");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("Content-Length"), std::to_string(kPicture.size()));
    EXPECT_TRUE(reply.body.empty());
}

// A plain GET of a file is answered by the serving thread itself, a POST by
// the library: the bytes must be the same, from memory and with sendfile.
TEST_F(ServedFolder, GetAndPostOfAFileGiveTheSameBytes) {
    WriteFile(mRoot / "TP" / "big.jpg", std::string(300000, 'j') + "end");  // beyond the in-memory size
    Serve();
    auto raw = [&](const std::string& requestLine) {
        const int fd = ConnectLoopback(Port());
        SendAll(fd, requestLine + "\r\nHost: x\r\n\r\n");
        std::string bytes = ReadUntilClosed(fd, 10000);
        ::close(fd);
        return bytes;
    };
    for (const std::string target : {"/", "/tp/upper.png", "/TP/big.jpg", "http://menu/TP/big.jpg?x=1",
                                     "/TXT/套餐内容表.txt"})
        for (const std::string version : {"HTTP/1.1", "HTTP/1.0"}) {
            const std::string get = raw("GET " + target + " " + version);
            EXPECT_EQ(get.substr(0, 17), "HTTP/1.1 200 OK\r\n") << target;
            EXPECT_EQ(get, raw("POST " + target + " " + version)) << target << " " << version;
        }
}

// Connects with a small receive window and asks for a file larger than what
// the two sides' buffers hold, so that the server must wait for the reading.
int AskWithSmallWindow(uint16_t port, const char* target) {
    const int fd = test::ConnectFrom(nullptr, port, 256 * 1024);
    SendAll(fd, std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    return fd;
}

TEST_F(ServedFolder, StalledDownloadIsDroppedAfterTheTimeOut) {
    WriteFile(mRoot / "TP" / "big.jpg", std::string(16 << 20, 'j'));
    PreviewServerOptions options;
    options.connectionTimeoutSeconds = 1;
    PreviewServer& server = Serve(options);
    const int stalled = AskWithSmallWindow(Port(), "/TP/big.jpg");
    char first[16];
    ASSERT_GT(::recv(stalled, first, sizeof first, 0), 0);  // the answer has begun; never read on
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
    bool closed = false;
    const std::string rest = ReadUntilClosed(stalled, 10000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(rest.size(), size_t{16 << 20} - sizeof first) << "the stalled download was finished";
    ::close(stalled);
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);
}

TEST_F(ServedFolder, ReaderThatKeepsReadingGetsTheWholeFilePastTheTimeOut) {
    std::string picture(12 << 20, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i % 251);
    WriteFile(mRoot / "TP" / "big.jpg", picture);
    PreviewServerOptions options;
    options.connectionTimeoutSeconds = 2;
    Serve(options);
    const int slow = AskWithSmallWindow(Port(), "/TP/big.jpg");
    // A quarter of a megabyte every tenth of a second: the server waits on
    // the client for longer than the time-out in all, never that long at once.
    std::string got;
    char buffer[65536];
    for (size_t burst = 0;; burst += 256 << 10) {
        while (got.size() < burst) {
            const ssize_t n = ::recv(slow, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        if (got.size() < burst) break;  // closed
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::close(slow);
    HttpReply reply = test::ParseReply(got);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), picture.size());
    EXPECT_TRUE(reply.body == picture);
}

// A phone on a weak link: the answer leaves far more slowly than the socket's
// buffer fills, so the socket takes more only every few seconds. A reader that
// keeps taking bytes gets the whole file however long that takes, and one that
// takes nothing is still dropped after the time-out. GET is answered by the
// worker itself, POST by the library; a file leaves from memory or with sendfile.
struct SlowLinkCase {
    const char* name;
    const char* method;
    size_t inlineFileBytes;

    friend void PrintTo(const SlowLinkCase& c, std::ostream* os) { *os << c.name; }
};

class SlowLink : public ServedFolder, public testing::WithParamInterface<SlowLinkCase> {
protected:
    // 64 kbit/s is 8 KB a second; a socket that holds 48 KB takes more only
    // after a third of it has drained, about two seconds later: twice the
    // time-out.
    static constexpr const char* kRate = "64kbit";
    static constexpr int kSendBuffer = 48 * 1024;
    static constexpr size_t kFileBytes = 60 * 1024;

    void SetUp() override {
        ServedFolder::SetUp();
        mLink = std::make_unique<test::ShapedLink>(kRate, kSendBuffer);
        if (!mLink->Possible()) GTEST_SKIP() << mLink->Problem();
        ASSERT_EQ(mLink->Problem(), "");
        mPicture.resize(kFileBytes);
        for (size_t i = 0; i < mPicture.size(); ++i) mPicture[i] = static_cast<char>(i * 7 % 253);
        WriteFile(mRoot / "TP" / "far.jpg", mPicture);
        PreviewServerOptions options;
        options.bindAddress = test::ShapedLink::kServerAddress;
        options.connectionTimeoutSeconds = 1;
        options.inlineFileBytes = GetParam().inlineFileBytes;
        mServer = std::make_unique<PreviewServer>(mRoot, 0, options);
        mServer->Start();
        mLink->EnterClientSide();
    }
    void TearDown() override {
        ServedFolder::TearDown();  // the server's sockets close within the namespace
        mLink.reset();
    }

    // Asks for the picture on a new connection (`receiveBytes` above 0 fixes
    // the client's receive buffer).
    int Ask(int receiveBytes = 0) {
        const int fd = test::ConnectTo(test::ShapedLink::kServerAddress, Port(), receiveBytes);
        EXPECT_GE(fd, 0);
        SendAll(fd, std::string(GetParam().method) + " /TP/far.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
        return fd;
    }

    std::unique_ptr<test::ShapedLink> mLink;
    std::string mPicture;
};

TEST_P(SlowLink, ReaderThatKeepsTakingBytesIsNeverCut) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = Ask();
    bool closed = false;
    const std::string raw = ReadUntilClosed(fd, 20000, &closed);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    HttpReply reply = test::ParseReply(raw);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), mPicture.size()) << "cut after " << ms << " ms";
    EXPECT_TRUE(reply.body == mPicture);
    // The link is what made the answer take several time-outs.
    EXPECT_GT(took, std::chrono::seconds(3));
    RecordProperty("milliseconds", static_cast<int>(ms));
}

// The worker closes its own connections, the library those it serves.
class SilentClient : public SlowLink {};

TEST_P(SilentClient, IsDroppedAfterTheTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = Ask(4096);  // a window of a few KB, soon full
    auto waitFor = [&](unsigned open) {
        while (mServer->OpenConnections() != open && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return mServer->OpenConnections() == open;
    };
    ASSERT_TRUE(waitFor(1));
    const bool dropped = waitFor(0);
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(dropped) << "a client that reads nothing was held for 15 s";
    EXPECT_GE(held, std::chrono::milliseconds(900)) << "dropped before the time-out";
    RecordProperty("held_milliseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()));
    bool closed = false;
    const std::string raw = ReadUntilClosed(fd, 20000, &closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_LT(raw.size(), mPicture.size());
}

INSTANTIATE_TEST_SUITE_P(Served, SilentClient,
                         testing::Values(SlowLinkCase{"get_with_sendfile", "GET", 0},
                                         SlowLinkCase{"post_with_sendfile", "POST", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Served, SlowLink,
                         testing::Values(SlowLinkCase{"get_with_sendfile", "GET", 0},
                                         SlowLinkCase{"get_from_memory", "GET", size_t{1} << 20},
                                         SlowLinkCase{"post_with_sendfile", "POST", 0},
                                         SlowLinkCase{"post_from_memory", "POST", size_t{1} << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServedFolder, UnreadableFileIsAnInternalError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteFile(mRoot / "locked.html", "x");
    fs::permissions(mRoot / "locked.html", fs::perms::none);
    Serve();
    EXPECT_EQ(Request(Port(), "GET", "/locked.html").status, 500);
}

TEST_F(ServedFolder, FifoIsNotAFileAndDoesNotBlock) {
    ASSERT_EQ(::mkfifo((mRoot / "pipe").c_str(), 0644), 0);
    Serve();
    EXPECT_EQ(Request(Port(), "GET", "/pipe").status, 404);
}

TEST_F(ServedFolder, GarbageRequestsNeverStopTheServer) {
    Serve();
    const std::vector<std::string> garbage = {
        std::string("\0\0\0\0\r\n\r\n", 8),
        "GET\r\n\r\n",
        "GET  HTTP/1.1\r\n\r\n",
        "GET / HTTP/9.9\r\n\r\n",
        std::string("GET /a\0b HTTP/1.1\r\nHost: x\r\n\r\n", 30),
        "GET /\xFF\xFE\x80 HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET %%%%%%%% HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(70000, 'b') + "\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "\r\n\r\n\r\n",
        "GET / HTTP/1.1\r\n",  // never finished: ends when the client closes
    };
    for (const auto& request : garbage) {
        HttpReply reply = Exchange(Port(), request, 3000);
        EXPECT_TRUE(!reply.answered || reply.status >= 400) << request.substr(0, 40);
        ASSERT_EQ(Request(Port(), "GET", "/").status, 200) << "after " << request.substr(0, 40);
    }
}

TEST_F(ServedFolder, LongHeaderIsRefused) {
    Serve();
    HttpReply reply = Exchange(Port(), "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(70000, 'b') + "\r\n\r\n");
    if (reply.answered) {
        EXPECT_GE(reply.status, 400);
    }
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, ConnectionsBeyondTheLimitAreTurnedAway) {
    PreviewServerOptions options;
    options.connectionLimit = 2;
    options.overflowAllowance = 1;
    options.perAddressLimit = 0;
    PreviewServer& server = Serve(options);

    int idle1 = ConnectLoopback(Port());
    int idle2 = ConnectLoopback(Port());
    ASSERT_GE(idle1, 0);
    ASSERT_GE(idle2, 0);
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 2; }));

    // Within the allowance: accepted only to be told the server is busy.
    int busy = ConnectLoopback(Port());
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 3; }));
    ASSERT_TRUE(SendAll(busy, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    HttpReply reply = test::ParseReply(ReadUntilClosed(busy, 10000));
    EXPECT_EQ(reply.status, 503);

    // Beyond it: closed at once, nothing sent.
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 2; }));
    int second = ConnectLoopback(Port());
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 3; }));
    int third = ConnectLoopback(Port());
    bool closed = false;
    SendAll(third, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(ReadUntilClosed(third, 10000, &closed), "");
    EXPECT_TRUE(closed);

    for (int fd : {idle1, idle2, busy, second, third}) ::close(fd);
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, OneAddressCannotTakeEverySlot) {
    PreviewServerOptions options;
    options.perAddressLimit = 1;
    PreviewServer& server = Serve(options);
    int idle = ConnectLoopback(Port());
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 1; }));
    bool closed = false;
    int refused = ConnectLoopback(Port());
    SendAll(refused, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(ReadUntilClosed(refused, 10000, &closed), "");
    EXPECT_TRUE(closed);
    ::close(refused);
    ::close(idle);
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, IdleConnectionTimesOutWhileOthersAreServed) {
    PreviewServerOptions options;
    options.connectionTimeoutSeconds = 1;
    PreviewServer& server = Serve(options);
    int idle = ConnectLoopback(Port());
    ASSERT_GE(idle, 0);
    SendAll(idle, "GET / HTTP/1.1\r\n");  // a request begun and never finished
    ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 1; }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
    bool closed = false;
    EXPECT_EQ(ReadUntilClosed(idle, 15000, &closed), "");
    EXPECT_TRUE(closed) << "the idle connection was not dropped";
    ::close(idle);
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
}

// The library reads a request's body: one that stops coming is dropped too.
TEST_F(ServedFolder, BodyThatStopsComingIsDroppedAfterTheTimeOut) {
    PreviewServerOptions options;
    options.connectionTimeoutSeconds = 1;
    PreviewServer& server = Serve(options);
    const auto start = std::chrono::steady_clock::now();
    const int fd = ConnectLoopback(Port());
    ASSERT_TRUE(SendAll(fd, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n0123456789"));
    bool closed = false;
    ReadUntilClosed(fd, 15000, &closed);
    const auto held = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_TRUE(closed) << "a body that stopped coming held its connection for 15 s";
    EXPECT_GE(held, std::chrono::milliseconds(900)) << "dropped before the time-out";
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

// Whether a file leaves from memory (read once from the opened descriptor)
// or with sendfile, a save renaming a new version over it never tears it.
class SaveRacing : public ServedFolder, public testing::WithParamInterface<size_t> {};

TEST_P(SaveRacing, FetchesNeverTearAFile) {
    PreviewServerOptions options;
    options.connectionLimit = 200;
    options.inlineFileBytes = GetParam();
    Serve(options);
    const fs::path record = mRoot / "TXT" / "layout.txt";
    std::string oldBytes, newBytes;
    for (int i = 0; i < 4000; ++i) oldBytes += "002V0010000000010 20  100 100 10001.jpg\r\n";
    for (int i = 0; i < 3000; ++i) newBytes += "002V0010000100030 40  200 200 10002.png  N\r\n";
    WriteFileAtomic(record, oldBytes);

    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::string saveFailure;
    std::thread saver([&] {
        try {
            while (!done.load()) {
                WriteFileAtomic(record, saves % 2 ? oldBytes : newBytes);
                ++saves;
            }
        } catch (const std::exception& e) {
            saveFailure = e.what();
        }
    });

    constexpr int kFetchers = 50;
    std::vector<HttpReply> replies(kFetchers * 3);
    std::vector<std::thread> fetchers;
    for (int t = 0; t < kFetchers; ++t)
        fetchers.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) replies[t * 3 + k] = Request(Port(), "GET", "/TXT/layout.txt");
        });
    for (auto& f : fetchers) f.join();
    done = true;
    saver.join();

    EXPECT_EQ(saveFailure, "");
    EXPECT_GT(saves.load(), 1);
    int olds = 0, news = 0;
    for (const auto& reply : replies) {
        ASSERT_EQ(reply.status, 200);
        bool whole = reply.body == oldBytes || reply.body == newBytes;
        ASSERT_TRUE(whole) << "torn body of " << reply.body.size() << " bytes";
        (reply.body == oldBytes ? olds : news)++;
    }
    RecordProperty("old_bodies", olds);
    RecordProperty("new_bodies", news);
}

INSTANTIATE_TEST_SUITE_P(Served, SaveRacing, testing::Values(size_t{0}, size_t{1} << 20),
                         [](const auto& info) { return info.param ? "from_memory" : "with_sendfile"; });

TEST_F(ServedFolder, StartStopAndRestart) {
    PreviewServer& server = Serve();
    EXPECT_TRUE(server.IsRunning());
    uint16_t port = Port();
    EXPECT_EQ(server.BoundAddress(), "127.0.0.1:" + std::to_string(port));
    server.Start();  // already running: nothing happens
    EXPECT_EQ(server.BoundPort(), port);

    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(server.BoundAddress(), "");
    EXPECT_LT(ConnectLoopback(port), 0);
    server.Stop();  // idempotent
    EXPECT_FALSE(server.IsRunning());

    server.Start();
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(Request(server.BoundPort(), "GET", "/").body, kIndex);
}

TEST_F(ServedFolder, StoppingRightAfterStartingNeverAbortsTheEditor) {
    // Stopping wakes each worker while its listening socket is being taken
    // out of its event set; the socket must stay open until the worker is
    // gone, or the library aborts the whole process.
    PreviewServer server(mRoot, 0);
    for (int round = 0; round < 300; ++round) {
        server.Start();
        ASSERT_TRUE(server.IsRunning());
        server.Stop();
        ASSERT_FALSE(server.IsRunning());
    }
}

TEST_F(ServedFolder, DocumentRootIsTakenAtStart) {
    PreviewServer& server = Serve();
    fs::path other = mTop / "other";
    WriteFile(other / "index.html", "other");
    server.SetDocumentRoot(other);
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);  // the running server keeps its root
    server.Stop();
    server.Start();
    EXPECT_EQ(Request(server.BoundPort(), "GET", "/").body, "other");
}

TEST_F(ServedFolder, StopDoesNotHangOnAStalledDownload) {
    WriteFile(mRoot / "TP" / "big.jpg", std::string(8 << 20, 'j'));
    PreviewServer& server = Serve();
    int slow = ConnectLoopback(Port());
    SendAll(slow, "GET /TP/big.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
    char first[16];
    ASSERT_GT(::recv(slow, first, sizeof first, 0), 0);  // the answer has begun; never read the rest
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    bool closed = false;
    ReadUntilClosed(slow, 10000, &closed);
    EXPECT_TRUE(closed);
    ::close(slow);
}

TEST_F(ServedFolder, ClientsVanishingMidDownloadNeverStopTheServer) {
    // A browser closed in the middle of a picture resets the connection; the
    // next write to it must fail quietly, not end the editor with SIGPIPE.
    WriteFile(mRoot / "TP" / "big.jpg", std::string(8 << 20, 'j'));
    Serve();
    for (int i = 0; i < 20; ++i) {
        int client = ConnectLoopback(Port());
        ASSERT_GE(client, 0);
        SendAll(client, "GET /TP/big.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
        char first[16];
        ASSERT_GT(::recv(client, first, sizeof first, 0), 0);
        linger reset {1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(client);
    }
    EXPECT_TRUE(Eventually([&] { return mServer->OpenConnections() == 0; }));
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);
}

TEST_F(ServedFolder, ConnectionsWaitWhileDescriptorsRunOutAndAreServedAfter) {
    Serve();
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Take every free descriptor but one, and the client takes that one: the
    // server then has none left to accept with.
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    ASSERT_FALSE(filler.empty());
    ::close(filler.back());
    filler.pop_back();
    const int client = ConnectLoopback(Port());
    ASSERT_GE(client, 0);
    SendAll(client, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let accepting fail for a while

    for (int fd : filler) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    bool closed = false;
    const std::string reply = ReadUntilClosed(client, 10000, &closed);
    ::close(client);
    EXPECT_TRUE(closed);
    EXPECT_NE(reply.find("200 OK"), std::string::npos) << reply;
    EXPECT_TRUE(reply.ends_with(kIndex)) << reply;
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);
}

// A request target and its answer.
struct PathCase {
    const char* name;
    std::string target;
    int status;
    std::string body;  // for 404: the text of a missing file

    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.target; }
};

// Links in a workspace copied from elsewhere: one that stays inside works,
// one that leads out is not there, in any letter case.
class Links : public ServedFolder, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ServedFolder::SetUp();
        WriteFile(mTop / "outside" / "leak.txt", "SECRET");
        fs::create_symlink(mTop / "secret.txt", mRoot / "passwd_link");
        fs::create_symlink("../secret.txt", mRoot / "up_link");
        fs::create_symlink(mTop / "outside", mRoot / "outside_dir");
        fs::create_symlink("../../outside", mRoot / "TP" / "deep_link");
        fs::create_symlink("/proc/self/root" + (mTop / "secret.txt").string(), mRoot / "magic_link");
        fs::create_symlink("../index.html", mRoot / "TP" / "inside_link");
        fs::create_symlink("../TXT", mRoot / "TP" / "Inside_Dir");
    }
};

TEST_P(Links, LeadNowhereOutsideTheWorkspace) {
    Serve();
    const auto& c = GetParam();
    HttpReply reply = Request(Port(), "GET", c.target);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Served, Links,
    testing::Values(
        PathCase{"file_outside", "/passwd_link", 404, NotFound("/passwd_link")},
        PathCase{"file_outside_other_case", "/PASSWD_LINK", 404, NotFound("/PASSWD_LINK")},
        PathCase{"relative_file_outside", "/up_link", 404, NotFound("/up_link")},
        PathCase{"folder_outside", "/outside_dir/leak.txt", 404, NotFound("/outside_dir/leak.txt")},
        PathCase{"folder_outside_other_case", "/Outside_Dir/LEAK.TXT", 404, NotFound("/Outside_Dir/LEAK.TXT")},
        PathCase{"folder_outside_deeper", "/tp/deep_link/leak.txt", 404, NotFound("/tp/deep_link/leak.txt")},
        PathCase{"through_proc", "/magic_link", 404, NotFound("/magic_link")},
        PathCase{"file_inside", "/TP/inside_link", 200, kIndex},
        PathCase{"file_inside_other_case", "/tp/INSIDE_LINK", 200, kIndex},
        PathCase{"folder_inside", "/tp/inside_dir/LAYOUT.TXT", 200, "002C00100000000220 82  120 45  hsy.png\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The editor's log folder (its exception log, the screenshots of the
// operator's desktop) and programs are never served, whichever road the
// request takes, and the files the device needs still are, even where a copy
// from a FAT stick marked them all executable.
const std::string kElf = std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + std::string(5000, '\x90');
const std::string kScript = "#!/bin/sh\nexec ./QVEdit\n";
const std::string kLog = "    1 2027-01-02 08:00:00 QV-58 EInOutError:/home/menu/TXT/layout.txt\r\n";
const std::string kShot = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(2000, 's');

class PrivateFiles : public ServedFolder, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ServedFolder::SetUp();
        WriteFile(mRoot / "log" / "QVEdit.txt", kLog);
        WriteFile(mRoot / "log" / "QVEdit1.JPG", kShot);
        WriteFile(mRoot / "QVEdit", kElf);
        WriteFile(mRoot / "TP" / "QVEdit.bak", kElf);  // a program under any name, without execute bits
        WriteFile(mRoot / "start.sh", kScript);
        WriteFile(mRoot / "logo.png", kPicture);
        WriteFile(mRoot / "TP" / "log" / "x.png", kPicture);  // only the workspace's own log folder is private
        fs::create_symlink("../log", mRoot / "TP" / "shots");
        fs::create_symlink("../log/QVEdit1.JPG", mRoot / "TP" / "shot.jpg");
        const auto all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& p : {mRoot / "QVEdit", mRoot / "start.sh", mRoot / "index.html", mRoot / "TP" / "Upper.PNG",
                                  mRoot / "TXT" / "layout.txt"})
            fs::permissions(p, all);
    }
};

TEST_P(PrivateFiles, StayOffTheNetwork) {
    Serve();
    const auto& c = GetParam();
    // GET is answered by the worker itself, POST and HEAD by the library.
    for (const char* method : {"GET", "POST", "HEAD"}) {
        HttpReply reply = Request(Port(), method, c.target);
        EXPECT_EQ(reply.status, c.status) << method;
        EXPECT_EQ(reply.body, std::string(method) == "HEAD" ? "" : c.body) << method;
    }
}

const std::string kLayout = "002C00100000000220 82  120 45  hsy.png\r\n";

INSTANTIATE_TEST_SUITE_P(
    Served, PrivateFiles,
    testing::Values(
        PathCase{"exception_log", "/log/QVEdit.txt", 404, NotFound("/log/QVEdit.txt")},
        PathCase{"screenshot", "/log/QVEdit1.JPG", 404, NotFound("/log/QVEdit1.JPG")},
        PathCase{"log_other_case", "/LOG/qvedit.TXT", 404, NotFound("/LOG/qvedit.TXT")},
        PathCase{"log_mixed_case", "/Log/QVEdit1.jpg", 404, NotFound("/Log/QVEdit1.jpg")},
        PathCase{"log_escaped", "/%6C%6F%67/QVEdit.txt", 404, NotFound("/log/QVEdit.txt")},
        PathCase{"log_escaped_slash", "/log%2FQVEdit.txt", 404, NotFound("/log/QVEdit.txt")},
        PathCase{"log_backslash", "/log%5CQVEdit.txt", 404, NotFound("/log\\QVEdit.txt")},
        PathCase{"log_raw_backslash", "/log\\QVEdit1.JPG", 404, NotFound("/log\\QVEdit1.JPG")},
        PathCase{"log_leading_backslash", "/\\log\\QVEdit.txt", 404, NotFound("/\\log\\QVEdit.txt")},
        PathCase{"log_double_slash", "//log//QVEdit.txt", 404, NotFound("//log//QVEdit.txt")},
        PathCase{"log_dot_segment", "/./log/./QVEdit.txt", 404, NotFound("/./log/./QVEdit.txt")},
        PathCase{"log_through_dot_dot", "/TP/../log/QVEdit.txt", 404, NotFound("/TP/../log/QVEdit.txt")},
        PathCase{"log_absolute_form", "http://menu/log/QVEdit.txt", 404, NotFound("/log/QVEdit.txt")},
        PathCase{"log_absolute_form_other_case", "HTTP://menu:6061//LOG/QVEdit1.JPG?x=1", 404,
                    NotFound("//LOG/QVEdit1.JPG")},
        PathCase{"log_through_folder_link", "/TP/shots/QVEdit.txt", 404, NotFound("/TP/shots/QVEdit.txt")},
        PathCase{"log_through_folder_link_other_case", "/tp/SHOTS/qvedit1.jpg", 404,
                    NotFound("/tp/SHOTS/qvedit1.jpg")},
        PathCase{"log_through_file_link", "/TP/shot.jpg", 404, NotFound("/TP/shot.jpg")},
        PathCase{"log_folder", "/log", 404, NotFound("/log")},
        PathCase{"program", "/QVEdit", 404, NotFound("/QVEdit")},
        PathCase{"program_other_case", "/qvedit", 404, NotFound("/qvedit")},
        PathCase{"program_escaped", "/%51VEdit", 404, NotFound("/QVEdit")},
        PathCase{"program_absolute_form", "http://menu/QVEDIT", 404, NotFound("/QVEDIT")},
        PathCase{"program_leading_backslash", "/%5CQVEdit", 404, NotFound("/\\QVEdit")},
        PathCase{"program_without_execute_bits", "/TP/QVEdit.bak", 404, NotFound("/TP/QVEdit.bak")},
        PathCase{"script", "/start.sh", 404, NotFound("/start.sh")},
        // What the device needs is served, execute bits or not.
        PathCase{"index", "/", 200, kIndex},
        PathCase{"picture", "/tp/upper.png", 200, kPicture},
        PathCase{"record_file", "/TXT/layout.txt", 200, kLayout},
        PathCase{"name_beginning_with_log", "/logo.png", 200, kPicture},
        PathCase{"log_folder_elsewhere", "/TP/log/x.png", 200, kPicture}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests whose framing is broken get one answer, refusing them.
struct FramingCase {
    const char* name;
    std::string request;
    int status;

    friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

class Framing : public ServedFolder, public testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, BrokenFramingGetsOneRefusal) {
    Serve();
    const auto& c = GetParam();
    const int fd = ConnectLoopback(Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.request);
    bool closed = false;
    const std::string raw = ReadUntilClosed(fd, 10000, &closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    HttpReply reply = test::ParseReply(raw);
    EXPECT_EQ(reply.status, c.status) << raw;
    size_t lines = 0;
    for (size_t at = raw.find("HTTP/1."); at != std::string::npos; at = raw.find("HTTP/1.", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << raw;
    EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.body.size())) << raw;
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Served, Framing,
    testing::Values(
        FramingCase{"negative_length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        FramingCase{"two_lengths", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", 400},
        FramingCase{"length_too_long", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        FramingCase{"length_not_a_number", "POST / HTTP/1.1\r\nHost: x\r\ncontent-length: 3x\r\n\r\nabc", 400},
        FramingCase{"unknown_coding", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc", 501},
        FramingCase{"coding_list", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
        FramingCase{"body_over_the_limit", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n", 413},
        FramingCase{"body_over_the_limit_expecting_continue",
                    "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\nExpect: 100-continue\r\n\r\n", 413},
        FramingCase{"same_length_twice", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 200},
        FramingCase{"chunked", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n0\r\n\r\n", 200}),
    [](const auto& info) { return std::string(info.param.name); });

// True once the server has closed the socket (EOF or reset), without waiting.
bool ClosedByServer(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

TEST_F(ServedFolder, RequestHeadMustArriveInTimeHoweverItTrickles) {
    PreviewServerOptions options;
    options.requestHeadSeconds = 1;
    options.connectionTimeoutSeconds = 30;
    PreviewServer& server = Serve(options);
    const int slow = ConnectLoopback(Port());
    ASSERT_GE(slow, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendAll(slow, "GET / HTTP/1.1\r\n"));
    bool closed = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if ((closed = ClosedByServer(slow))) break;
        SendAll(slow, "X-Slow: 1\r\n");  // each line is activity: the idle time-out never comes
    }
    const auto held = std::chrono::steady_clock::now() - start;
    ::close(slow);
    EXPECT_TRUE(closed) << "a head trickling in held its connection for 8 s";
    EXPECT_GE(held, std::chrono::milliseconds(900));
    EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, ClientClosingWithItsHeadUnfinishedFreesItsSlotAtOnce) {
    PreviewServerOptions options;
    options.connectionTimeoutSeconds = 30;
    options.requestHeadSeconds = 30;
    PreviewServer& server = Serve(options);
    for (const char* begun : {"GET / HTTP/1.1\r\n", "GET / HTTP/1.1\r\nHost: x\r\n"}) {
        const int client = ConnectLoopback(Port());
        ASSERT_GE(client, 0);
        SendAll(client, begun);
        ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 1; }));
        ::close(client);
        EXPECT_TRUE(Eventually([&] { return server.OpenConnections() == 0; })) << begun;
    }
    EXPECT_EQ(Request(Port(), "GET", "/").status, 200);
}

TEST_F(ServedFolder, SlowSendersFromAFewAddressesNeverLockANewOneOut) {
    PreviewServerOptions options;
    options.connectionLimit = 60;
    options.overflowAllowance = 4;
    options.perAddressLimit = 30;
    options.reservedSlots = 12;
    options.crowdedAddressLimit = 3;
    PreviewServer& server = Serve(options);

    // Five addresses with 30 connections each, every one sending a header
    // line every 200 ms and never finishing; a connection the server closes
    // is opened again at once.
    const char* const addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    std::atomic<bool> stop{false};
    std::atomic<int> held{0};
    std::thread senders([&] {
        std::vector<int> fds(150, -1);
        while (!stop.load()) {
            int open = 0;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] >= 0 && (ClosedByServer(fds[i]) || !SendAll(fds[i], "X-Slow: 1\r\n"))) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
                if (fds[i] < 0 && (fds[i] = test::ConnectFrom(addresses[i / 30], Port())) >= 0)
                    SendAll(fds[i], "GET / HTTP/1.1\r\n");
                open += fds[i] >= 0;
            }
            held = open;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    });
    const bool filled = Eventually([&] { return server.OpenConnections() >= 50; });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // let them press for a while

    std::vector<long long> waits;
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        HttpReply reply = Exchange(Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 1000);
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        EXPECT_EQ(reply.status, 200) << "fresh client " << i << " after " << waits.back() << " ms";
        EXPECT_EQ(reply.body, kIndex);
        EXPECT_LT(waits.back(), 1000);
    }
    stop = true;
    senders.join();
    EXPECT_TRUE(filled);
    RecordProperty("slow_connections_held", held.load());
}

TEST_F(ServedFolder, FileRenamedIntoAFolderIsFoundAtOnceInAnyCase) {
    // The case-insensitive search keeps folder listings; a save renames a
    // new file into TXT, and the very next request must find it: once into
    // a folder left alone long enough for its listing to be kept, then in
    // quick turns.
    Serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (int i = 0; i < 40; ++i) {
        const std::string name = "new" + std::to_string(i) + ".txt";
        const std::string asked = "/txt/NEW" + std::to_string(i) + ".TXT";
        ASSERT_EQ(Request(Port(), "GET", asked).status, 404) << name;
        WriteFileAtomic(mRoot / "TXT" / name, name);
        HttpReply reply = Request(Port(), "GET", asked);
        ASSERT_EQ(reply.status, 200) << name;
        EXPECT_EQ(reply.body, name);
        fs::remove(mRoot / "TXT" / name);
        ASSERT_EQ(Request(Port(), "GET", asked).status, 404) << name;
    }
}

TEST_F(ServedFolder, EveryServingThreadStartsWithSigpipeBlocked) {
    // The editor starts the server from a thread where SIGPIPE is not blocked.
    sigset_t pipe, saved;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, &saved);
    gBorn = 0;
    gBornUnblocked = 0;
    gRecordBirths = true;
    PreviewServerOptions options;
    options.threads = 4;
    Serve(options);
    gRecordBirths = false;
    EXPECT_TRUE(Eventually([] { return gBorn.load() >= 4; }));
    EXPECT_EQ(gBornUnblocked.load(), 0);
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_FALSE(sigismember(&now, SIGPIPE)) << "the starting thread's mask is left as it was";
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);
}

std::set<pid_t> ThreadsOfThisProcess() {
    std::set<pid_t> threads;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) threads.insert(std::stoi(entry.path().filename()));
    return threads;
}

TEST_F(ServedFolder, SigpipeOnAServingThreadNeverEndsTheEditor) {
    // Which write meets a reset peer is a matter of timing; whatever thread
    // it is, a SIGPIPE raised there must not take the process down.
    std::set<pid_t> before = ThreadsOfThisProcess();
    Serve();
    int signalled = 0;
    for (pid_t thread : ThreadsOfThisProcess()) {
        if (before.count(thread)) continue;
        ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), thread, SIGPIPE), 0);
        ++signalled;
    }
    EXPECT_GT(signalled, 0);
    EXPECT_EQ(Request(Port(), "GET", "/").body, kIndex);
}

TEST_F(ServedFolder, PortInUseIsASocketError) {
    // Another program's socket, and one that offers to share the port (as
    // the server's own workers do with each other).
    for (const bool share : {false, true}) {
        int taken = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        if (share) ::setsockopt(taken, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(taken, 4), 0);
        socklen_t length = sizeof addr;
        ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &length);
        uint16_t port = ntohs(addr.sin_port);

        PreviewServer server(mRoot, port);
        try {
            server.Start();
            ADD_FAILURE() << "started on a port in use, sharing " << share;
        } catch (const ESocketError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(port)), std::string::npos) << e.what();
        }
        EXPECT_FALSE(server.IsRunning());
        ::close(taken);
        server.Start();  // free now
        EXPECT_TRUE(server.IsRunning());
    }
}

// A port nothing holds now (another test may take it before it is used).
uint16_t FreePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(probe);
    return ntohs(addr.sin_port);
}

// The server button pressed again and again on the editor's fixed port: the
// port is free again as soon as Stop returns, with connections just served.
TEST_F(ServedFolder, RestartsAtOnceOnItsOwnPort) {
    PreviewServerOptions options;
    options.bindAddress = "127.0.0.1";
    const uint16_t port = FreePort();
    PreviewServer server(mRoot, port, options);
    for (int round = 0; round < 30; ++round) {
        ASSERT_NO_THROW(server.Start()) << "round " << round;
        ASSERT_EQ(Request(port, "GET", "/").body, kIndex) << "round " << round;
        server.Stop();
    }
}

// Two servers started on one port at the same moment: the second must never
// join the first's sockets unnoticed (both may give up, as in a port in use).
TEST_F(ServedFolder, ServersStartingAtOnceNeverShareAPort) {
    for (int round = 0; round < 20; ++round) {
        const uint16_t port = FreePort();
        PreviewServerOptions options;
        options.bindAddress = "127.0.0.1";
        PreviewServer a(mRoot, port, options), b(mRoot, port, options);
        std::atomic<int> ready{0};
        auto start = [&](PreviewServer& server) {
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                server.Start();
            } catch (const ESocketError&) {
            }
        };
        std::thread first(start, std::ref(a)), second(start, std::ref(b));
        first.join();
        second.join();
        ASSERT_FALSE(a.IsRunning() && b.IsRunning()) << "round " << round;
        if (a.IsRunning() || b.IsRunning()) {
            for (int i = 0; i < 10; ++i) ASSERT_EQ(Request(port, "GET", "/").body, kIndex);
        }
    }
}

TEST_F(ServedFolder, SecondServerOnTheSamePortFails) {
    // The workers share their port among themselves, never with another server.
    PreviewServer& first = Serve();
    for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
        PreviewServerOptions options;
        options.bindAddress = address;
        PreviewServer second(mRoot, first.BoundPort(), options);
        EXPECT_THROW(second.Start(), ESocketError) << address;
        EXPECT_FALSE(second.IsRunning());
    }
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Request(first.BoundPort(), "GET", "/").body, kIndex);
}

TEST_F(ServedFolder, MissingRootIsAnOpenError) {
    PreviewServer server(mTop / "absent", 0);
    EXPECT_THROW(server.Start(), EFOpenError);
    EXPECT_FALSE(server.IsRunning());
}

TEST_F(ServedFolder, EditorServerListensOnEveryInterfaceOnPort6061) {
    PreviewServer server(mRoot);
    EXPECT_EQ(server.Port(), 6061);
    EXPECT_EQ(server.Options().bindAddress, "0.0.0.0");
    // Any free port shows the binding; the real one may be in use here.
    PreviewServer anyPort(mRoot, 0);
    anyPort.Start();
    EXPECT_EQ(anyPort.BoundAddress(), "0.0.0.0:" + std::to_string(anyPort.BoundPort()));
    EXPECT_EQ(Request(anyPort.BoundPort(), "GET", "/").status, 200);
    try {
        server.Start();
    } catch (const ESocketError&) {
        GTEST_SKIP() << "port 6061 is in use on this machine";
    }
    EXPECT_EQ(server.BoundAddress(), "0.0.0.0:6061");
}

} // namespace
} // namespace qv
