#include "uFind.h"

#include "KeldaError.h"
#include "uCommon.h"
#include "uDataModule.h"
#include "uPinyin.h"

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

struct TFindIndex::Query {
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
TFindIndex::TFindIndex(const TQShortCutList& shortCuts, const std::vector<TUsage>& usage) {
    m_items.reserve(shortCuts.size());
    for (const TQShortCut& shortCut : shortCuts) {
        Item item;
        item.name = PrepareTarget(shortCut.DisplayName.left(MaxShortCutTextLength));
        const QString fileName =
            ExtractFileNameNoExt(shortCut.FileName).left(MaxShortCutTextLength);
        item.fileDiffers = fileName.toCaseFolded() != item.name.folded;
        if (item.fileDiffers)
            item.file = PrepareTarget(fileName);
        m_items.push_back(std::move(item));
    }
    SortByUseAndName(shortCuts, usage);
}

// Splits the text into words: each Chinese character is a word of its own, spelled by its
// readings or as itself; other letters and digits form words as written.
TFindIndex::Target TFindIndex::PrepareTarget(const QString& text) {
    Target target;
    target.folded = text.toCaseFolded();
    target.firstWord = static_cast<int>(m_words.size());
    const QList<uint> characters = text.toUcs4();
    std::u16string word;
    const auto finishWord = [&] {
        if (!word.empty())
            AddWord(target, {word});
        word.clear();
    };
    for (int i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        const std::vector<std::string_view> readings = PinyinReadings(c);
        if (isChineseCharacter(c, readings)) {
            finishWord();
            std::vector<std::u16string> spellings;
            for (std::string_view reading : readings)
                spellings.emplace_back(reading.begin(), reading.end());
            spellings.push_back(folded(c));
            AddWord(target, spellings);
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

void TFindIndex::AddWord(Target& target, const std::vector<std::u16string>& spellings) {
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

void TFindIndex::SortByUseAndName(const TQShortCutList& shortCuts,
                                  const std::vector<TUsage>& usage) {
    m_byName.resize(m_items.size());
    for (int i = 0; i < Count(); ++i)
        m_byName[i] = i;
    const auto usageOf = [&usage](int item) {
        return std::size_t(item) < usage.size() ? usage[item] : TUsage();
    };
    std::stable_sort(m_byName.begin(), m_byName.end(), [&](int a, int b) {
        if (MoreUsed(usageOf(a), usageOf(b)) || MoreUsed(usageOf(b), usageOf(a)))
            return MoreUsed(usageOf(a), usageOf(b));
        const QString& nameA = shortCuts[a].DisplayName;
        const QString& nameB = shortCuts[b].DisplayName;
        if (nameA.size() != nameB.size())
            return nameA.size() < nameB.size();
        if (const int order = m_items[a].name.folded.compare(m_items[b].name.folded))
            return order < 0;
        return nameA < nameB;
    });
}

std::vector<TFindHit> TFindIndex::Find(const QString& text) const {
    const Query query(text);
    if (query.folded.isEmpty())
        return {};
    std::array<std::vector<TFindHit>, 4> byTier;
    for (int item : m_byName) {
        const TFindTier tier = ItemTier(m_items[item], query);
        if (tier != TFindTier::None)
            byTier[static_cast<int>(tier)].push_back({item, tier});
    }
    std::vector<TFindHit> hits;
    for (const std::vector<TFindHit>& tier : byTier)
        hits.insert(hits.end(), tier.begin(), tier.end());
    return hits;
}

TFindTier TFindIndex::ItemTier(const Item& item, const Query& query) const {
    const TFindTier nameTier = TargetTier(item.name, query);
    if (nameTier <= TFindTier::Prefix || !item.fileDiffers)
        return nameTier;
    // The file name counts as a prefix at best: only the name itself can be an exact match.
    return std::min(nameTier, std::max(TargetTier(item.file, query), TFindTier::Prefix));
}

TFindTier TFindIndex::TargetTier(const Target& target, const Query& query) const {
    TFindTier tier = TFindTier::None;
    const int at = target.folded.indexOf(query.folded);
    if (at == 0)
        tier = target.folded.size() == query.folded.size() ? TFindTier::Exact : TFindTier::Prefix;
    else if (at > 0)
        tier = TFindTier::Substring;
    if (tier == TFindTier::Exact)
        return tier;
    return std::min(tier, WordTier(target, query));
}

// Whether the words, from any one of them on, spell the text when each is typed whole or by a
// beginning: a walk over (word, typed length) states, each reached by some way of typing.
TFindTier TFindIndex::WordTier(const Target& target, const Query& query) const {
    const int typed = static_cast<int>(query.compact.size());
    if (typed == 0 || typed > target.longestSpelled || (query.letters & ~target.letters) != 0 ||
        (target.starts & bitOf(query.compact[0])) == 0)
        return TFindTier::None;
    const int width = typed + 1;
    m_states.assign(static_cast<std::size_t>(target.wordCount + 1) * width, 0);
    m_states[0] = FromAnyWord | FromFirstWord | AllWhole | AllInitials;
    const char16_t* text = query.compact.data();
    TFindTier best = TFindTier::None;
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
            best = std::min(best, TFindTier::Words);
        else if (w + 1 == target.wordCount && (done & (AllWhole | AllInitials)))
            return TFindTier::Exact;
        else
            best = std::min(best, TFindTier::Prefix);
    }
    return best;
}

// One reading and indexing of the store, on a thread of its own or on the caller's.
struct TShortCutFinder::Build {
    QString mark; // the store's change mark when the read began
    TTableFilePaths files;
    std::atomic<bool> stop{false};
    std::thread thread;
    TQShortCutList shortCuts;
    TFindIndex index;
    std::exception_ptr error;
    std::atomic<bool> done{false}; // what Run wrote may be read
    QHash<QString, TUsage> usage;  // the starts counted when the build began
    int usageRevision = 0;

    void Run() {
        try {
            shortCuts = Tdm::ReadCategorisedShortCuts(files, stop);
            if (!stop)
                Rank();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }
    // Waits for a build under way.
    void Finish() {
        if (thread.joinable())
            thread.join();
    }
    bool Usable() const { return done && !stop && !error; }
    // A build of the store as it is at `mark`, with the starts counted so far.
    static std::shared_ptr<Build> of(const QString& mark) {
        auto build = std::make_shared<Build>();
        build->mark = mark;
        build->files = dm->OpenTableFilePaths();
        build->usage = dm->Usage.All();
        build->usageRevision = dm->Usage.Revision();
        return build;
    }
    // Indexes the records with the starts counted when the build began.
    void Rank() {
        std::vector<TUsage> usageOfRecords;
        usageOfRecords.reserve(shortCuts.size());
        for (const TQShortCut& shortCut : shortCuts)
            usageOfRecords.push_back(usage.value(shortCut.FileName));
        index = TFindIndex(shortCuts, usageOfRecords);
    }
    // A start counted since: the same records ranked again, without reading the store.
    void RankAgainIfUsed(const TUsageCounts& counts) {
        if (usageRevision == counts.Revision())
            return;
        usage = counts.All();
        usageRevision = counts.Revision();
        Rank();
    }
};

TShortCutFinder::TShortCutFinder() = default;

TShortCutFinder::~TShortCutFinder() {
    Clear();
}

// Nobody asked for it yet: a store that cannot be read now says so at the find's first
// keystroke, not here.
void TShortCutFinder::Prepare() {
    if (!dm->IsOpen())
        return;
    try {
        const QString mark = dm->ChangeMark();
        if (m_build && m_build->mark == mark)
            return;
        Clear();
        auto build = Build::of(mark);
        build->thread = std::thread([build] { build->Run(); });
        m_build = std::move(build);
    } catch (const KeldaError&) {
        m_build.reset();
    }
}

void TShortCutFinder::Load() {
    const QString mark = dm->ChangeMark();
    if (!m_build || m_build->mark != mark) {
        Clear();
        auto build = Build::of(mark);
        build->Run();
        m_build = std::move(build);
    }
    m_build->Finish();
    if (m_build->error) {
        const std::exception_ptr error = m_build->error;
        m_build.reset();
        std::rethrow_exception(error);
    }
}

void TShortCutFinder::Clear() {
    if (m_build) {
        m_build->stop = true;
        m_build->Finish();
    }
    m_build.reset();
    m_pictures.clear();
}

bool TShortCutFinder::Loaded() const {
    return m_build && m_build->Usable() && m_build->mark == dm->ChangeMark();
}

int TShortCutFinder::Find(const QString& text, int limit, TQShortCutList& found) {
    found.clear();
    if (!m_build || !m_build->Usable())
        return 0;
    m_build->Finish();
    m_build->RankAgainIfUsed(dm->Usage);
    const std::vector<TFindHit> hits = m_build->index.Find(text);
    TQShortCutList unread;
    for (std::size_t i = 0; i < hits.size() && i < std::size_t(limit); ++i) {
        found.append(m_build->shortCuts[hits[i].item]);
        if (!m_pictures.contains(found.last().FileName))
            unread.append(found.last());
    }
    dm->LoadIconBitmaps(unread);
    for (const TQShortCut& shortCut : unread)
        m_pictures.insert(shortCut.FileName, shortCut.IconBitmap);
    for (TQShortCut& shortCut : found)
        shortCut.IconBitmap = m_pictures.value(shortCut.FileName);
    return static_cast<int>(hits.size());
}

void TShortCutFinder::ReleasePictures() {
    m_pictures.clear();
}
