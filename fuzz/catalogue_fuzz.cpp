// libFuzzer target: the catalogue readers. The input holds the four
// catalogue files (dishes, categories, set meals, set-meal contents), parted
// by NUL bytes; each is read in both dish-file layouts. Every field comes from
// its line's own columns, a look-up of many ids answers what the single
// look-ups answer, and a price that cannot be read is an EConvertError.
#include "catalogue/QVMem.h"
#include "fuzz/fuzz_support.h"
#include "platform/textfile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace qv::catalogue;
using qv::fuzz::Guarded;
using qv::fuzz::IsPartOf;

namespace {

const qv::fuzz::ScratchWorkspace& Scratch() {
    static qv::fuzz::ScratchWorkspace scratch;
    return scratch;
}

std::string_view Columns(std::string_view line, size_t first, size_t width) {
    return line.size() < first ? std::string_view() : line.substr(first - 1, width);
}

void CheckDishLine(std::string_view line, std::string_view version) {
    DishFields f = ParseDishLine(line, version);
    const bool v20 = version == "V2.0";
    QV_FUZZ_CHECK(f.Id == Columns(line, 1, 5));
    QV_FUZZ_CHECK(f.CategoryCode == Columns(line, 6, 2));
    QV_FUZZ_CHECK(f.Name == Columns(line, 8, v20 ? 20 : 18));
    QV_FUZZ_CHECK(f.Price == Columns(line, v20 ? 28 : 26, 9));
    std::string_view unit = Columns(line, v20 ? 37 : 58, v20 ? 4 : 2);
    QV_FUZZ_CHECK(f.Unit.size() <= unit.size() && IsPartOf(f.Unit, unit));

    std::optional<double> price;
    Guarded([&] { price = ParsePrice(f.Price); });
    if (price) {
        QV_FUZZ_CHECK(std::isfinite(*price));
        // A price that reads as 0 has no digit but 0.
        if (*price == 0) QV_FUZZ_CHECK(f.Price.find_first_of("123456789") == std::string::npos ||
                                       f.Price.find_first_of("eE") != std::string::npos);
        // The shortest form reads back as the number, to 15 digits.
        double back = ParsePrice(FormatPrice(*price));
        QV_FUZZ_CHECK(std::fabs(back - *price) <= 1e-14 * std::fabs(*price));
    }
}

// What a look-up must answer, from the lines as separate strings: the fields
// of the first line that starts with the id, so a field that ran on into
// the next line of the file would differ.
std::optional<CatalogueItem> Expected(std::string_view id, std::string_view version,
                                      const std::vector<std::string>& dishes, const std::vector<std::string>& meals) {
    if (id.size() == 2) {
        for (const auto& line : meals)
            if (line.substr(0, 2) == id) return CatalogueItem{std::string(Columns(line, 3, 10)), "", ""};
        return std::nullopt;
    }
    if (id.size() > 5) return std::nullopt;
    for (const auto& line : dishes) {
        if (line.substr(0, 5) != id) continue;
        DishFields f = ParseDishLine(line, version);
        return CatalogueItem{f.Name, f.Price, f.Unit};
    }
    return std::nullopt;
}

void Look(const Catalogue& catalogue, std::string_view version, const std::vector<std::string>& dishes,
          const std::vector<std::string>& meals, std::vector<std::string> ids) {
    // Each single look-up reads its file again: a few ids are enough.
    if (ids.size() > 12) ids.erase(ids.begin() + 6, ids.end() - 6);
    std::vector<CatalogueItem> single;
    bool singleOk = Guarded([&] {
        for (const auto& id : ids) single.push_back(catalogue.LookUpCatalogueItem(id));
    });
    std::vector<CatalogueItem> batch;
    bool batchOk = Guarded([&] { batch = catalogue.LookUpCatalogueItems(ids); });
    QV_FUZZ_CHECK(singleOk == batchOk);
    if (singleOk) QV_FUZZ_CHECK(single == batch);
    for (const auto& id : ids) {
        bool exists = false;
        if (!Guarded([&] { exists = catalogue.CatalogueItemExists(id); })) continue;
        CatalogueItem item;
        if (!Guarded([&] { item = catalogue.LookUpCatalogueItem(id); })) continue;
        std::optional<CatalogueItem> expected = Expected(id, version, dishes, meals);
        QV_FUZZ_CHECK(exists == expected.has_value());
        if (id.size() == 2) {
            if (expected) QV_FUZZ_CHECK(item.Name == expected->Name);
        } else if (expected) {
            QV_FUZZ_CHECK(item == *expected);
        } else {
            // A dish that is not in the file is named by its id at price "0".
            QV_FUZZ_CHECK(item.Name == id && item.Price == "0");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    for (auto& part : parts) {
        size_t nul = text.find('\0');
        part = text.substr(0, nul);
        text = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
    }
    const auto& scratch = Scratch();
    scratch.Write("TXT/菜品表.txt", parts[0]);
    scratch.Write("TXT/菜品类别表.txt", parts[1]);
    scratch.Write("TXT/菜品套餐表.txt", parts[2]);
    scratch.Write("TXT/菜品套餐内容表.txt", parts[3]);

    for (std::string_view version : {"V2.2", "V2.0"}) {
        Catalogue catalogue(scratch.workspace(), std::string(version));
        std::vector<std::string> ids;
        std::vector<std::string> dishLines;
        QV_FUZZ_CHECK(Guarded([&] { dishLines = catalogue.DishLines("all"); }));
        QV_FUZZ_CHECK(dishLines == qv::SplitLines(parts[0]));
        for (const auto& line : dishLines) {
            CheckDishLine(line, version);
            ids.emplace_back(Columns(line, 1, 5));
        }
        std::vector<std::string> categories;
        QV_FUZZ_CHECK(Guarded([&] { categories = catalogue.CategoryLines(); }));
        if (categories.size() > 8) categories.resize(8);
        for (const auto& line : categories) {
            std::vector<std::string> ofCategory;
            QV_FUZZ_CHECK(Guarded([&] { ofCategory = catalogue.DishLines(Columns(line, 1, 2)); }));
            for (const auto& dish : ofCategory) QV_FUZZ_CHECK(Columns(dish, 6, 2) == Columns(line, 1, 2));
        }
        std::vector<std::string> meals;
        QV_FUZZ_CHECK(Guarded([&] { meals = catalogue.SetMealLines(); }));
        QV_FUZZ_CHECK(catalogue.HasSetMeals() == !parts[2].empty());
        for (const auto& line : meals) {
            std::string id(Columns(line, 1, 2));
            ids.push_back(id);
            std::string price;
            if (Guarded([&] { price = catalogue.SetMealPrice(id); })) {
                double sum = 0;
                // The sum of the flagged content prices, each a number.
                for (const auto& c : qv::SplitLines(parts[3]))
                    if (c.substr(0, 2) == id && Columns(c, 30, 1) == "1") sum += ParsePrice(Columns(c, 17, 9));
                QV_FUZZ_CHECK(price == FormatPrice(sum));
            }
        }
        ids.push_back("");
        ids.push_back("9");
        ids.push_back("123456");
        Look(catalogue, version, dishLines, qv::SplitLines(parts[2]), ids);
    }
    return 0;
}
