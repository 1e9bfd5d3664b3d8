#include "platform/desktop/fonts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace qv {

namespace {

const char* const kSans = "Noto Sans CJK SC";
const char* const kSerif = "Noto Serif CJK SC";

struct Substitution {
    const char* face;
    const char* family;
};

// The faces the editor names, and the usual Windows faces a workspace or a
// font dialog may bring along. There are no Kai or Li shapes among the Noto
// families; the serif face is the closest.
const Substitution kSubstitutions[] = {
    {"华文细黑", kSans}, {"幼圆", kSans},   {"黑体", kSans},   {"微软雅黑", kSans},
    {"宋体", kSerif},    {"新宋体", kSerif}, {"隶书", kSerif},  {"楷体", kSerif},
    {"楷体_GB2312", kSerif}, {"仿宋", kSerif}, {"仿宋_GB2312", kSerif},
    {"STXihei", kSans},  {"YouYuan", kSans}, {"SimHei", kSans}, {"Microsoft YaHei", kSans},
    {"SimSun", kSerif},  {"NSimSun", kSerif}, {"LiSu", kSerif}, {"KaiTi", kSerif},
    {"FangSong", kSerif},
};

} // namespace

void InstallFontSubstitutions() {
    for (const auto& s : kSubstitutions) QFont::insertSubstitution(QString::fromUtf8(s.face), QString::fromUtf8(s.family));

    // Chinese text in the default font would otherwise fall back to whatever
    // CJK face fontconfig prefers for the locale (Japanese under C.UTF-8).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont font = QApplication::font();
        QStringList families = font.families();
        if (families.isEmpty()) families << font.family();
        if (!families.contains(QString::fromUtf8(kSans))) {
            families << QString::fromUtf8(kSans);
            font.setFamilies(families);
            QApplication::setFont(font);
        }
    }
}

bool InstallChineseTranslations(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

} // namespace qv
