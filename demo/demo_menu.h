#pragma once

#include <string>
#include <vector>

// The demo's finished menu: what qvdemo writes into the record files of a
// workspace it makes, and the home levels whose pictures it draws.
namespace qv::demo {

// The demo's finished menu, as GBK record lines without line ends: the home
// tree (a root level with its background, the ordering entry and three
// pictures that open levels of their own, whose pictures open finished
// levels in turn) and the ordering screen (a full
// first page for every category, a set-meal page, a second page of the first
// category). Both files are complete as the editor counts it, so entering a
// mode never reseeds them.
std::vector<std::string> DemoHomeRecords();
std::vector<std::string> DemoOrderingRecords();

// Home levels of the demo below the root: id, the picture that opens it.
struct DemoLevel {
    std::string id, picture, title;
};
const std::vector<DemoLevel>& DemoLevels();

// The pictures on a demo level below the root: each opens a level of its own
// (id), as every picture of a home level does. That level is a finished page
// too: its background (page) shows the picture's title and line.
struct LevelPanel {
    std::string id, picture, title, line, page;
};
std::vector<LevelPanel> LevelPanels(const std::string& level);

} // namespace qv::demo
