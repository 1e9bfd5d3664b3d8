#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace qv::testing {

// The page objects of a PDF: "/Type /Page" not followed by "s" (the page tree).
inline int PdfPages(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    int pages = 0;
    const std::string tag = "/Type /Page";
    for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1))
        if (at + tag.size() < bytes.size() && bytes[at + tag.size()] != 's') ++pages;
    return pages;
}

// Every file under `root` with its bytes: an export must leave it as it was.
inline std::map<std::filesystem::path, std::string> FileBytes(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

} // namespace qv::testing
