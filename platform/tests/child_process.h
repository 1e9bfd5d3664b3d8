#pragma once

#include "platform/errors.h"

#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::testing {

// Runs `op` in a child process. `limit` > 0: its files may not grow past
// that many bytes (the disk is "full" there). `ordinary`: it runs as an
// ordinary user, "nobody" when the test runs as root (root may write any
// file). Returns what the child saw: 0 no failure, 1 EInOutError, 2 another
// failure kind, 3 something else, 4 the limits or the user could not be
// set; 100 + the signal when it was killed.
inline int RunInChild(rlim_t limit, bool ordinary, const std::function<void()>& op) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (limit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(4);
        }
        if (ordinary && ::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            if (!pw || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0)
                ::_exit(4);
        }
        int code = 0;
        try {
            op();
        } catch (const EInOutError&) {
            code = 1;
        } catch (const Exception&) {
            code = 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The kind name of the failure `op` raises; "" when it raises none.
inline std::string FailureKind(const std::function<void()>& op) {
    try {
        op();
    } catch (const Exception& e) {
        return e.KindName();
    }
    return "";
}

} // namespace qv::testing
