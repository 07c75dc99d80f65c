/*
 * Finds a character's readings in the packed table: a binary search for the run holding it, then
 * its set, whose first entry is the count, the rest syllable ids leading to '\0'-ended text.
 */
#include "Pinyin.h"

#include "PinyinTable.h"

#include <algorithm>

std::vector<std::string_view> pinyinReadings(char32_t character) {
    using namespace PinyinTable;
    const Run* end = Runs + RunCount;
    // The last run that begins at or before the character.
    const Run* run = std::upper_bound(Runs, end, character,
                                      [](char32_t c, const Run& r) { return c < r.first; });
    if (run == Runs)
        return {};
    --run;
    // A character after the run's last one lies in a gap between runs and has no readings.
    if (character - run->first >= run->count)
        return {};
    const std::uint16_t* set = Sets + CharSets[run->firstCharSet + (character - run->first)];
    std::vector<std::string_view> readings;
    readings.reserve(set[0]);
    for (int i = 1; i <= set[0]; ++i)
        readings.emplace_back(SyllableText + SyllableStart[set[i]]);
    return readings;
}
