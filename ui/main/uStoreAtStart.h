#pragma once

class Tdm;

// Prepares the data folder and opens the tables at start. An error is shown by the standard
// error display; when a table file was refused as damaged and a sound backup exists, the
// error box offers to restore from it (the damaged file is kept beside, never deleted).
void OpenStoreAtStart(Tdm& store);
