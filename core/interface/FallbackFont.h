#pragma once

#include <QString>

// Adds the fonts of `fontFolder` (the portable folder's "fonts") when the system has no font
// for simplified Chinese, so the interface never shows empty boxes. A system that has one
// pays a single look-up. True when a font was added.
bool addFallbackChineseFont(const QString& fontFolder);
