#include "ShortcutFinder.h"

#include "KeldaError.h"
#include "PathText.h"
#include "Pinyin.h"
#include "ShortcutStore.h"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

namespace {

// What a partial word match carries: where it began, and whether every word so far was typed
// whole or as its initial.
enum StateFlag : std::uint8_t {
    FromAnyWord = 1,
    FromFirstWord = 2,
    AllWhole = 4,
    AllInitials = 8,
};

// Characters as bits of a 64-bit set: a-z and 0-9 each have their own, the rest share.
std::uint64_t bitOf(char16_t c) {
    int bit;
    if (c >= 'a' && c <= 'z')
        bit = c - 'a';
    else if (c >= '0' && c <= '9')
        bit = 26 + (c - '0');
    else
        bit = 36 + c % 28;
    return std::uint64_t(1) << bit;
}

void appendCodePoint(std::u16string& text, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        text += QChar::highSurrogate(c);
        text += QChar::lowSurrogate(c);
    } else {
        text += static_cast<char16_t>(c);
    }
}

std::u16string folded(char32_t c) {
    std::u16string text;
    appendCodePoint(text, QChar::toCaseFolded(c));
    return text;
}

bool isChineseCharacter(char32_t c, const std::vector<std::string_view>& readings) {
    return !readings.empty() || QChar::script(c) == QChar::Script_Han;
}

// Word boundaries inside a run of letters and digits: "Win|10", "7|Zip", "We|Chat", "XML|Spy".
bool beginsWord(char32_t previous, char32_t c, char32_t next) {
    if (QChar::isNumber(c) != QChar::isNumber(previous))
        return true;
    if (QChar::isUpper(c) && QChar::isLower(previous))
        return true;
    return QChar::isUpper(c) && QChar::isUpper(previous) && QChar::isLower(next);
}

int commonPrefixLength(const char16_t* a, int aLength, const char16_t* b, int bLength) {
    const int limit = std::min(aLength, bLength);
    int length = 0;
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

} // namespace

struct FindIndex::Query {
    QString folded;         // for substrings
    std::u16string compact; // without blanks and punctuation, for word matches
    std::uint64_t letters = 0;

    explicit Query(const QString& text) {
        const QString trimmed = text.trimmed();
        folded = trimmed.toCaseFolded();
        for (char32_t c : trimmed.toUcs4()) {
            if (QChar::isLetterOrNumber(c) || QChar::isMark(c) ||
                QChar::script(c) == QChar::Script_Han)
                appendCodePoint(compact, QChar::toCaseFolded(c));
        }
        for (char16_t c : compact)
            letters |= bitOf(c);
    }
};

// Only as much of a name as any way in takes is indexed: a planted list's name of megabytes
// would otherwise cost every keystroke its whole length.
FindIndex::FindIndex(const ShortcutList& shortCuts, const std::vector<Usage>& usage) {
    m_items.reserve(shortCuts.size());
    for (const Shortcut& shortCut : shortCuts) {
        Item item;
        item.name = prepareTarget(shortCut.displayName.left(MaxShortCutTextLength));
        const QString fileName =
            extractFileNameNoExt(shortCut.fileName).left(MaxShortCutTextLength);
        item.fileDiffers = fileName.toCaseFolded() != item.name.folded;
        if (item.fileDiffers)
            item.file = prepareTarget(fileName);
        m_items.push_back(std::move(item));
    }
    sortByUseAndName(shortCuts, usage);
}

// Splits the text into words: each Chinese character is a word of its own, spelled by its
// readings or as itself; other letters and digits form words as written.
FindIndex::Target FindIndex::prepareTarget(const QString& text) {
    Target target;
    target.folded = text.toCaseFolded();
    target.firstWord = static_cast<int>(m_words.size());
    const QList<uint> characters = text.toUcs4();
    std::u16string word;
    const auto finishWord = [&] {
        if (!word.empty())
            addWord(target, {word});
        word.clear();
    };
    for (int i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        const std::vector<std::string_view> readings = pinyinReadings(c);
        if (isChineseCharacter(c, readings)) {
            finishWord();
            std::vector<std::u16string> spellings;
            for (std::string_view reading : readings)
                spellings.emplace_back(reading.begin(), reading.end());
            spellings.push_back(folded(c));
            addWord(target, spellings);
        } else if (QChar::isMark(c) && !word.empty()) {
            word += folded(c);
        } else if (!QChar::isLetterOrNumber(c)) {
            finishWord();
        } else {
            const char32_t next = i + 1 < characters.size() ? characters[i + 1] : 0;
            if (!word.empty() && beginsWord(characters[i - 1], c, next))
                finishWord();
            word += folded(c);
        }
    }
    finishWord();
    return target;
}

