#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

// What became of a request for a global hotkey.
enum class HotKeyOutcome {
    Taken,       // the combination now belongs to this program
    Released,    // no hotkey was asked for; an earlier one is given back
    Unsupported, // this desktop lets no program take keys for itself (Wayland, no display)
    Busy,        // another program holds the combination
    Unusable,    // not one combination of modifiers and a key this keyboard has
};

// Key combinations for the global hotkey as text, in Qt's portable form ("Ctrl+Alt+K",
// "Shift+F12", "Ctrl++"). Plain standard C++, so the Windows code can use it.
namespace hotkeytext {

enum Modifier : unsigned { Ctrl = 1, Alt = 2, Shift = 4, Meta = 8 };

struct HotKey {
    unsigned modifiers = 0;
    std::string key; // as the text names it: "K", "5", "F12", "Space", "PgUp", ","
};

// One combination of modifiers and exactly one key; nullopt for anything else (several
// combinations, unknown modifiers, no key).
std::optional<HotKey> parse(const std::string& text);

// Keys the text names by a word. Each platform maps them to its own key codes through a table
// in this order.
enum class NamedKey {
    Space,
    Esc,
    Tab,
    Backspace,
    Return,
    Enter,
    Ins,
    Del,
    Pause,
    Print,
    Home,
    End,
    Left,
    Up,
    Right,
    Down,
    PgUp,
    PgDown,
    ScrollLock,
};
constexpr std::size_t NamedKeyCount = std::size_t(NamedKey::ScrollLock) + 1;

// The named key `key` stands for; nullopt for a character key or a function key.
std::optional<NamedKey> namedKey(const std::string& key);

// 1 to 35 for "F1" to "F35", otherwise 0.
int functionKeyNumber(const std::string& key);

// A key that other programs need for typing is only taken together with Ctrl, Alt or Meta;
// function keys, and keys that type nothing, may go alone.
bool usableGlobally(const HotKey& hotKey);

// What the text of the hotkey setting asks for: the combination to take, else the outcome
// without one (Released for an empty text, Unusable for one that is no global hotkey).
std::variant<HotKey, HotKeyOutcome> requestedHotKey(const std::string& keys);

} // namespace hotkeytext
