#pragma once

class QApplication;

namespace qv {

// Maps the Windows faces the editor names ("华文细黑", "宋体", "幼圆", "隶书",
// "楷体", ...) onto the installed Noto CJK SC families, so that captions draw
// in Simplified Chinese glyphs and text widths are measured with a real font.
// Call before any widget exists; when an application object already exists,
// its default font also gets the Simplified Chinese family as its fallback
// (otherwise fontconfig picks Japanese shapes under a non-Chinese locale).
void InstallFontSubstitutions();

// Loads Qt's own Simplified Chinese translation (qtbase_zh_CN) so that the
// standard buttons read "确定" / "取消". The translator belongs to `app`.
// Returns false when the translation is not installed (the buttons then stay
// in English; nothing else changes).
bool InstallChineseTranslations(QApplication& app);

} // namespace qv