void FindIndex::addWord(Target& target, const std::vector<std::u16string>& spellings) {
    int longest = 0;
    for (const std::u16string& spelling : spellings) {
        m_spellings.push_back(
            {static_cast<int>(m_spellingText.size()), static_cast<int>(spelling.size())});
        m_spellingText += spelling;
        for (char16_t c : spelling)
            target.letters |= bitOf(c);
        target.starts |= bitOf(spelling.front());
        longest = std::max(longest, static_cast<int>(spelling.size()));
    }
    m_words.push_back({static_cast<int>(m_spellings.size() - spellings.size()),
                       static_cast<int>(spellings.size())});
    ++target.wordCount;
    target.longestSpelled += longest;
}

void FindIndex::sortByUseAndName(const ShortcutList& shortCuts, const std::vector<Usage>& usage) {
    m_byName.resize(m_items.size());
    for (int i = 0; i < count(); ++i)
        m_byName[i] = i;
    const auto usageOf = [&usage](int item) {
        return std::size_t(item) < usage.size() ? usage[item] : Usage();
    };
    std::stable_sort(m_byName.begin(), m_byName.end(), [&](int a, int b) {
        if (moreUsed(usageOf(a), usageOf(b)) || moreUsed(usageOf(b), usageOf(a)))
            return moreUsed(usageOf(a), usageOf(b));
        const QString& nameA = shortCuts[a].displayName;
        const QString& nameB = shortCuts[b].displayName;
        if (nameA.size() != nameB.size())
            return nameA.size() < nameB.size();
        if (const int order = m_items[a].name.folded.compare(m_items[b].name.folded))
            return order < 0;
        return nameA < nameB;
    });
}

std::vector<FindHit> FindIndex::find(const QString& text) const {
    const Query query(text);
    if (query.folded.isEmpty())
        return {};
    std::array<std::vector<FindHit>, 4> byTier;
    for (int item : m_byName) {
        const FindTier tier = itemTier(m_items[item], query);
        if (tier != FindTier::None)
            byTier[static_cast<int>(tier)].push_back({item, tier});
    }
    std::vector<FindHit> hits;
    for (const std::vector<FindHit>& tier : byTier)
        hits.insert(hits.end(), tier.begin(), tier.end());
    return hits;
}

FindTier FindIndex::itemTier(const Item& item, const Query& query) const {
    const FindTier nameTier = targetTier(item.name, query);
    if (nameTier <= FindTier::Prefix || !item.fileDiffers)
        return nameTier;
    // The file name counts as a prefix at best: only the name itself can be an exact match.
    return std::min(nameTier, std::max(targetTier(item.file, query), FindTier::Prefix));
}

FindTier FindIndex::targetTier(const Target& target, const Query& query) const {
    FindTier tier = FindTier::None;
    const int at = target.folded.indexOf(query.folded);
    if (at == 0)
        tier = target.folded.size() == query.folded.size() ? FindTier::Exact : FindTier::Prefix;
    else if (at > 0)
        tier = FindTier::Substring;
    if (tier == FindTier::Exact)
        return tier;
    return std::min(tier, wordTier(target, query));
}

// Whether the words, from any one of them on, spell the text when each is typed whole or by a
// beginning: a walk over (word, typed length) states, each reached by some way of typing.
FindTier FindIndex::wordTier(const Target& target, const Query& query) const {
    const int typed = static_cast<int>(query.compact.size());
    if (typed == 0 || typed > target.longestSpelled || (query.letters & ~target.letters) != 0 ||
        (target.starts & bitOf(query.compact[0])) == 0)
        return FindTier::None;
    const int width = typed + 1;
    m_states.assign(static_cast<std::size_t>(target.wordCount + 1) * width, 0);
    m_states[0] = FromAnyWord | FromFirstWord | AllWhole | AllInitials;
    const char16_t* text = query.compact.data();
    FindTier best = FindTier::None;
    for (int w = 0; w < target.wordCount; ++w) {
        std::uint8_t* states = m_states.data() + static_cast<std::size_t>(w) * width;
        std::uint8_t* after = states + width;
        states[0] |= FromAnyWord;
        const Word& word = m_words[target.firstWord + w];
        for (int at = 0; at < typed; ++at) {
            const std::uint8_t state = states[at];
            if (state == 0)
                continue;
            for (int s = 0; s < word.spellingCount; ++s) {
                const Spelling& spelling = m_spellings[word.firstSpelling + s];
                const int common = commonPrefixLength(m_spellingText.data() + spelling.offset,
                                                      spelling.length, text + at, typed - at);
                for (int length = 1; length <= common; ++length) {
                    std::uint8_t reached = state & (FromAnyWord | FromFirstWord);
                    if ((state & AllWhole) && length == spelling.length)
                        reached |= AllWhole;
                    if ((state & AllInitials) && length == 1)
                        reached |= AllInitials;
                    after[at + length] |= reached;
                }
            }
        }
        const std::uint8_t done = after[typed];
        if (done == 0)
            continue;
        if (!(done & FromFirstWord))
            best = std::min(best, FindTier::Words);
        else if (w + 1 == target.wordCount && (done & (AllWhole | AllInitials)))
            return FindTier::Exact;
        else
            best = std::min(best, FindTier::Prefix);
    }
    return best;
}

