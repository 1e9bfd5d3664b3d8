#pragma once

#include "export/menu_screens.h"
#include "export/screen_renderer.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace qv {

class TMS;

// The record file of the shown page as its writer would leave it, when the
// page is built and holds edits its file does not (nothing otherwise): the
// export then shows the page as the editor shows it, and writes no record.
RecordLines ShownPageRecords(const TMS* page);

// What a footer calls the screen: "首页 00002", or the category line and
// its page, "01凉菜 第2页".
QString ScreenTitle(const MenuScreen& screen);

// The PNG file of a screen, the same for the same screen on every run:
// "home-00002.png", "order-01-002.png" (a byte of the category code that is
// no ASCII letter or digit is written as two hexadecimal digits).
std::string PngFileName(const MenuScreen& screen);

// Every screen on a page of its own of `device` (a PDF writer or a
// printer): the screen at its 4:3, as large as the page allows, above a
// footer with its title and the page's number. Throws what a build throws.
void PaintMenu(QPagedPaintDevice& device, const ScreenRenderer& renderer, const std::vector<MenuScreen>& screens);

// One PDF of the whole menu, pages of the screen's 4:3 and a footer,
// written whole or not at all (a temporary file beside, then renamed); its
// folder is made when missing.
// EFCreateError when it cannot be written.
void ExportMenuPdf(const std::filesystem::path& file, const ScreenRenderer& renderer,
                   const std::vector<MenuScreen>& screens);

// A 1024 x 768 PNG file of every screen in `folder` (made when missing),
// named by PngFileName; the paths written, in screen order. EFCreateError
// when one cannot be written.
std::vector<std::filesystem::path> ExportMenuPng(const std::filesystem::path& folder, const ScreenRenderer& renderer,
                                                 const std::vector<MenuScreen>& screens);

} // namespace qv
