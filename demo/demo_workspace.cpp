/*
 * Builds a demo workspace under a root folder: tables of dishes, categories and set meals become
 * fixed-width text lines in TXT, pictures are painted with QPainter and encoded into TP, and web
 * pages are copied from the program's Qt resources into the root. WriteDemoWorkspace overwrites
 * what it names and leaves the record files without the finished menu. GenerateDemoWorkspace keeps
 * existing pictures and pages, adds the finished menu's records, and builds TXT in a side folder
 * that is renamed into place after the pictures are done. Both share the tables, the line builders
 * and WritePictures, so a change to a table reaches text, pictures and records together.
 */
#include "demo/demo_workspace.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::demo {
namespace fs = std::filesystem;

namespace {

// The ":/" prefix makes this a Qt resource path, so the pages are read from inside the program and
// not from disk.
const char* const kResourceFolder = ":/qv_preview_pages";

// Widths count bytes, and a string already at or over the width comes back unchanged. Padding
// alone therefore doesn't protect the columns: "8.5" at width 9 gains six blanks, but a ten-byte
// price would push every later column along.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// GBK bytes padded with blanks to exactly `width` bytes; a longer text is a
// fault in the demo data itself.
std::string Field(const std::string& utf8, size_t width) {
    // Converted before it is measured, because the columns count GBK bytes: the five characters of
    // 西红柿蛋汤 are 15 bytes in UTF-8 but 10 in GBK, so a field of 18 gets eight blanks.
    std::string gbk = Gbk(utf8);
    if (gbk.size() > width) throw std::logic_error("demo field too long: " + utf8);
    return Pad(std::move(gbk), width);
}

// Makes a QGuiApplication for the drawing when the caller has none.
class GuiScope {
public:
    // An application object the caller already has is used as it is and stays the caller's. One
    // made here ends with this scope, so fonts and painting must stay within the scope's lifetime.
    GuiScope() {
        if (QCoreApplication::instance()) {
            // Qt allows one application object per process, so a plain QCoreApplication can't be
            // joined by a QGuiApplication, and drawing text without one isn't possible.
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                throw std::logic_error("drawing the demo pictures needs a QGuiApplication");
            return;
        }
        // Qt picks its platform plugin while the application object is constructed, so the
        // variable has to be set first. "offscreen" lets the drawing run without a display; a
        // value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        mApp = std::make_unique<QGuiApplication>(mArgc, mArgv);
    }

private:
    // QGuiApplication keeps referring to argc and argv for as long as it exists. These members are
    // declared before mApp so that they are destroyed after it.
    int mArgc = 1;
    char mName[8] = "qvdemo";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QGuiApplication> mApp;
};

// The Windows faces the menu device's screens are designed with, drawn with
// the installed Noto CJK families.
void InstallFontSubstitutions() {
    // Substitutions hold for the whole process and matter where the named family isn't installed;
    // on a machine that has the Windows face, that face is drawn.
    QFont::insertSubstitution("华文细黑", "Noto Sans CJK SC");
    QFont::insertSubstitution("幼圆", "Noto Sans CJK SC");
    QFont::insertSubstitution("宋体", "Noto Serif CJK SC");
}

// Sizes are in pixels, not points, because the pictures are laid out in pixels and must not change
// with the screen's resolution.
QFont Face(const char* family, int pixelSize, bool bold = false) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A rounded button face: vertical gradient, light rim, centred caption.
QImage ButtonPicture(int w, int h, const QColor& top, const QColor& bottom, const QString& caption, int pixelSize) {
    // A new QImage holds undefined pixels. The transparent fill keeps the corners outside the
    // rounded outline clear, and the alpha format is what lets them stay so.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Half of the 2-pixel pen falls outside the outline, so the 1.5-pixel inset leaves the rim
    // half a pixel within the image instead of cut off at its edge.
    QRectF r(1.5, 1.5, w - 3, h - 3);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 170), 2));
    p.drawRoundedRect(r, h / 4.0, h / 4.0);
    // Gloss on the upper half.
    QLinearGradient gloss(0, 0, 0, h / 2.0);
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(4, 3, w - 8, h / 2.0 - 2), h / 5.0, h / 5.0);
    p.setFont(Face("华文细黑", pixelSize, true));
    // The caption is drawn twice: a translucent dark copy shifted by (1, 2) serves as a shadow, so
    // it has to come before the white one.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRectF(1, 2, w, h), Qt::AlignCenter, caption);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, caption);
    return img;
}

