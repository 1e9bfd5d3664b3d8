#include "platform/desktop/hotkeys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace qv {

namespace {

struct KeyDef {
    int modifier;
    int virtualKey;
    Qt::KeyboardModifier qtModifier;
    Qt::Key qtKey;
    xcb_keysym_t keysym;
    std::uint16_t xMods;
};

// The order in which the keys are taken; which one fired is told by its
// modifier and key, not by its place here.
const KeyDef kKeys[] = {
    {GlobalHotKeys::kModControl, GlobalHotKeys::kKeyLeft, Qt::ControlModifier, Qt::Key_Left, 0xff51, XCB_MOD_MASK_CONTROL},
    {GlobalHotKeys::kModControl, GlobalHotKeys::kKeyUp, Qt::ControlModifier, Qt::Key_Up, 0xff52, XCB_MOD_MASK_CONTROL},
    {GlobalHotKeys::kModControl, GlobalHotKeys::kKeyRight, Qt::ControlModifier, Qt::Key_Right, 0xff53, XCB_MOD_MASK_CONTROL},
    {GlobalHotKeys::kModControl, GlobalHotKeys::kKeyDown, Qt::ControlModifier, Qt::Key_Down, 0xff54, XCB_MOD_MASK_CONTROL},
    {GlobalHotKeys::kModShift, GlobalHotKeys::kKeyLeft, Qt::ShiftModifier, Qt::Key_Left, 0xff51, XCB_MOD_MASK_SHIFT},
    {GlobalHotKeys::kModShift, GlobalHotKeys::kKeyUp, Qt::ShiftModifier, Qt::Key_Up, 0xff52, XCB_MOD_MASK_SHIFT},
    {GlobalHotKeys::kModShift, GlobalHotKeys::kKeyRight, Qt::ShiftModifier, Qt::Key_Right, 0xff53, XCB_MOD_MASK_SHIFT},
    {GlobalHotKeys::kModShift, GlobalHotKeys::kKeyDown, Qt::ShiftModifier, Qt::Key_Down, 0xff54, XCB_MOD_MASK_SHIFT},
};

const xcb_keysym_t kNumLockSym = 0xff7f;

// Only these modifiers tell the keys apart; Caps Lock, Num Lock and the
// pointer buttons are ignored.
const std::uint16_t kSignificantMods =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 /* Alt */ | XCB_MOD_MASK_4 /* Super */;

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The modifier mask that Num Lock sets, found in the modifier mapping; 0 when
// no modifier carries it.
std::uint16_t NumLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    std::uint16_t mask = 0;
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, kNumLockSym);
    if (!numLock) return 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int mod = 0; mod < 8 && !mask; ++mod) {
            for (int i = 0; i < perModifier && !mask; ++i) {
                const xcb_keycode_t code = codes[mod * perModifier + i];
                if (code == XCB_NO_SYMBOL) continue;
                for (const xcb_keycode_t* n = numLock; *n != XCB_NO_SYMBOL; ++n)
                    if (*n == code) mask = std::uint16_t(1u << mod);
            }
        }
        std::free(reply);
    }
    std::free(numLock);
    return mask;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent) {}

GlobalHotKeys::~GlobalHotKeys() {
    Unregister();
}

int GlobalHotKeys::Register(QWidget* window) {
    Unregister();
    if (X11Connection()) return RegisterX11();
    RegisterShortcuts(window);
    return registeredCount();
}

int GlobalHotKeys::registeredCount() const {
    switch (mMode) {
    case Mode::X11: {
        int n = 0;
        for (const auto& g : mGrabs) n += g.keycodes.empty() ? 0 : 1;
        return n;
    }
    case Mode::Application: {
        int n = 0;
        for (const auto& s : mShortcuts) n += s ? 1 : 0;
        return n;
    }
    case Mode::None: break;
    }
    return 0;
}

int GlobalHotKeys::RegisterX11() {
    auto* c = X11Connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The screen of the display Qt connected to (":0.1" means screen 1).
    int screenNumber = 0;
    int display = 0;
    char* host = nullptr;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber)) std::free(host);
    else screenNumber = 0;
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return 0;
    mRoot = it.data->root;
    mConnection = c;
    mMode = Mode::X11;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return 0;
    const std::uint16_t numLock = NumLockMask(c, symbols);
    mLockMasks[0] = 0;
    mLockMasks[1] = XCB_MOD_MASK_LOCK;
    mLockMasks[2] = numLock;
    mLockMasks[3] = std::uint16_t(XCB_MOD_MASK_LOCK | numLock);
    const int lockVariants = numLock ? 4 : 2;

    for (const auto& k : kKeys) {
        Grab grab{k.modifier, k.virtualKey, k.xMods, {}};
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, k.keysym);
        for (const xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
            bool taken = true;
            std::vector<xcb_void_cookie_t> cookies;
            for (int v = 0; v < lockVariants; ++v)
                cookies.push_back(xcb_grab_key_checked(c, 1, mRoot, std::uint16_t(k.xMods | mLockMasks[v]), *code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            for (auto cookie : cookies) {
                // BadAccess: another client holds this combination.
                if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                    taken = false;
                    std::free(error);
                }
            }
            if (taken) {
                grab.keycodes.push_back(*code);
            } else {
                // Give back the variants that did succeed, so that a key is
                // either ours with every lock state or not at all.
                for (int v = 0; v < lockVariants; ++v)
                    xcb_ungrab_key(c, *code, mRoot, std::uint16_t(k.xMods | mLockMasks[v]));
            }
        }
        std::free(codes);
        mGrabs.push_back(std::move(grab));
    }
    xcb_key_symbols_free(symbols);
    xcb_flush(c);

    QCoreApplication::instance()->installNativeEventFilter(this);
    mFilterInstalled = true;
    return registeredCount();
}

void GlobalHotKeys::RegisterShortcuts(QWidget* window) {
    if (!window) return;
    mMode = Mode::Application;
    for (const auto& k : kKeys) {
        auto* shortcut = new QShortcut(QKeySequence(k.qtModifier | k.qtKey), window);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(true);
        const int modifier = k.modifier, key = k.virtualKey;
        connect(shortcut, &QShortcut::activated, this, [this, modifier, key] { emit hotKey(modifier, key); });
        mShortcuts.emplace_back(shortcut);
    }
}

void GlobalHotKeys::Unregister() {
    if (mFilterInstalled) {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
        mFilterInstalled = false;
    }
    // The connection is Qt's; it is gone once the application object is.
    auto* c = static_cast<xcb_connection_t*>(mConnection);
    if (c && X11Connection() == c) {
        for (const auto& g : mGrabs)
            for (xcb_keycode_t code : g.keycodes)
                for (std::uint16_t lock : mLockMasks)
                    xcb_ungrab_key(c, code, mRoot, std::uint16_t(g.xMods | lock));
        xcb_flush(c);
    }
    mGrabs.clear();
    mConnection = nullptr;
    for (auto& s : mShortcuts) delete s.data();
    mShortcuts.clear();
    mMode = Mode::None;
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (mMode != Mode::X11 || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != mRoot) return false;
    const std::uint16_t mods = press->state & kSignificantMods;
    for (const auto& g : mGrabs) {
        if (g.xMods != mods) continue;
        for (xcb_keycode_t code : g.keycodes) {
            if (code == press->detail) {
                emit hotKey(g.modifier, g.virtualKey);
                return true;
            }
        }
    }
    return false;
}

} // namespace qv
