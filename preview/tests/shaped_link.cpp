#include "shaped_link.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv::test {
namespace {

// Runs one iproute2 command (found in the system folders, which a plain
// user's PATH may lack) and waits for it; empty on success, else why not.
std::string Run(std::vector<std::string> args) {
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string program = folder + args[0];
        if (::access(program.c_str(), X_OK) != 0) continue;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (const int err = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
            return program + ": " + std::strerror(err);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
        std::string line;
        for (const std::string& a : args) line += a + " ";
        return line + "failed";
    }
    return args[0] + " is not installed (the iproute2 package)";
}

// A fresh namespace for the calling thread; its descriptor, or -1.
int NewNamespace() {
    if (::unshare(CLONE_NEWNET) != 0) return -1;
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

// Runs the commands in turn until one fails; empty when all succeeded.
std::string RunAll(std::vector<std::vector<std::string>> commands) {
    for (auto& command : commands)
        if (std::string problem = Run(std::move(command)); !problem.empty()) return problem;
    return {};
}

} // namespace

ShapedLink::ShapedLink(const char* rate, int sendBufferBytes) {
    mHome = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (mHome < 0 || (mServer = NewNamespace()) < 0 || (mClient = NewNamespace()) < 0) {
        mProblem = std::string("no private network namespace can be made here: ") + std::strerror(errno);
        return;
    }
    mPossible = true;
    // Made on the client's side, the pair's other end moved to the server's
    // (iproute2 takes a namespace as a path; the child gets a copy of it).
    const int serverCopy = ::fcntl(mServer, F_DUPFD, 100);
    const std::string serverPath = "/proc/self/fd/" + std::to_string(serverCopy);
    mProblem = RunAll({{"ip", "link", "add", "qvc", "type", "veth", "peer", "name", "qvs", "netns", serverPath},
                       {"ip", "address", "add", "10.58.0.2/24", "dev", "qvc"},
                       {"ip", "link", "set", "dev", "qvc", "up"}});
    ::close(serverCopy);
    if (!mProblem.empty()) return;
    if (::setns(mServer, CLONE_NEWNET) != 0) {
        mProblem = std::string("cannot enter the server's side: ") + std::strerror(errno);
        return;
    }
    // Sockets made by this thread now live on the server's side, whose
    // /proc/sys/net is its own.
    {
        std::ofstream wmem("/proc/sys/net/ipv4/tcp_wmem");
        wmem << "4096 " << sendBufferBytes << " " << sendBufferBytes << "\n";
        if (!wmem.flush()) {
            mProblem = "cannot set the TCP send buffers of the server's side";
            return;
        }
    }
    // Segments of one MTU, as a wireless link carries them, and a queue that
    // holds whatever is in flight: the link is slow, not lossy.
    mProblem = RunAll({{"ip", "address", "add", std::string(kServerAddress) + "/24", "dev", "qvs"},
                       {"ip", "link", "set", "dev", "qvs", "gso_max_size", "1500", "up"},
                       {"tc", "qdisc", "add", "dev", "qvs", "root", "tbf", "rate", rate, "burst", "3000", "limit",
                        "1000000"}});
}

void ShapedLink::EnterClientSide() {
    if (mClient >= 0) ::setns(mClient, CLONE_NEWNET);
}

ShapedLink::~ShapedLink() {
    if (mHome >= 0 && mPossible) (void)::setns(mHome, CLONE_NEWNET);
    for (int fd : {mHome, mServer, mClient})
        if (fd >= 0) ::close(fd);
}

} // namespace qv::test
