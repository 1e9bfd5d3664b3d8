/*
 * Makes a unique temporary folder for each TestWorkspace, gives tests direct access to the files
 * in it, and deletes it in the destructor.
 */
#include "records/tests/test_workspace.h"

#include "platform/textfile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qv::records::testing {
namespace fs = std::filesystem;

namespace {
fs::path MakeTempFolder() {
    // mkdtemp replaces the six X's in the string's own buffer, so after the call pattern holds the
    // real folder name.
    std::string pattern = (fs::temp_directory_path() / "qv-records-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
} // namespace

TestWorkspace::TestWorkspace(bool withFolders) : mRoot(MakeTempFolder()), mWorkspace(mRoot) {
    if (withFolders) {
        fs::create_directory(mRoot / "TXT");
        fs::create_directory(mRoot / "TP");
    }
}

TestWorkspace::~TestWorkspace() {
    std::error_code ec;
    // Entries cannot be deleted from a folder without write permission. The error_code overloads
    // keep the destructor from throwing.
    fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mRoot, ec);
}

void TestWorkspace::Write(std::string_view relative, std::string_view bytes) const {
    fs::path p = Path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::optional<std::string> TestWorkspace::Read(std::string_view relative) const {
    return TryReadFile(Path(relative));
}

bool TestWorkspace::Exists(std::string_view relative) const {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(Path(relative), ec));
}

void TestWorkspace::WriteSized(std::string_view relative, size_t size) const {
    Write(relative, std::string(size, 'x'));
}

} // namespace qv::records::testing