// Expects a square `r`, since the gradient's radius comes from the width alone. The painter is
// left with no pen and the food brush, so callers set their own pen before drawing text.
void DrawPlate(QPainter& p, const QRectF& r, const QColor& food) {
    p.setPen(QPen(QColor(200, 200, 200), 2));
    QRadialGradient plate(r.center(), r.width() / 2);
    plate.setColorAt(0, Qt::white);
    plate.setColorAt(1, QColor(225, 225, 228));
    p.setBrush(plate);
    p.drawEllipse(r);
    // An 18% inset on each side leaves 64% for the food: a plate 160 wide has a food disc of
    // 102.4. The highlight's centre is moved up and left to suggest light from there.
    QRectF inner = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18, -r.height() * 0.18);
    QRadialGradient dish(inner.center() - QPointF(inner.width() * 0.1, inner.height() * 0.15), inner.width() / 1.6);
    dish.setColorAt(0, food.lighter(150));
    dish.setColorAt(1, food.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(dish);
    p.drawEllipse(inner);
}

// The plate is centred by its numbers: 36 + 141 + 36 is the width of 213. A change of width means
// moving the plate too.
QImage EntryPicture() {
    const int w = 213, h = 307;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(196, 30, 36));
    g.setColorAt(1, QColor(120, 12, 16));
    p.setBrush(g);
    p.setPen(QPen(QColor(240, 200, 90), 4));
    p.drawRoundedRect(QRectF(3, 3, w - 6, h - 6), 18, 18);
    DrawPlate(p, QRectF(36, 40, 141, 141), QColor(230, 140, 40));
    p.setFont(Face("华文细黑", 40, true));
    p.setPen(QColor(250, 220, 120));
    p.drawText(QRectF(0, 195, w, 56), Qt::AlignCenter, "开始点菜");
    p.setFont(Face("华文细黑", 16));
    p.setPen(QColor(255, 235, 200));
    p.drawText(QRectF(0, 250, w, 30), Qt::AlignCenter, "请点击进入");
    return img;
}

QImage CategoryTile() {
    const int s = 60;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, s, s);
    g.setColorAt(0, QColor(250, 214, 120));
    g.setColorAt(1, QColor(200, 140, 40));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 70, 10), 2));
    p.drawRoundedRect(QRectF(1, 1, s - 2, s - 2), 8, 8);
    return img;
}

// Uses an opaque format and fills every pixel, because this picture is saved as JPEG, which has no
// transparency.
QImage NoImagePicture() {
    const int w = 320, h = 240;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(238, 238, 238));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 190, 190), 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(12, 12, w - 24, h - 24), 12, 12);
    DrawPlate(p, QRectF(110, 36, 100, 100), QColor(200, 200, 200));
    p.setFont(Face("华文细黑", 30));
    p.setPen(QColor(130, 130, 130));
    p.drawText(QRectF(0, 150, w, 50), Qt::AlignCenter, "暂无图片");
    return img;
}

// The gradient covers the whole image, so no separate fill is needed. Title and subtitle sit in
// bands measured from the bottom edge: the title from y 578 to 668, the subtitle from 668 to 708.
QImage BackgroundPicture(const QColor& top, const QColor& bottom, const QString& title, const QString& subtitle) {
    const int w = 1024, h = 768;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    // A quiet pattern of rings, so that the picture reads as a background.
    p.setPen(QPen(QColor(255, 255, 255, 28), 2));
    // Every other row starts half a step in: x begins at 0 for y = 0, at 48 for y = 96 and at 0
    // again for y = 192.
    for (int y = 0; y < h; y += 96)
        for (int x = (y / 96 % 2) * 48; x < w; x += 96) p.drawEllipse(QPointF(x, y), 30, 30);
    p.setFont(Face("宋体", 64, true));
    p.setPen(QColor(255, 240, 200, 230));
    p.drawText(QRectF(0, h - 190, w, 90), Qt::AlignCenter, title);
    p.setFont(Face("华文细黑", 24));
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRectF(0, h - 100, w, 40), Qt::AlignCenter, subtitle);
    return img;
}

