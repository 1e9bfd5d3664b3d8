#include "platform/desktop/hotkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <iterator>

namespace qv {

namespace {

struct KeyDef {
    Qt::KeyboardModifier qtModifier;
    Qt::Key qtKey;
    int modifier;
    int virtualKey;
};

const KeyDef kKeys[] = {
    {Qt::ControlModifier, Qt::Key_Left, GlobalHotKeys::kModControl, GlobalHotKeys::kKeyLeft},
    {Qt::ControlModifier, Qt::Key_Up, GlobalHotKeys::kModControl, GlobalHotKeys::kKeyUp},
    {Qt::ControlModifier, Qt::Key_Right, GlobalHotKeys::kModControl, GlobalHotKeys::kKeyRight},
    {Qt::ControlModifier, Qt::Key_Down, GlobalHotKeys::kModControl, GlobalHotKeys::kKeyDown},
    {Qt::ShiftModifier, Qt::Key_Left, GlobalHotKeys::kModShift, GlobalHotKeys::kKeyLeft},
    {Qt::ShiftModifier, Qt::Key_Up, GlobalHotKeys::kModShift, GlobalHotKeys::kKeyUp},
    {Qt::ShiftModifier, Qt::Key_Right, GlobalHotKeys::kModShift, GlobalHotKeys::kKeyRight},
    {Qt::ShiftModifier, Qt::Key_Down, GlobalHotKeys::kModShift, GlobalHotKeys::kKeyDown},
};

// Controls that move their text cursor and select with these keys.
bool EditsText(const QWidget* w) {
    if (!w) return false;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The codes of a nudge key press (or its shortcut override); false when the
// event is none of the eight. The keypad's arrows count as arrows; Alt, Meta
// or both modifiers at once make another key.
bool NudgeCodes(const QKeyEvent& event, int& modifier, int& virtualKey) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    for (const auto& k : kKeys) {
        if (event.key() == k.qtKey && mods == k.qtModifier) {
            modifier = k.modifier;
            virtualKey = k.virtualKey;
            return true;
        }
    }
    return false;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent) {}

GlobalHotKeys::~GlobalHotKeys() {
    Unregister();
}

int GlobalHotKeys::Register(QWidget* window) {
    Unregister();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return 0;
    mWindow = window;
    mHadWindow = window != nullptr;
    app->installEventFilter(this);
    mMode = Mode::Application;
    return registeredCount();
}

void GlobalHotKeys::Unregister() {
    if (mMode == Mode::Application && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    mMode = Mode::None;
    mWindow = nullptr;
    mHadWindow = false;
}

int GlobalHotKeys::registeredCount() const {
    return mMode == Mode::Application ? int(std::size(kKeys)) : 0;
}

bool GlobalHotKeys::TakesKeysOf(QObject* receiver) const {
    // A key event reaches the QWindow first and then its widgets: looking at
    // the widgets only takes each press once.
    if (!receiver || !receiver->isWidgetType()) return false;
    if (mHadWindow && !mWindow) return false;
    // A dialog or menu open in front of the page keeps its keys, and so does
    // a text field, whose word jumps and selection they are.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (EditsText(static_cast<QWidget*>(receiver)) || EditsText(QApplication::focusWidget())) return false;
    return true;
}

bool GlobalHotKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    int modifier = 0, key = 0;
    if (!NudgeCodes(*static_cast<QKeyEvent*>(event), modifier, key) || !TakesKeysOf(watched)) return false;
    // The override is accepted so that no shortcut takes the key; the press
    // that follows is the nudge.
    event->accept();
    if (type == QEvent::KeyPress) emit hotKey(modifier, key);
    return true;
}

} // namespace qv
