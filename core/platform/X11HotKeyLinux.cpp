#include "X11HotKeyLinux.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Caps Lock and Num Lock must not keep the hotkey from working.
const std::uint16_t IgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Under a Wayland session an X11 program sees only the keys typed into its own windows.
bool waylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

std::uint16_t modifierMask(unsigned modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & hotkeytext::Ctrl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkeytext::Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & hotkeytext::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkeytext::Meta)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// In the order of hotkeytext::NamedKey.
const xcb_keysym_t NamedKeySyms[] = {
    /*Space*/ 0x0020,  /*Esc*/ 0xFF1B,    /*Tab*/ 0xFF09,       /*Backspace*/ 0xFF08,
    /*Return*/ 0xFF0D, /*Enter*/ 0xFF8D,  /*Ins*/ 0xFF63,       /*Del*/ 0xFFFF,
    /*Pause*/ 0xFF13,  /*Print*/ 0xFF61,  /*Home*/ 0xFF50,      /*End*/ 0xFF57,
    /*Left*/ 0xFF51,   /*Up*/ 0xFF52,     /*Right*/ 0xFF53,     /*Down*/ 0xFF54,
    /*PgUp*/ 0xFF55,   /*PgDown*/ 0xFF56, /*ScrollLock*/ 0xFF14};
static_assert(std::size(NamedKeySyms) == hotkeytext::NamedKeyCount);

// The X keysym of a key as Qt's portable text names it.
std::optional<xcb_keysym_t> keysymOf(const std::string& key) {
    if (const int number = hotkeytext::functionKeyNumber(key))
        return 0xFFBE + (number - 1); // XK_F1 onwards
    if (const std::optional<hotkeytext::NamedKey> named = hotkeytext::namedKey(key))
        return NamedKeySyms[std::size_t(*named)];
    // Printable ASCII keys are their own keysyms, letters in lower case.
    if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7F)
        return (key[0] >= 'A' && key[0] <= 'Z') ? key[0] - 'A' + 'a' : key[0];
    return std::nullopt;
}

// The first key of the keyboard that carries the keysym at any level.
std::optional<std::uint8_t> keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, count), nullptr);
    if (!mapping)
        return std::nullopt;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    std::optional<std::uint8_t> found;
    for (int k = 0; k < count && !found; ++k)
        for (int level = 0; level < perKey && !found; ++level)
            if (keysyms[k * perKey + level] == keysym)
                found = static_cast<std::uint8_t>(first + k);
    std::free(mapping);
    return found;
}

} // namespace

X11HotKey::~X11HotKey() {
    release();
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotKey::available() {
    return connection() && !waylandSession();
}

HotKeyOutcome X11HotKey::take(const hotkeytext::HotKey& hotKey, std::function<void()> pressed) {
    release();
    xcb_connection_t* const x = connection();
    if (!x || waylandSession())
        return HotKeyOutcome::Unsupported;
    const std::optional<xcb_keysym_t> keysym = keysymOf(hotKey.key);
    const std::optional<std::uint8_t> keycode = keysym ? keycodeOf(x, *keysym) : std::nullopt;
    if (!keycode)
        return HotKeyOutcome::Unusable;
    m_roots.clear();
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem;
         xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    if (!grab(*keycode, modifierMask(hotKey.modifiers)))
        return HotKeyOutcome::Busy;
    m_pressed = std::move(pressed);
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    return HotKeyOutcome::Taken;
}

// All or nothing: a combination that another program holds in any variant is given back.
bool X11HotKey::grab(std::uint8_t keycode, std::uint16_t modifiers) {
    xcb_connection_t* const x = connection();
    m_keycode = keycode;
    m_modifiers = modifiers;
    bool grabbed = true;
    for (std::uint32_t root : m_roots) {
        for (std::uint16_t ignored : IgnoredModifiers) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                x, 1, root, modifiers | ignored, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(x, cookie)) {
                grabbed = false;
                std::free(error);
            }
        }
    }
    if (!grabbed)
        release();
    return grabbed;
}

void X11HotKey::release() {
    xcb_connection_t* const x = connection();
    if (m_keycode != 0 && x) {
        for (std::uint32_t root : m_roots)
            for (std::uint16_t ignored : IgnoredModifiers)
                xcb_ungrab_key(x, m_keycode, root, m_modifiers | ignored);
        xcb_flush(x);
    }
    m_keycode = 0;
    m_pressed = nullptr;
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const std::uint16_t held = key->state & 0xFF & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    if (key->detail != m_keycode || held != m_modifiers)
        return false;
    // Queued, so that the window is shown outside the event dispatch.
    QMetaObject::invokeMethod(QCoreApplication::instance(), m_pressed, Qt::QueuedConnection);
    // Pressed in another program's window, the event names the root window: Qt then still
    // sees it and learns the time of this user action, which activating a window needs.
    // Pressed in one of ours, it must not type into the focused field.
    for (std::uint32_t root : m_roots)
        if (key->event == root)
            return false;
    return true;
}