// A picture on a home level: a framed card with a title and one line.
QImage PanelPicture(int w, int h, const QColor& colour, const QString& title, const QString& line) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(140));
    p.setBrush(g);
    p.setPen(QPen(QColor(240, 200, 90), 3));
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 14, 14);
    // The plate takes at most 35% of the width and leaves 14 pixels above and below. A 260 × 90
    // card gets min(62, 91) = 62, leaving a text width of 162; a 360 × 220 card gets min(192, 126)
    // = 126, leaving 198.
    const int plate = std::min(h - 28, w * 35 / 100);
    DrawPlate(p, QRectF(14, (h - plate) / 2.0, plate, plate), colour.lighter(140));
    const int textLeft = plate + 28, textWidth = w - textLeft - 8;
    // Two ninths of the text width leaves room for about four and a half full-width characters,
    // enough for the four-character titles. At 360 × 220 this limit decides, min(55, 44) = 44; at
    // 260 × 90 the height does, min(22, 36) = 22.
    p.setFont(Face("华文细黑", std::min(h / 4, textWidth * 2 / 9), true));
    p.setPen(QColor(255, 236, 170));
    p.drawText(QRectF(textLeft, 0, textWidth, h * 0.58), Qt::AlignVCenter | Qt::AlignLeft, title);
    // At least 14 pixels, unless ten full-width characters of that size would overrun the text
    // width: min(max(14, 24), 19) = 19 on the 360 × 220 card.
    p.setFont(Face("华文细黑", std::min(std::max(14, h / 9), textWidth / 10)));
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRectF(textLeft, h * 0.55, textWidth, h * 0.3), Qt::AlignTop | Qt::AlignLeft, line);
    return img;
}

// Codes map to colours by number and wrap after six: "02" takes index 1, "07" would take index 0
// again. Text that isn't a positive number falls back to the first colour.
QColor CategoryColour(const std::string& code) {
    static const QColor colours[] = {QColor(200, 70, 30),  QColor(90, 160, 70),  QColor(210, 150, 40),
                                     QColor(190, 160, 110), QColor(60, 120, 190), QColor(220, 110, 150)};
    // Tested before the arithmetic, which would otherwise give 98 % 6 = 2, the colour of category
    // "03".
    if (code == "99") return QColor(170, 40, 60);  // set meals
    int n = std::atoi(code.c_str());
    return colours[(n > 0 ? n - 1 : 0) % 6];
}

// Reads only the category code, name, price and unit, which is why WritePictures can also pass it
// a dish made up from a set meal. Whether a dish should have a picture is the caller's decision.
QImage DishPicture(const DemoDish& dish) {
    const int w = 400, h = 300;
    QColor c = CategoryColour(dish.categoryCode);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.lighter(120));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 0, w, 8), c.darker(130));
    DrawPlate(p, QRectF(120, 26, 160, 160), c);
    p.setFont(Face("华文细黑", 38, true));
    p.setPen(QColor(60, 30, 20));
    p.drawText(QRectF(0, 192, w, 56), Qt::AlignCenter, QString::fromStdString(dish.name));
    p.setFont(Face("华文细黑", 22));
    p.setPen(c.darker(180));
    p.drawText(QRectF(0, 246, w, 36), Qt::AlignCenter,
               QString::fromStdString("￥" + dish.price + " / " + dish.unit));
    return img;
}

