#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qv {

// The eight nudge keys (Ctrl or Shift with an arrow key), taken from the key
// events of this application only: whichever control of its window has the
// focus, the keys go to the editor instead. Other programs keep them (nothing
// is grabbed from the desktop), and so do a modal dialog, an open popup and a
// focused text field, which use them to move the cursor and select. Every
// press, auto-repeat included, is delivered as hotKey() with the modifier and
// key codes the nudge handler works with.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    static constexpr int kModControl = 2;
    static constexpr int kModShift = 4;
    static constexpr int kKeyLeft = 0x25;
    static constexpr int kKeyUp = 0x26;
    static constexpr int kKeyRight = 0x27;
    static constexpr int kKeyDown = 0x28;

    enum class Mode { None, Application };

    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Starts taking the eight keys from the application's key events.
    // `window` is the editor's window (may be null: then any window of the
    // application). Returns how many of the eight keys are now delivered (8;
    // 0 without an application object). Calling it again re-registers.
    int Register(QWidget* window);

    // Gives the keys back; also done on destruction.
    void Unregister();

    Mode mode() const { return mMode; }
    int registeredCount() const;

signals:
    void hotKey(int modifier, int virtualKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TakesKeysOf(QObject* receiver) const;

    Mode mMode = Mode::None;
    QPointer<QWidget> mWindow;
    bool mHadWindow = false; // the keys end with the window they were given
};

} // namespace qv
