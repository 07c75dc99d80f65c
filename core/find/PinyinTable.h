#pragma once

#include <cstddef>
#include <cstdint>

// The pinyin table compiled at build time from the Unihan readings (resources/packpinyin.cpp).
// Characters come in runs of consecutive code points; each character names a set of
// syllables: Sets[offset] is the set's size, the syllable ids follow.
namespace PinyinTable {

struct Run {
    char32_t first;
    std::uint32_t count;
    std::uint32_t firstCharSet; // index into CharSets of the run's first character
};

extern const char SyllableText[];           // the syllables, each ended by '\0'
extern const std::uint16_t SyllableStart[]; // offset of each syllable in SyllableText
extern const std::uint16_t Sets[];
extern const std::uint16_t CharSets[]; // one set offset per character of the runs
extern const Run Runs[];               // ascending by first code point
extern const std::size_t RunCount;

} // namespace PinyinTable
