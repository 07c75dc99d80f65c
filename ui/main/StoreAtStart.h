#pragma once

#include <QString>

class ShortcutStore;

// Prepares the data folder and opens the tables at start. An error is shown by the standard
// error display; when a table file was refused as damaged and a sound backup exists, the
// error box offers to restore from it (the damaged file is kept beside, never deleted). A
// table file that another program holds is told as such, with an offer to try again, and
// never restored over.
void openStoreAtStart(ShortcutStore& store);

// For a table file found damaged: offers to restore it from the newest sound backup, with
// `error` saying what is wrong. True when the user took the offer and the tables were restored;
// false when there was nothing to offer or the user declined (nothing shown of `error` then).
bool offerRestoreOfDamage(ShortcutStore& store, const QString& error);

// Asks whether to try again while another program holds a table file, `text` saying so.
bool askRetryWhenBusy(const QString& text);