// A quality of -1 means Qt's default for the format. A failed save throws, so an incomplete
// picture doesn't get as far as being written to a file.
QByteArray Encode(const QImage& img, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, quality)) throw EInOutError(std::string("cannot encode a ") + format + " picture");
    return bytes;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    WriteFileAtomic(path, JoinLinesCrlf(lines));
}

// Creates missing parents too, and a folder that already exists is no error. The second test
// catches a path that is taken by something other than a folder.
void MakeFolder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) throw EInOutError("cannot create the folder " + path.string());
}

// Writes a page file only where nothing of that name (any case) exists.
bool WritePageIfMissing(const fs::path& root, const std::string& name) {
    // The result is true only for a page written now, which is how InstallPreviewPages builds its
    // list of new pages.
    if (Workspace(root).Find(name)) return false;
    std::string bytes = PreviewPage(name);
    WriteFileAtomic(root / name, bytes);
    return true;
}

} // namespace

// Codes must be exactly two bytes: DishFileLine and CategoryFileLine write them unpadded. The
// table is built on first use and lives until the program ends, so the reference can be kept.
const std::vector<DemoCategory>& DemoCategories() {
    static const std::vector<DemoCategory> list{{"01", "热菜"}, {"02", "凉菜"}, {"03", "汤羹"},
                                                {"04", "主食"}, {"05", "酒水"}, {"06", "甜品"}};
    return list;
}

// Ids are five bytes and category codes two, as DishFileLine writes both unpadded. Order matters
// to DemoOrderingRecords: it gives a category's first six pictured dishes a cell each. Category
// "01" has seven, so 10010 moves to the table, and as the last pictured one it is also the large
// picture on the second page.
const std::vector<DemoDish>& DemoDishes() {
    static const std::vector<DemoDish> list{
        {"10001", "01", "宫保鸡丁", "28", "份", true},     {"10002", "01", "鱼香肉丝", "26", "份", true},
        {"10003", "01", "麻婆豆腐", "18", "份", true},     {"10004", "01", "红烧肉", "42", "份", true},
        {"10005", "01", "糖醋里脊", "36", "盘", true},     {"10006", "01", "水煮鱼", "58", "盘", true},
        {"10007", "01", "回锅肉", "32", "份", false},      {"10008", "01", "干煸四季豆", "22", "盘", false},
        {"10009", "01", "京酱肉丝", "30", "份", false},    {"10010", "01", "清蒸鲈鱼", "68", "条", true},
        {"20001", "02", "拍黄瓜", "12", "盘", true},       {"20002", "02", "凉拌木耳", "16", "盘", false},
        {"20003", "02", "夫妻肺片", "32", "盘", true},     {"20004", "02", "皮蛋豆腐", "14", "盘", false},
        {"20005", "02", "口水鸡", "36", "盘", true},       {"20006", "02", "凉拌海蜇", "28", "盘", false},
        {"30001", "03", "西红柿蛋汤", "16", "例", true},   {"30002", "03", "酸辣汤", "18", "例", false},
        {"30003", "03", "玉米排骨汤", "38", "例", true},   {"30004", "03", "紫菜蛋花汤", "12", "例", false},
        {"30005", "03", "老鸭汤", "48", "例", false},      {"40001", "04", "米饭", "2", "碗", true},
        {"40002", "04", "扬州炒饭", "18", "份", true},     {"40003", "04", "牛肉面", "22", "碗", true},
        {"40004", "04", "三鲜水饺", "20", "份", false},    {"40005", "04", "葱油饼", "8.5", "份", false},
        {"40006", "04", "小笼包", "16", "笼", true},       {"50001", "05", "可乐", "6", "瓶", false},
        {"50002", "05", "鲜榨橙汁", "18", "杯", true},     {"50003", "05", "青岛啤酒", "10", "瓶", true},
        {"50004", "05", "绿茶", "5", "瓶", false},         {"50005", "05", "酸梅汤", "8", "杯", false},
        {"50006", "05", "矿泉水", "3", "瓶", false},       {"60001", "06", "杨枝甘露", "22", "份", true},
        {"60002", "06", "双皮奶", "16", "份", true},       {"60003", "06", "芒果布丁", "14", "份", false},
        {"60004", "06", "红豆沙", "12.5", "碗", false},
    };
    return list;
}

