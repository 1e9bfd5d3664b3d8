#pragma once

#include "demo/demo_menu.h"

#include <filesystem>
#include <string>
#include <vector>

// The demo menu installation: a small restaurant's catalogue (GBK files in
// TXT), the default pictures and some dish pictures in TP, empty record files
// and the preview pages, all made by this program. Drawing needs a
// QGuiApplication; when none exists, one is made for the call (offscreen
// unless QT_QPA_PLATFORM says otherwise).
namespace qv::demo {

struct DemoCategory {
    std::string code, name;  // UTF-8
};

struct DemoDish {
    std::string id, categoryCode, name, price, unit;  // UTF-8; price as written in the file
    bool hasPicture;                                  // TP holds "<id>.jpg"
};

struct DemoSetMealItem {
    std::string dishId, price;
    bool counts;  // flag "1": the price counts toward the set meal's price
};

// TP holds "<id>.jpg" for every set meal.
struct DemoSetMeal {
    std::string id, name;
    std::vector<DemoSetMealItem> items;
    std::string price;  // the sum of the counted items, as the catalogue writes it
};

struct DemoPicture {
    std::string fileName;  // in TP
    int width, height;
};

const std::vector<DemoCategory>& DemoCategories();
const std::vector<DemoDish>& DemoDishes();
const std::vector<DemoSetMeal>& DemoSetMeals();
// The pictures the editor expects in every workspace, then the backgrounds.
const std::vector<DemoPicture>& DemoDefaultPictures();

// One line of each catalogue file, GBK, without line end.
std::string DishFileLine(const DemoDish& dish);
std::string CategoryFileLine(const DemoCategory& category);
std::string SetMealFileLine(const DemoSetMeal& meal);
std::string SetMealContentsLine(const std::string& setMealId, const DemoSetMealItem& item);

// Writes the whole demo workspace into `root` (made if missing): TXT with the
// catalogue and empty process.txt, layout.txt and video.txt (a fixture for
// tests that lay out their own pages), TP with the
// pictures, an empty log folder and the preview pages. Files of the same names
// are replaced: for test fixtures in fresh folders, not for an operator's
// workspace.
void WriteDemoWorkspace(const std::filesystem::path& root);

// The preview pages built into the program (file names at the workspace
// root, e.g. "index.html"), and their bytes.
std::vector<std::string> PreviewPageNames();
std::string PreviewPage(const std::string& name);

// Installs the preview pages into `root` when it holds no "index.html" (any
// letter case); a page file that exists is never replaced. Returns the names
// written.
std::vector<std::string> InstallPreviewPages(const std::filesystem::path& root);

struct GenerateResult {
    bool createdWorkspace = false;       // false: a TXT folder was there, nothing of it was touched
    std::vector<std::string> pagesInstalled;
};

// What qvdemo does: makes the demo workspace with its finished menu only when
// `root` holds no TXT folder yet (an existing workspace is never changed),
// then installs the preview pages when there is no "index.html".
GenerateResult GenerateDemoWorkspace(const std::filesystem::path& root);

} // namespace qv::demo
