/*
 * Turns a list of menu screens into one PDF document or into a folder of PNG pictures. Both
 * exports have the caller's renderer draw each screen to an image: the PDF gets one page per
 * screen with a title and page number below, the PNG export one file per screen, named after its
 * mode and place. A folder or file that cannot be made or written ends the export with
 * EFCreateError. Separately, the edits of a page on show can be fetched as record lines.
 */
#include "export/menu_export.h"

#include "canvas/canvas_state.h"
#include "canvas/page_io.h"
#include "canvas/parallel.h"
#include "canvas/tms.h"
#include "platform/textfile.h"
#include "platform/desktop/gbk_text.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <exception>
#include <functional>

namespace qv {

namespace {

// Texts marked with QT_TRANSLATE_NOOP("MenuExport", ...) where they stand.
QString Tr(const char* text) { return QCoreApplication::translate("MenuExport", text); }

// The footer's height as a share of the screen's.
constexpr double kFooterShare = 1.0 / 16;

QString NativePath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A folder that already exists is no error; other failures become EFCreateError.
void MakeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFCreateError("Cannot create " + folder.string() + ": " + ec.message());
}

// The screen's place on a page: 4:3, as large as the page allows above the
// footer, centred across.
QRect ScreenPlace(const QRect& page) {
    const QSize screen = TMS::ScreenRect().size();
    // Picture and footer together take 17/16 of the picture's height, so a page 1088 high leaves
    // at most 1024 for the picture and 64 for the footer.
    const QSize room(page.width(), int(page.height() / (1.0 + kFooterShare)));
    const QSize size = screen.scaled(room, Qt::KeepAspectRatio);
    return QRect(page.left() + (page.width() - size.width()) / 2, page.top(), size.width(), size.height());
}

void PaintFooter(QPainter& painter, const QRect& footer, const QString& title, int pageNo, int pageCount) {
    QFont font(QStringLiteral("华文细黑"));
    // Three fifths of the footer's height, 38 pixels for 64; at least 1, because Qt refuses a
    // pixel size of zero.
    font.setPixelSize(std::max(1, footer.height() * 3 / 5));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(pageNo).arg(pageCount));
}