// Totals are typed in, not computed, and cover only the items whose flag is true: the second meal
// is 42 + 68 + 12 + 2 = 124, leaving out the 6 for 50001. Item prices repeat those in DemoDishes,
// so a price change there must be made here as well, totals included.
const std::vector<DemoSetMeal>& DemoSetMeals() {
    static const std::vector<DemoSetMeal> list{
        {"01", "商务套餐", {{"10001", "28", true}, {"40001", "2", true}, {"30004", "12", true}}, "42"},
        {"02", "家庭套餐",
         {{"10004", "42", true}, {"10010", "68", true}, {"20001", "12", true}, {"40001", "2", true},
          {"50001", "6", false}},
         "124"},
        {"03", "双人午餐", {{"10002", "26", true}, {"10003", "18", true}, {"40002", "18", true}, {"50004", "5", false}},
         "62"},
    };
    return list;
}

// WritePictures doesn't read this list: the same names and sizes are written out in its calls and
// in the drawing functions, and must be changed in both places.
const std::vector<DemoPicture>& DemoDefaultPictures() {
    static const std::vector<DemoPicture> list{
        {"hsy.png", 160, 60},      {"syj.png", 160, 60},     {"ydcp.png", 160, 60},       {"dh_meal.png", 213, 307},
        {"enter.png", 120, 60},    {"cp_item.png", 60, 60},  {"noimage.jpg", 320, 240},   {"bg_home.jpg", 1024, 768},
        {"bg_order.jpg", 1024, 768},
    };
    return list;
}

// The widths add up to 5 + 2 + 18 + 9 + 23 + 2 = 59 bytes. A name can have at most nine Chinese
// characters and a unit one; Field throws on more instead of shifting the columns.
std::string DishFileLine(const DemoDish& dish) {
    // id 1-5, category 6-7, name 8-25, price 26-34, 35-57 for the device, unit 58-59.
    return dish.id + dish.categoryCode + Field(dish.name, 18) + Pad(dish.price, 9) + std::string(23, ' ') +
           Field(dish.unit, 2);
}

// The name is the last column and runs to the end of the line, so it needs neither padding nor a
// length check.
std::string CategoryFileLine(const DemoCategory& category) { return category.code + Gbk(category.name); }

// Twelve bytes in all; a name longer than five Chinese characters makes Field throw.
std::string SetMealFileLine(const DemoSetMeal& meal) { return meal.id + Field(meal.name, 10); }

// Padding the five-byte dish id to 14 fills bytes 3 to 16, which puts the price at 17. The whole
// is 2 + 14 + 9 + 4 + 1 = 30 bytes, and the count is 1 for every item.
std::string SetMealContentsLine(const std::string& setMealId, const DemoSetMealItem& item) {
    // id 1-2, the dish 3-7 (for the device), price 17-25, count 26-29, flag 30.
    return setMealId + Pad(item.dishId, 14) + Pad(item.price, 9) + Pad("1", 4) + (item.counts ? "1" : "0");
}

// Lists files directly in the resource folder, sorted by name. If the resources aren't in the
// program the list is empty, and callers then install no pages without any error.
std::vector<std::string> PreviewPageNames() {
    std::vector<std::string> names;
    for (const QString& name : QDir(kResourceFolder).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// Opened without text translation and copied by size, so line ends and zero bytes arrive
// unchanged.
std::string PreviewPage(const std::string& name) {
    QFile f(QString(kResourceFolder) + "/" + QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly)) throw EFOpenError("no built-in preview page " + name);
    QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::vector<std::string> InstallPreviewPages(const fs::path& root) {
    std::vector<std::string> written;
    // An existing index.html stands for the complete set: nothing is written then, even if other
    // pages are missing.
    if (Workspace(root).Find("index.html")) return written;
    std::vector<std::string> names = PreviewPageNames();
    // index.html last: until it exists, a failed run is simply repeated.
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n != "index.html"; });
    // Pages left by an interrupted run are skipped here, so a repeated run returns only the pages
    // it added itself.
    for (const std::string& name : names)
        if (WritePageIfMissing(root, name)) written.push_back(name);
    return written;
}

