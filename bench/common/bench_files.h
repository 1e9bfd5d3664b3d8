#pragma once

// What the benchmarks build their workspaces from: a throw-away workspace
// folder and the catalogue lines it holds. Plain C++ (header only), so that
// the benchmarks of the data layer use it too without linking Qt.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace qv::bench {

// A workspace in a fresh temporary folder, with TXT and TP; removed at the end.
class TempWorkspace {
public:
    TempWorkspace() : root(MakeFolder()) {
        std::filesystem::create_directory(root / "TXT");
        std::filesystem::create_directory(root / "TP");
    }
    ~TempWorkspace() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    // Replaces a file of the workspace ("TXT/layout.txt") with `bytes`.
    void Write(const std::filesystem::path& relative, const std::string& bytes) const {
        std::ofstream out(root / relative, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The same with `lines`, each ended by CR LF as the device writes them.
    void WriteLines(const std::filesystem::path& relative, const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        Write(relative, bytes);
    }

    const std::filesystem::path root;

private:
    static std::filesystem::path MakeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
        return pattern;
    }
};

// A dish id or any five-digit number of the records: 7 -> "00007".
inline std::string FiveDigits(int n) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

// A line of the dish file (菜品表.txt), GBK, without line end: id 1-5,
// category 6-7, name 8-25, price 26-34, 35-57 for the device, unit 58-59.
inline std::string DishLine(const std::string& id, const std::string& category, std::string gbkName,
                            std::string price, const std::string& gbkUnit) {
    gbkName.resize(std::max<size_t>(gbkName.size(), 18), ' ');
    price.resize(std::max<size_t>(price.size(), 9), ' ');
    return id + category + gbkName + price + std::string(23, ' ') + gbkUnit;
}

} // namespace qv::bench