std::string FileNamePart(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that a byte above 0x7F does not turn into a negative index into kHex.
    for (unsigned char c : bytes) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += char(c);
        } else {
            // Two hex digits, high half first: the byte 0xB5 becomes "b5".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

// Empty for a null page or one that matches its records; otherwise a single entry under the
// current record file.
RecordLines ShownPageRecords(const TMS* page) {
    RecordLines lines;
    if (page && PageDiffersFromRecords(*page)) {
        const std::string& file = page->Context().state.CurrentRecordFile;
        lines.emplace(file, SplitLines(RecordBytesWithPage(*page)));
    }
    return lines;
}

QString ScreenTitle(const MenuScreen& screen) {
    if (screen.at.mode == EditorMode::Ordering)
        return FromGbk(screen.categoryLine) + QLatin1Char(' ') +
               Tr(QT_TRANSLATE_NOOP("MenuExport", "第%1页")).arg(screen.at.pageNo);
    return Tr(QT_TRANSLATE_NOOP("MenuExport", "首页")) + QLatin1Char(' ') + FromGbk(screen.at.screenId);
}

std::string PngFileName(const MenuScreen& screen) {
    if (screen.at.mode == EditorMode::Ordering) {
        char page[8];
        // Padded to three digits so that names sort in page order: page 7 of category 05 gives
        // "order-05-007.png".
        std::snprintf(page, sizeof page, "%03d", screen.at.pageNo);
        return "order-" + FileNamePart(screen.at.category) + "-" + page + ".png";
    }
    return "home-" + FileNamePart(screen.at.screenId) + ".png";
}

void PaintMenu(QPagedPaintDevice& device, const ScreenRenderer& renderer, const std::vector<MenuScreen>& screens) {
    QPainter painter(&device);
    // Read once for all pages, so the page size must not change between them.
    const QRect page = painter.viewport();
    const QRect place = ScreenPlace(page);
    const QRect footer(page.left(), place.bottom() + 1, page.width(), int(place.height() * kFooterShare));
    const int count = int(screens.size());
    for (int i = 0; i < count; ++i) {
        // The painter starts on the first page by itself; a new page here for i = 0 would leave a
        // blank one in front.
        if (i > 0) device.newPage();
        painter.drawImage(place, renderer.Render(screens[i]));
        PaintFooter(painter, footer, ScreenTitle(screens[i]), i + 1, count);
    }
}

void ExportMenuPdf(const std::filesystem::path& file, const ScreenRenderer& renderer,
                   const std::vector<MenuScreen>& screens) {
    // A bare file name has an empty parent path, which cannot be created.
    if (file.has_parent_path()) MakeFolder(file.parent_path());
    QSaveFile out(NativePath(file));
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError("Cannot create " + file.string() + ": " + out.errorString().toStdString());
    {
        // The writer lives in its own block, and PaintMenu's painter ends the document, so the
        // whole PDF has reached the file before commit.
        QPdfWriter writer(&out);
        // One point a screen pixel: the page is the screen with its footer below.
        writer.setResolution(72);
        const QSize screen = TMS::ScreenRect().size();
        // ExactMatch keeps Qt from swapping the size for a similar standard paper format.
        writer.setPageSize(QPageSize(QSizeF(screen.width(), screen.height() * (1.0 + kFooterShare)), QPageSize::Point,
                                     QString(), QPageSize::ExactMatch));
        // Without margins the painter's viewport is the whole page, and the screen keeps its
        // scale.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(Tr(QT_TRANSLATE_NOOP("MenuExport", "菜单")));
        writer.setCreator(QCoreApplication::applicationName());
        PaintMenu(writer, renderer, screens);
    }
    // Only commit puts the new file in place; an exception before it leaves an earlier PDF
    // untouched.
    if (!out.commit()) throw EFCreateError("Cannot write " + file.string() + ": " + out.errorString().toStdString());
}

namespace {

void WritePng(const std::filesystem::path& path, const QImage& image) {
    QSaveFile out(NativePath(path));
    // The steps stop at the first failure, so a picture that was not fully encoded is never
    // committed.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        throw EFCreateError("Cannot write " + path.string() + ": " + out.errorString().toStdString());
}

} // namespace

std::vector<std::filesystem::path> ExportMenuPng(const std::filesystem::path& folder, const ScreenRenderer& renderer,
                                                 const std::vector<MenuScreen>& screens) {
    MakeFolder(folder);
    std::vector<std::filesystem::path> written;
    // Pages are drawn here, on the widgets' thread; the PNG encoding, most
    // of the time, runs beside it, a few screens at a time to bound memory.
    constexpr size_t kBatch = 8;
    // Twenty screens go in batches of 8, 8 and 4.
    for (size_t first = 0; first < screens.size(); first += kBatch) {
        const size_t end = std::min(screens.size(), first + kBatch);
        std::vector<QImage> images;
        for (size_t i = first; i < end; ++i) images.push_back(renderer.Render(screens[i]));
        std::vector<std::exception_ptr> failures(images.size());
        std::vector<std::function<void()>> tasks;
        for (size_t i = first; i < end; ++i) {
            written.push_back(folder / PngFileName(screens[i]));
            // i counts through all screens, k within the batch: screen 10 is image 2 of the second
            // batch. The tasks refer to the growing vector of paths, so they may run only once the
            // batch's paths are all added.
            tasks.push_back([&, i, k = i - first] {
                try {
                    WritePng(written[i], images[k]);
                } catch (...) {
                    // Each task keeps its failure in its own slot, so no lock is needed and the
                    // others still finish.
                    failures[k] = std::current_exception();
                }
            });
        }
        RunAll(tasks);
        // The first failure in screen order is thrown; later batches are not drawn, and files
        // already written stay.
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
    return written;
}

} // namespace qv
