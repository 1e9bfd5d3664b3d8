/*
 * Picks, stores and installs the language of the editor's texts. The stored setting and the
 * system's locale go into ChosenLanguage, and its result decides which translators
 * InstallTranslations adds to the application.
 */
#include "app/language.h"

#include "canvas/editor_settings.h"
#include "platform/desktop/fonts.h"

#include <QApplication>
#include <QSettings>
#include <QTranslator>

namespace qv {

namespace {

const char* const kLanguageKey = "language";
const char* const kEnglishSetting = "en";
const char* const kChineseSetting = "zh";
const char* const kEnglishTranslation = ":/i18n/qvedit_en.qm";

} // namespace

Language ChosenLanguage(const QString& setting, const QLocale& system) {
    // Only the exact codes count. An empty or unknown setting, say "fr", falls through to the
    // system's language.
    if (setting == QLatin1String(kEnglishSetting)) return Language::English;
    if (setting == QLatin1String(kChineseSetting)) return Language::Chinese;
    return system.language() == QLocale::English ? Language::English : Language::Chinese;
}

QString LanguageSetting() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    return settings.value(kLanguageKey).toString();
}

void SaveLanguageSetting(Language language) {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(kLanguageKey, QLatin1String(language == Language::English ? kEnglishSetting : kChineseSetting));
}

std::unique_ptr<QTranslator> EnglishTranslation() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(kEnglishTranslation))) return nullptr;
    return translator;
}

bool InstallTranslations(QApplication& app, Language language) {
    // Qt's own texts are English as written: only Chinese needs Qt's translation.
    if (language == Language::Chinese) return InstallChineseTranslations(app);
    std::unique_ptr<QTranslator> translator = EnglishTranslation();
    if (!translator) return false;
    // installTranslator does not take ownership, so the application becomes the parent and deletes
    // the translator; release then gives up the unique_ptr's claim, which would otherwise delete
    // it on return.
    translator->setParent(&app);
    return QApplication::installTranslator(translator.release());
}

} // namespace qv
