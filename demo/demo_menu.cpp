#include "demo/demo_menu.h"

#include "demo/demo_workspace.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/record_values.h"

namespace qv::demo {

std::vector<LevelPanel> LevelPanels(const std::string& level) {
    static const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> texts{
        {"31001", {{"大厨推荐", "川菜名厨 二十年手艺"}, {"每日新鲜", "食材当天采购"}}},
        {"32001", {{"宽敞大厅", "一百二十个座位"}, {"雅致包间", "八间 欢迎预订"}}},
        {"41001", {{"会员九折", "全场菜品适用"}, {"周三特惠", "指定菜品半价"}}},
    };
    std::vector<LevelPanel> panels;
    for (const auto& [id, list] : texts) {
        if (id != level) continue;
        for (size_t n = 0; n < list.size(); ++n) {
            std::string panelId = id.substr(0, 4) + std::to_string(n + 2);
            panels.push_back(
                {panelId, "lv_" + panelId + ".png", list[n].first, list[n].second, "bg_" + panelId + ".jpg"});
        }
    }
    return panels;
}

const std::vector<DemoLevel>& DemoLevels() {
    // Root-level pictures count toward a complete process.txt only with ids
    // beginning 1 to 4; with these three and the ordering entry the editor
    // never reseeds the file.
    static const std::vector<DemoLevel> list{
        {"31001", "lv_tese.png", "本店特色"}, {"32001", "lv_huanjing.png", "用餐环境"},
        {"41001", "lv_huiyuan.png", "会员优惠"}};
    return list;
}

namespace {

// A record's place given as the record writes it: Y is the top minus 61.
records::Bounds At(int x, int y, int w, int h) { return {x, y + records::kTopOffset, w, h}; }

// The ordering screen's grid: three dish pictures of the editor's smallest
// size to a row, two rows, a dish table below them; the device's two buttons
// in the bottom corners (the order list above the preview's own control bar),
// clear of every page's elements.
records::Bounds DishCell(size_t n) {
    return At(20 + 342 * static_cast<int>(n % 3), 14 + 190 * static_cast<int>(n / 3), 300, 180);
}
constexpr size_t kDishCells = 6;
const records::Bounds kTableCell = At(20, 399, 640, 240);  // six rows fit
constexpr size_t kTableRows = 6;

std::vector<const DemoDish*> DishesOf(const std::string& category) {
    std::vector<const DemoDish*> list;
    for (const auto& d : DemoDishes())
        if (d.categoryCode == category) list.push_back(&d);
    return list;
}

std::string JoinIds(const std::vector<const DemoDish*>& dishes, size_t most) {
    std::string ids;
    for (size_t n = 0; n < dishes.size() && n < most; ++n) ids += dishes[n]->id;
    return ids;
}

} // namespace

std::vector<std::string> DemoHomeRecords() {
    using records::HomeBackgroundRecord;
    using records::HomeElementRecord;
    using records::element_kind::Link;
    const std::string root(records::kRootLevel);
    // The editor's own default records first, so that it never reseeds them.
    std::vector<std::string> lines = records::DefaultHomeRecords();
    lines.push_back(HomeBackgroundRecord(root, "bg_home.jpg"));
    int row = 0;
    for (const auto& level : DemoLevels())
        lines.push_back(HomeElementRecord(Link, root, level.id, records::kNoBackLink,
                                          At(440, 200 + 105 * row++, 260, 90), level.picture));
    for (const auto& level : DemoLevels()) {
        lines.push_back(HomeBackgroundRecord(level.id, "bg_level.jpg"));
        int n = 0;
        for (const auto& panel : LevelPanels(level.id))
            lines.push_back(HomeElementRecord(Link, level.id, panel.id, root, At(100 + 460 * n++, 160, 360, 220),
                                              panel.picture));
    }
    // The levels those pictures open: a page each, left with the device's
    // two buttons (the common pictures every level below the root shows).
    for (const auto& level : DemoLevels())
        for (const auto& panel : LevelPanels(level.id)) lines.push_back(HomeBackgroundRecord(panel.id, panel.page));
    return lines;
}

std::vector<std::string> DemoOrderingRecords() {
    using records::OrderingBackgroundRecord;
    using records::OrderingPictureRecord;
    using records::OrderingTableRecord;
    using records::element_kind::Dish;
    std::vector<std::string> lines{
        records::OrderingCommonRecord(At(20, 650, 120, 45), "hsy.png", false),
        records::OrderingCommonRecord(At(884, 590, 120, 45), "ydcp.png", false),
    };
    // The set meals' page.
    lines.push_back(OrderingBackgroundRecord("99", 1, "bg_order.jpg"));
    for (size_t n = 0; n < DemoSetMeals().size() && n < kDishCells; ++n)
        lines.push_back(OrderingPictureRecord(Dish, "99", 1, DishCell(n), DemoSetMeals()[n].id + ".jpg", false));
    // A full first page per category: its dishes with pictures, then a table
    // of the others (or of all of them when every dish has a picture).
    for (const auto& category : DemoCategories()) {
        std::vector<const DemoDish*> dishes = DishesOf(category.code), pictured, listed;
        for (const DemoDish* d : dishes) (d->hasPicture && pictured.size() < kDishCells ? pictured : listed).push_back(d);
        if (listed.empty()) listed = dishes;
        lines.push_back(OrderingBackgroundRecord(category.code, 1, "bg_order.jpg"));
        for (size_t n = 0; n < pictured.size(); ++n)
            lines.push_back(OrderingPictureRecord(Dish, category.code, 1, DishCell(n), pictured[n]->id + ".jpg", false));
        lines.push_back(OrderingTableRecord(category.code, 1, kTableCell, JoinIds(listed, kTableRows)));
    }
    // A second page in the first category: its last pictured dish large, and
    // the whole category as one list of up to ten rows.
    const std::string first = DemoCategories().front().code;
    std::vector<const DemoDish*> dishes = DishesOf(first);
    const DemoDish* featured = nullptr;
    for (const DemoDish* d : dishes)
        if (d->hasPicture) featured = d;
    lines.push_back(OrderingBackgroundRecord(first, 2, "bg_order.jpg"));
    if (featured) lines.push_back(OrderingPictureRecord(Dish, first, 2, At(20, 14, 400, 300), featured->id + ".jpg", false));
    lines.push_back(OrderingTableRecord(first, 2, At(440, 14, 564, 410), JoinIds(dishes, 10)));
    return lines;
}

} // namespace qv::demo
