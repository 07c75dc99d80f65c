#pragma once

#include "HotKeyText.h"
#include "Platform.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

// A global hotkey under X11: the key is grabbed on every root window, whatever the state of
// Caps Lock and Num Lock, and its presses reach the program through Qt's native events.
class X11HotKey : public QAbstractNativeEventFilter {
public:
    X11HotKey() = default;
    ~X11HotKey() override;
    X11HotKey(const X11HotKey&) = delete;
    X11HotKey& operator=(const X11HotKey&) = delete;

    // An X11 display that delivers keys to whoever grabs them (not XWayland).
    static bool available();

    // Gives back the combination taken before, then grabs this one where available().
    HotKeyOutcome take(const hotkeytext::HotKey& hotKey, std::function<void()> pressed);
    void release();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool grab(std::uint8_t keycode, std::uint16_t modifiers);

    std::vector<std::uint32_t> m_roots;
    std::uint8_t m_keycode = 0; // 0: nothing grabbed
    std::uint16_t m_modifiers = 0;
    std::function<void()> m_pressed;
    bool m_filtering = false;
};