// One reading and indexing of the store, on a thread of its own or on the caller's.
struct ShortcutFinder::Build {
    QString mark; // the store's change mark when the read began
    TableFilePaths files;
    std::atomic<bool> stop{false};
    std::thread thread;
    ShortcutList shortCuts;
    FindIndex index;
    std::exception_ptr error;
    std::atomic<bool> done{false}; // what Run wrote may be read
    QHash<QString, Usage> usage;   // the starts counted when the build began
    int usageRevision = 0;

    void run() {
        try {
            shortCuts = ShortcutStore::readCategorisedShortcuts(files, stop);
            if (!stop)
                rank();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }
    // Waits for a build under way.
    void finish() {
        if (thread.joinable())
            thread.join();
    }
    bool isUsable() const { return done && !stop && !error; }
    // A build of the store as it is at `mark`, with the starts counted so far.
    static std::shared_ptr<Build> of(const ShortcutStore& store, const QString& mark) {
        auto build = std::make_shared<Build>();
        build->mark = mark;
        build->files = store.openTableFilePaths();
        build->usage = store.usage.all();
        build->usageRevision = store.usage.revision();
        return build;
    }
    // Indexes the records with the starts counted when the build began.
    void rank() {
        std::vector<Usage> usageOfRecords;
        usageOfRecords.reserve(shortCuts.size());
        for (const Shortcut& shortCut : shortCuts)
            usageOfRecords.push_back(usage.value(shortCut.fileName));
        index = FindIndex(shortCuts, usageOfRecords);
    }
    // A start counted since: the same records ranked again, without reading the store.
    void rankAgainIfUsed(const UsageCounts& counts) {
        if (usageRevision == counts.revision())
            return;
        usage = counts.all();
        usageRevision = counts.revision();
        rank();
    }
};

ShortcutFinder::ShortcutFinder(ShortcutStore& store) : m_store(store) {}

ShortcutFinder::~ShortcutFinder() {
    clear();
}

// Nobody asked for it yet: a store that cannot be read now says so at the find's first
// keystroke, not here.
void ShortcutFinder::prepare() {
    if (!m_store.isOpen())
        return;
    try {
        const QString mark = m_store.changeMark();
        if (m_build && m_build->mark == mark)
            return;
        clear();
        auto build = Build::of(m_store, mark);
        build->thread = std::thread([build] { build->run(); });
        m_build = std::move(build);
    } catch (const KeldaError&) {
        m_build.reset();
    }
}

void ShortcutFinder::load() {
    const QString mark = m_store.changeMark();
    if (!m_build || m_build->mark != mark) {
        clear();
        auto build = Build::of(m_store, mark);
        build->run();
        m_build = std::move(build);
    }
    m_build->finish();
    if (m_build->error) {
        const std::exception_ptr error = m_build->error;
        m_build.reset();
        std::rethrow_exception(error);
    }
}

void ShortcutFinder::clear() {
    if (m_build) {
        m_build->stop = true;
        m_build->finish();
    }
    m_build.reset();
    m_pictures.clear();
}

bool ShortcutFinder::loaded() const {
    return m_build && m_build->isUsable() && m_build->mark == m_store.changeMark();
}

int ShortcutFinder::find(const QString& text, int limit, ShortcutList& found) {
    found.clear();
    if (!m_build || !m_build->isUsable())
        return 0;
    m_build->finish();
    m_build->rankAgainIfUsed(m_store.usage);
    const std::vector<FindHit> hits = m_build->index.find(text);
    ShortcutList unread;
    for (std::size_t i = 0; i < hits.size() && i < std::size_t(limit); ++i) {
        found.append(m_build->shortCuts[hits[i].item]);
        if (!m_pictures.contains(found.last().fileName))
            unread.append(found.last());
    }
    m_store.loadIconBitmaps(unread);
    for (const Shortcut& shortCut : unread)
        m_pictures.insert(shortCut.fileName, shortCut.icon);
    for (Shortcut& shortCut : found)
        shortCut.icon = m_pictures.value(shortCut.fileName);
    return static_cast<int>(hits.size());
}

void ShortcutFinder::releasePictures() {
    m_pictures.clear();
}
