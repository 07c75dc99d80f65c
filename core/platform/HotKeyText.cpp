/*
 * Parses a global hotkey written as text into a modifier bit set and one key name, then decides
 * whether it may be taken globally. partsOf splits at "+", and parse checks that every part before
 * the last is a distinct modifier. namedKey and functionKeyNumber classify the key.
 * requestedHotKey combines these into either a combination or an outcome.
 */
#include "HotKeyText.h"

#include <iterator>
#include <vector>

namespace hotkeytext {

namespace {

unsigned modifierNamed(const std::string& name) {
    if (name == "Ctrl")
        return Ctrl;
    if (name == "Alt")
        return Alt;
    if (name == "Shift")
        return Shift;
    if (name == "Meta")
        return Meta;
    return 0;
}

// "Ctrl+Alt+K" -> Ctrl, Alt, K; a final "+" is the key itself ("Ctrl++").
std::vector<std::string> partsOf(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type plus = text.find('+', start);
        // For "Ctrl++" the first part is "Ctrl", then the search starts past the "+" at the new
        // start and finds none, so the second part is "+". "Ctrl+" yields only "Ctrl", which parse
        // then rejects.
        if (plus == start)
            plus = text.find('+', start + 1); // the key "+" itself
        if (plus == std::string::npos)
            plus = text.size();
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    return parts;
}

const char* const NamedKeyTexts[] = {
    "Space", "Esc", "Tab",  "Backspace", "Return", "Enter", "Ins",  "Del",    "Pause",     "Print",
    "Home",  "End", "Left", "Up",        "Right",  "Down",  "PgUp", "PgDown", "ScrollLock"};
// Ties the table to the NamedKey enum, since namedKey turns a table index straight into an enum
// value.
static_assert(std::size(NamedKeyTexts) == NamedKeyCount);

// Keys that produce no character.
bool typesNothing(const std::string& key) {
    const std::optional<NamedKey> named = namedKey(key);
    // Space types a character, so only the other named keys count.
    return named && *named != NamedKey::Space;
}

} // namespace

std::optional<HotKey> parse(const std::string& text) {
    // Checked before splitting; a lone "," key passes because no blank follows it.
    if (text.find(", ") != std::string::npos)
        return std::nullopt; // several combinations: "Ctrl+K, Ctrl+L"
    const std::vector<std::string> parts = partsOf(text);
    if (parts.empty())
        return std::nullopt;
    HotKey hotKey;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const unsigned modifier = modifierNamed(parts[i]);
        // A repeated modifier, as in "Ctrl+Ctrl+K", is rejected like an unknown one.
        if (modifier == 0 || (hotKey.modifiers & modifier))
            return std::nullopt;
        hotKey.modifiers |= modifier;
    }
    hotKey.key = parts.back();
    // A combination made only of modifiers, such as "Ctrl+Shift", has no key.
    if (hotKey.key.empty() || modifierNamed(hotKey.key) != 0)
        return std::nullopt;
    return hotKey;
}

std::optional<NamedKey> namedKey(const std::string& key) {
    for (std::size_t i = 0; i < NamedKeyCount; ++i)
        if (key == NamedKeyTexts[i])
            return NamedKey(i);
    return std::nullopt;
}

int functionKeyNumber(const std::string& key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F')
        return 0;
    int number = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return 0;
        number = number * 10 + (key[i] - '0');
    }
    // Only F1 to F35 with no leading zero count, so "F0", "F05" and "F36" all give 0.
    return number >= 1 && number <= 35 && key[1] != '0' ? number : 0;
}

bool usableGlobally(const HotKey& hotKey) {
    // Shift alone does not count: "Shift+K" and "Shift+Space" are unusable, while "Shift+F12" and
    // "Shift+Esc" pass.
    if (hotKey.modifiers & (Ctrl | Alt | Meta))
        return true;
    return functionKeyNumber(hotKey.key) != 0 || typesNothing(hotKey.key);
}

std::variant<HotKey, HotKeyOutcome> requestedHotKey(const std::string& keys) {
    // An empty text releases the hotkey without being parsed.
    if (keys.empty())
        return HotKeyOutcome::Released;
    const std::optional<HotKey> hotKey = parse(keys);
    if (!hotKey || !usableGlobally(*hotKey))
        return HotKeyOutcome::Unusable;
    return *hotKey;
}

} // namespace hotkeytext
