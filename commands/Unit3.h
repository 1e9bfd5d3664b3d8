#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Prompt;
class UpDown;
class Workspace;

// The ad-film settings dialog "广告片设置": whether the menu device plays a
// film, its file name and the delay before it starts, kept in TXT\video.txt.
// Created once; each showing reloads the fields from the file when it exists.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(const Workspace& workspace, Prompt& prompt, QWidget* parent = nullptr);

    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QLabel* Label3;
    QLineEdit* Edit1;
    UpDown* UpDown1;
    QComboBox* ComboBox1;
    QPushButton* Button2;
    QPushButton* Button3;

    // The open-file dialog's filter, as the device's tools write it, and the
    // same in the form Qt's file dialogs take.
    static constexpr const char* kFilmFilter = "*.mp4|*.mp4";
    static QString QtFilter(const QString& vclFilter);

    void FormCreate();
    void FormShow();
    void CheckBox1Click();
    void Button1Click();
    // Throws EInOutError when the file cannot be written; the dialog then
    // stays open.
    void Button2Click();
    void Button3Click();

    // The folder the next film dialog starts in: the last one a film was
    // picked from, else the workspace.
    QString FilmFolder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A field's GBK bytes as read from the file, with the text they were
    // shown as: saving an untouched field writes the same bytes back, even
    // where they are no valid GBK.
    struct LoadedText {
        std::string bytes;
        QString shown;
    };
    std::string FieldBytes(const QLineEdit* edit, const std::optional<LoadedText>& loaded) const;
    void ShowLoaded(QLineEdit* edit, std::optional<LoadedText>& loaded, const std::string& bytes);

    const Workspace& mWorkspace;
    Prompt& mPrompt;
    QString mLastFolder;
    std::optional<LoadedText> mLoadedName, mLoadedDelay;
};

} // namespace qv
