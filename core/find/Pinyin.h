#pragma once

#include <string_view>
#include <vector>

// The toneless pinyin readings of a character, its everyday reading first; empty for a
// character without any. ü is given twice, as "v" and as "u" ("lv", "lu").
std::vector<std::string_view> pinyinReadings(char32_t character);
