#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class QShortcut;
class QWidget;

namespace qv {

// The eight nudge keys (Ctrl or Shift with an arrow key), taken system-wide:
// on X11 by passive grabs on the root window, so they reach the editor
// whichever program has the focus. Where no X11 connection exists (offscreen
// tests, Wayland) they fall back to application-wide shortcuts of the given
// window, silently. Every press is delivered as hotKey() with the modifier and
// key codes the nudge handler works with.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr int kModControl = 2;
    static constexpr int kModShift = 4;
    static constexpr int kKeyLeft = 0x25;
    static constexpr int kKeyUp = 0x26;
    static constexpr int kKeyRight = 0x27;
    static constexpr int kKeyDown = 0x28;

    enum class Mode { None, X11, Application };

    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Takes the eight keys. `window` carries the fallback shortcuts (it must be
    // shown for them to work); it is not used on X11. A key that another
    // program already holds is left out without a message. Returns how many of
    // the eight keys are now delivered. Calling it again re-registers.
    int Register(QWidget* window);

    // Releases every key; failures are ignored. Also done on destruction.
    void Unregister();

    Mode mode() const { return mMode; }
    int registeredCount() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void hotKey(int modifier, int virtualKey);

private:
    struct Grab {
        int modifier;     // kModControl or kModShift
        int virtualKey;   // kKeyLeft ...
        std::uint16_t xMods;
        std::vector<std::uint8_t> keycodes; // the X key codes grabbed for it
    };

    int RegisterX11();
    void RegisterShortcuts(QWidget* window);

    Mode mMode = Mode::None;
    std::vector<Grab> mGrabs;
    std::uint32_t mRoot = 0;
    std::uint16_t mLockMasks[4] = {0, 0, 0, 0};
    void* mConnection = nullptr; // xcb_connection_t*, owned by Qt
    bool mFilterInstalled = false;
    std::vector<QPointer<QShortcut>> mShortcuts;
};

} // namespace qv
