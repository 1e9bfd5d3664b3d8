#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class QApplication;
class QTranslator;

namespace qv {

// The language of the editor's own texts. Chinese is the program's own and
// the default; English comes from the translation built into the program.
enum class Language { Chinese, English };

// The language an operator's choice in the settings asks for ("zh", "en"),
// or, without a choice, the one the system's language suggests: English for
// an English system, Chinese otherwise.
Language ChosenLanguage(const QString& setting, const QLocale& system);

// The operator's choice as stored in the editor's settings ("" without one).
QString LanguageSetting();
void SaveLanguageSetting(Language language);

// The built-in English translation of the editor's texts, loaded; nullptr
// when it cannot be read.
std::unique_ptr<QTranslator> EnglishTranslation();

// Installs the translators of `language` for the editor's texts and Qt's own
// (the standard buttons): for English the built-in English translation, for
// Chinese Qt's Simplified Chinese one. Returns false when a translation could
// not be loaded (the texts then stay as written).
bool InstallTranslations(QApplication& app, Language language);

} // namespace qv