namespace {

// Writes a file unless `keep` is set and something of that name exists.
void Put(const fs::path& path, bool keep, const std::function<std::string()>& bytes) {
    // `bytes` is called only once the file is known to be needed, so a kept picture costs no
    // encoding. The file's own folder serves as the root of the search.
    if (keep && Workspace(path.parent_path()).Find(path.filename().string())) return;
    WriteFileAtomic(path, bytes());
}

std::string Bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

// `txt` need not be the final TXT folder: GenerateDemoWorkspace passes its partial one. One
// `lines` vector serves all four tables and must be cleared between them, or a table would repeat
// the rows of the one before.
void WriteCatalogue(const fs::path& txt) {
    std::vector<std::string> lines;
    for (const auto& d : DemoDishes()) lines.push_back(DishFileLine(d));
    WriteLines(txt / "菜品表.txt", lines);
    lines.clear();
    for (const auto& c : DemoCategories()) lines.push_back(CategoryFileLine(c));
    WriteLines(txt / "菜品类别表.txt", lines);
    lines.clear();
    for (const auto& m : DemoSetMeals()) lines.push_back(SetMealFileLine(m));
    WriteLines(txt / "菜品套餐表.txt", lines);
    lines.clear();
    for (const auto& m : DemoSetMeals())
        for (const auto& item : m.items) lines.push_back(SetMealContentsLine(m.id, item));
    WriteLines(txt / "菜品套餐内容表.txt", lines);
    // GenerateDemoWorkspace writes process.txt and layout.txt again after this, with the finished
    // menu; under WriteDemoWorkspace they stay as written here.
    for (const char* empty : {"process.txt", "layout.txt", "video.txt"}) WriteFileAtomic(txt / empty, "");
}

// The pictures; with `keep`, a picture already in TP stays as it is.
void WritePictures(const fs::path& tp, bool keep) {
    // Must come before any drawing and last to the end of the function, since every picture below
    // is painted and encoded while it is alive.
    GuiScope gui;
    InstallFontSubstitutions();
    // These wrap a finished image in a function for Put. The capture by value keeps the image
    // alive until Put calls it. The painting itself happens before Put is entered, so `keep` saves
    // only the encoding and the write.
    auto png = [](QImage img) { return [img] { return Bytes(Encode(img, "PNG")); }; };
    auto jpg = [](QImage img, int quality) { return [img, quality] { return Bytes(Encode(img, "JPG", quality)); }; };
    Put(tp / "hsy.png", keep, png(ButtonPicture(160, 60, QColor(230, 90, 40), QColor(170, 40, 20), "回首页", 26)));
    Put(tp / "syj.png", keep, png(ButtonPicture(160, 60, QColor(60, 140, 210), QColor(25, 80, 150), "上一级", 26)));
    Put(tp / "ydcp.png", keep, png(ButtonPicture(160, 60, QColor(70, 170, 80), QColor(30, 110, 40), "已点菜品", 26)));
    Put(tp / "dh_meal.png", keep, png(EntryPicture()));
    Put(tp / "enter.png", keep, png(ButtonPicture(120, 60, QColor(110, 110, 120), QColor(60, 60, 70), "管理员", 24)));
    Put(tp / "cp_item.png", keep, png(CategoryTile()));
    Put(tp / "noimage.jpg", keep, jpg(NoImagePicture(), 85));
    Put(tp / "bg_home.jpg", keep,
        jpg(BackgroundPicture(QColor(150, 20, 24), QColor(60, 6, 8), "欢迎光临", "QV-58 电子菜谱"), 80));
    Put(tp / "bg_order.jpg", keep, jpg(BackgroundPicture(QColor(250, 240, 220), QColor(220, 190, 150), "", ""), 80));
    Put(tp / "bg_level.jpg", keep,
        jpg(BackgroundPicture(QColor(120, 40, 20), QColor(40, 12, 6), "", "QV-58 电子菜谱"), 80));
    // File names come from the same DemoLevels and LevelPanels that DemoHomeRecords uses, so
    // records and pictures agree. The sizes 260 × 90 and 360 × 220 repeat the bounds of those
    // records and should change with them.
    for (const auto& level : DemoLevels()) {
        Put(tp / level.picture, keep,
            png(PanelPicture(260, 90, QColor(170, 40, 30), QString::fromStdString(level.title), "点击进入")));
        for (const auto& panel : LevelPanels(level.id)) {
            Put(tp / panel.picture, keep,
                png(PanelPicture(360, 220, QColor(150, 60, 20), QString::fromStdString(panel.title),
                                 QString::fromStdString(panel.line))));
            Put(tp / panel.page, keep,
                jpg(BackgroundPicture(QColor(140, 60, 24), QColor(50, 18, 8), QString::fromStdString(panel.title),
                                      QString::fromStdString(panel.line)),
                    80));
        }
    }
    for (const auto& d : DemoDishes())
        if (d.hasPicture) Put(tp / (d.id + ".jpg"), keep, jpg(DishPicture(d), 85));
    // Category "99" selects the set-meal colour. Meal ids have two digits and dish ids five, so
    // "01.jpg" can't overwrite a dish's picture.
    for (const auto& m : DemoSetMeals())
        Put(tp / (m.id + ".jpg"), keep, jpg(DishPicture({m.id, "99", m.name, m.price, "份", true}), 85));
}

} // namespace

