#pragma once

#include "platform/workspace.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::records::testing {

// A throw-away workspace folder with TXT and TP, removed again at the end.
class TestWorkspace {
public:
    explicit TestWorkspace(bool withFolders = true);
    ~TestWorkspace();
    TestWorkspace(const TestWorkspace&) = delete;
    TestWorkspace& operator=(const TestWorkspace&) = delete;

    const Workspace& ws() const { return mWorkspace; }
    const std::filesystem::path& root() const { return mRoot; }

    // `relative` uses "/" and is taken as it stands (no case matching).
    std::filesystem::path Path(std::string_view relative) const { return mRoot / relative; }
    void Write(std::string_view relative, std::string_view bytes) const;
    std::optional<std::string> Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    // A file of `size` bytes.
    void WriteSized(std::string_view relative, size_t size) const;

private:
    std::filesystem::path mRoot;
    Workspace mWorkspace;
};

} // namespace qv::records::testing
