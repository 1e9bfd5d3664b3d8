#pragma once

#include "platform/workspace.h"

#include <string>
#include <string_view>
#include <vector>

// The read-only dish catalogue in the workspace's TXT folder: dishes,
// categories, set meals and their contents. All text is GBK bytes, fields are
// byte columns.
namespace qv::catalogue {

// Name, price and unit of a dish or set meal, as the look-up answers them.
struct CatalogueItem {
    std::string Name, Price, Unit;
    friend bool operator==(const CatalogueItem&, const CatalogueItem&) = default;
};

// A line of the category file: the code (bytes 1-2) and the name (byte 3 to
// the end of the line). The pickers label a category with the whole line and
// take the label's code as the chosen category.
struct CategoryEntry {
    std::string Code, Name;
    std::string Label() const { return Code + Name; }
    friend bool operator==(const CategoryEntry&, const CategoryEntry&) = default;
};
CategoryEntry ParseCategoryLine(std::string_view line);

// The set meals' category, code "99": never a line of the category file, it
// is listed as "99套餐" ahead of the file's categories when there are set
// meals.
inline constexpr std::string_view kSetMealCategoryCode = "99";
CategoryEntry SetMealCategory();

// A line of the set-meal file: the id (bytes 1-2) and the rest of the line,
// which starts with the name. Its label is the whole line.
struct SetMealEntry {
    std::string Id, Rest;
    std::string Label() const { return Id + Rest; }
    friend bool operator==(const SetMealEntry&, const SetMealEntry&) = default;
};
SetMealEntry ParseSetMealLine(std::string_view line);

// A dish line's fields in the layout that `appVersion` selects, every one
// the column bytes as they stand (blanks included), as the pickers show them.
// In both layouts id, category code and name are contiguous from byte 1, and
// the name runs straight into the price.
struct DishEntry {
    std::string Id, CategoryCode, Name, Price, Unit;
    friend bool operator==(const DishEntry&, const DishEntry&) = default;
};
DishEntry ParseDishEntry(std::string_view line, std::string_view appVersion = "V2.2");

// The id that leads a dish line, or a text made to start like one.
std::string_view LeadingDishId(std::string_view text);
// The id that leads a set-meal line, or a text made to start like one.
std::string_view LeadingSetMealId(std::string_view text);

class Catalogue {
public:
    // `appVersion` chooses the dish-file layout ("V2.0" or the current one).
    explicit Catalogue(const Workspace& workspace, std::string appVersion = "V2.2");

    bool HasSetMeals() const;
    // A 2-byte id is a set meal, any other length a dish. EFOpenError when the
    // file to search is missing.
    bool CatalogueItemExists(std::string_view id) const;
    CatalogueItem LookUpCatalogueItem(std::string_view id) const;
    // Several look-ups that read each file once; an edit to a file still shows
    // at the next call.
    std::vector<CatalogueItem> LookUpCatalogueItems(const std::vector<std::string>& ids) const;
    // Sum of the flagged content prices, shortest form of at most 15
    // significant digits; EConvertError for a price that is not a number.
    std::string SetMealPrice(std::string_view setMealId) const;

    // Listings (EInOutError when the file is missing).
    std::vector<std::string> CategoryLines() const;
    // The categories of ordering mode, one page tab each: the set meals'
    // first when there are any, then CategoryLines().
    std::vector<std::string> OrderingCategoryLines() const;
    // Dish lines whose columns 6-7 equal `code`; every line for "all".
    std::vector<std::string> DishLines(std::string_view code) const;
    std::vector<std::string> SetMealLines() const;

    // The same listings as typed entries.
    std::vector<CategoryEntry> Categories() const;
    std::vector<DishEntry> Dishes(std::string_view code) const;
    std::vector<SetMealEntry> SetMeals() const;

private:
    const Workspace& mWorkspace;
    std::string mAppVersion;
};

std::vector<std::string> SplitDishIds(std::string_view ids);
std::string JoinDishIds(const std::vector<std::string>& ids);

// The fields of one dish line in the layout that `appVersion` selects. Name
// and price are the column bytes as they stand; the unit is trimmed.
struct DishFields {
    std::string Id, CategoryCode, Name, Price, Unit;
    friend bool operator==(const DishFields&, const DishFields&) = default;
};
DishFields ParseDishLine(std::string_view line, std::string_view appVersion = "V2.2");

// Price text to a number the way the catalogue's prices have always been read:
// blanks around it allowed, optional sign, digits with an optional "." and an
// optional exponent. Anything else (also empty text) throws EConvertError.
double ParsePrice(std::string_view text);
// A number in the shortest general form of at most 15 significant digits:
// "36", "12.5", "0", "1E15", "1.5E-6".
std::string FormatPrice(double value);

// The catalogue's file names (UTF-8, relative to the workspace).
inline constexpr std::string_view kDishFile = "TXT\\菜品表.txt";
inline constexpr std::string_view kCategoryFile = "TXT\\菜品类别表.txt";
inline constexpr std::string_view kSetMealFile = "TXT\\菜品套餐表.txt";
inline constexpr std::string_view kSetMealContentsFile = "TXT\\菜品套餐内容表.txt";

} // namespace qv::catalogue