// Replaces files of the same names without asking, pictures and pages included, and leaves other
// files in the folders alone. A missing root is created along with its subfolders.
void WriteDemoWorkspace(const fs::path& root) {
    MakeFolder(root / "TXT");
    MakeFolder(root / "TP");
    MakeFolder(root / "log");
    WriteCatalogue(root / "TXT");
    WritePictures(root / "TP", false);
    for (const std::string& name : PreviewPageNames()) WriteFileAtomic(root / name, PreviewPage(name));
}

// Can be run again on the same root: an existing TXT is left untouched and createdWorkspace isn't
// set, while missing preview pages may still be added.
GenerateResult GenerateDemoWorkspace(const fs::path& root) {
    GenerateResult result;
    MakeFolder(root);
    Workspace ws(root);
    if (!ws.Find("TXT")) {
        // TXT is what marks a workspace, so it appears last and whole: a run
        // that fails half-way leaves no TXT and is simply repeated.
        fs::path tp = ws.Find("TP").value_or(root / "TP");
        // An existing TP is used under the name it was found by, and its pictures are kept, so a
        // repeated run draws over nothing the first one finished.
        MakeFolder(tp);
        WritePictures(tp, true);
        if (!ws.Find("log")) MakeFolder(root / "log");
        // Lies in the root itself so that the later rename stays within one file system, where a
        // folder can be moved as a whole.
        fs::path partial = root / ".qvdemo-TXT.partial";
        // Clears what an interrupted run left, which would otherwise be carried into TXT. With
        // nothing there, this does nothing.
        fs::remove_all(partial);
        MakeFolder(partial);
        WriteCatalogue(partial);
        // Has to follow WriteCatalogue, which writes files of these two names and would replace
        // the records.
        WriteLines(partial / "process.txt", DemoHomeRecords());
        WriteLines(partial / "layout.txt", DemoOrderingRecords());
        // The step that makes the workspace count as present; anything TXT must contain has to be
        // written before it.
        fs::rename(partial, root / "TXT");
        result.createdWorkspace = true;
    }
    // Outside the block, so that a workspace that already had TXT gets its pages too, as does one
    // whose earlier run stopped after the rename.
    result.pagesInstalled = InstallPreviewPages(root);
    return result;
}

} // namespace qv::demo
