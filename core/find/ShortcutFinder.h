#pragma once

#include "Shortcut.h"
#include "UsageCounts.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ShortcutStore;

// How well a shortcut matches the find text, best first.
enum class FindTier {
    Exact,     // the name, its full pinyin or its initials equal the text
    Prefix,    // the name, its pinyin or initials, or the file name begin with the text
    Words,     // the text runs over later words of the name or the file name
    Substring, // the text occurs inside the name or the file name
    None
};

struct FindHit {
    int item; // position of the shortcut in the list the index was built from
    FindTier tier;
};

// The find's index over a list of shortcuts: built once, then asked for every text typed.
// It matches each shortcut's display name and its program's file name (without folder and
// extension), ignoring case: as a substring; by the beginnings of consecutive words, down to
// their initials ("vsc" finds Visual Studio Code); and Chinese characters by their pinyin,
// each typed as its initial, whole or begun, in any mix ("wx", "weixin", "wxin" find 微信).
class FindIndex {
public:
    FindIndex() = default;
    // `usage` holds the starts of each shortcut, in the list's order; none counts as unused.
    explicit FindIndex(const ShortcutList& shortCuts, const std::vector<Usage>& usage = {});

    int count() const { return static_cast<int>(m_items.size()); }

    // The matching shortcuts, best tier first, within a tier the most used first (more
    // starts, then the later start), then the shorter name, then by name. Blanks around the text
    // are ignored; an empty text matches nothing.
    std::vector<FindHit> find(const QString& text) const;

private:
    struct Spelling {
        int offset; // into m_spellingText
        int length;
    };
    struct Word {
        int firstSpelling;
        int spellingCount;
    };
    // A name or a file name, prepared for matching.
    struct Target {
        QString folded;
        std::uint64_t letters = 0; // every character of any spelling, as letterBit
        std::uint64_t starts = 0;  // the first characters of the spellings
        int firstWord = 0;
        int wordCount = 0;
        int longestSpelled = 0; // the longest text the words can spell together
    };
    struct Item {
        Target name;
        Target file;
        bool fileDiffers = false; // the file name is worth matching on its own
    };
    struct Query;

    Target prepareTarget(const QString& text);
    void addWord(Target& target, const std::vector<std::u16string>& spellings);
    void sortByUseAndName(const ShortcutList& shortCuts, const std::vector<Usage>& usage);
    FindTier itemTier(const Item& item, const Query& query) const;
    FindTier targetTier(const Target& target, const Query& query) const;
    FindTier wordTier(const Target& target, const Query& query) const;

    std::vector<Item> m_items;
    std::vector<int> m_byName; // item numbers, most used first, then shorter name, then by name
    std::vector<Word> m_words;
    std::vector<Spelling> m_spellings;
    std::u16string m_spellingText;
    // Reused by every word match, so a keystroke allocates nothing per shortcut.
    mutable std::vector<std::uint8_t> m_states;
};

// Every stored shortcut with the find index over them. The records are read without their
// pictures, through connections of their own, so the index can be built on a thread of its own
// before the find begins (Prepare); the pictures are read only for the records a find returns.
// What was read stays valid until the store's change mark moves.
class ShortcutFinder {
public:
    explicit ShortcutFinder(ShortcutStore& store);
    ~ShortcutFinder(); // a build under way is stopped and awaited
    ShortcutFinder(const ShortcutFinder&) = delete;
    ShortcutFinder& operator=(const ShortcutFinder&) = delete;

    // Starts reading and indexing on a thread of its own, unless an index of the store as it
    // is now is ready or under way.
    void prepare();
    // Makes the index of the store as it is now ready: takes a finished build, waits for one
    // under way, or reads and indexes here.
    void load();
    void clear();
    // An index of the store as it is now is ready.
    bool loaded() const;
    // Copies of the best `limit` matching records of the loaded index, best first, with their
    // pictures, into `found`; returns how many match in all.
    int find(const QString& text, int limit, ShortcutList& found);
    // The pictures read for earlier finds are released; the index stays.
    void releasePictures();

private:
    struct Build;
    ShortcutStore& m_store;
    std::shared_ptr<Build> m_build;
    QHash<QString, QImage> m_pictures; // by file name, read for the records found so far
};
