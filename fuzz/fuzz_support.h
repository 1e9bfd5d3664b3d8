#pragma once

// Shared pieces of the libFuzzer targets: a check that names what failed,
// a private workspace folder for the readers that take files, and the line
// handling of the record and catalogue files.
#include "platform/errors.h"
#include "platform/workspace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace qv::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\n== fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

#define QV_FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::qv::fuzz::Fail(#cond, __FILE__, __LINE__); \
    } while (0)

// Runs `f`; a failure of one of the editor's own kinds is an answer, any
// other exception (std::out_of_range, std::length_error, ...) is a fault.
// Returns whether `f` finished without a failure.
template <typename F>
bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const qv::Exception&) {
        return false;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\n== untyped failure: %s\n", e.what());
        std::abort();
    }
}

// A workspace with TXT and TP, made once per fuzzing process (in memory when
// /dev/shm is there) and removed at exit.
class ScratchWorkspace {
public:
    ScratchWorkspace() : mRoot(MakeRoot()), mWorkspace(mRoot) {
        std::filesystem::create_directories(mRoot / "TXT");
        std::filesystem::create_directories(mRoot / "TP");
    }
    ~ScratchWorkspace() {
        std::error_code ec;
        std::filesystem::remove_all(mRoot, ec);
    }

    const qv::Workspace& workspace() const { return mWorkspace; }
    const std::filesystem::path& root() const { return mRoot; }

    // Writes `bytes` to the workspace-relative UTF-8 path ("TXT/layout.txt").
    void Write(std::string_view relative, std::string_view bytes) const {
        std::ofstream out(mRoot / std::filesystem::path(std::u8string(relative.begin(), relative.end())),
                          std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) Fail("writing the scratch workspace", __FILE__, __LINE__);
    }

private:
    static std::filesystem::path MakeRoot() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "qv-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp", __FILE__, __LINE__);
        return pattern;
    }

    std::filesystem::path mRoot;
    qv::Workspace mWorkspace;
};

// Whether `field` is made of the bytes of `line` (a field never holds a byte
// the line does not have).
inline bool IsPartOf(std::string_view field, std::string_view line) {
    return field.empty() || line.find(field) != std::string_view::npos;
}

// Text that reads as the number zero: an optional sign, then zeros only.
inline bool IsZeroText(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of('0') == std::string_view::npos;
}

} // namespace qv::fuzz
