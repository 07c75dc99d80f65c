#pragma once

#include <QString>
#include <string>

// Where the settings ("min", "language", "hotkey", "keepdrive") and the drive variable
// removedrive are kept: on this computer (the registry, or the configuration folder) as
// before, or, once the user asked KELDA to leave no trace on the computers it visits, in
// data/kelda.ini beside the tables (group SOFTWARE/kelda, "portable=1"), so that they travel
// with the drive. Every setting and the drive variable go through here.

// data/kelda.ini beside the executable.
QString driveSettingsFile();
// True when the settings are kept on the drive; also when data/kelda.ini is there but cannot
// be read, since nothing may then go to the computer either.
bool settingsOnDrive();
// Why data/kelda.ini cannot be used, naming it; empty when it can, or when it is absent.
QString driveSettingsProblem();

// A setting's text; empty when it is missing or cannot be read.
std::string readSetting(const std::string& name);
// Throws KeldaError when the value cannot be written.
void writeSetting(const std::string& name, const std::string& value);

// Records name=value where the user's variables are kept and sets it in this process. False,
// changing nothing, when that store cannot be opened; throws KeldaError when the write fails.
bool recordVariable(const std::string& name, const std::string& value, bool userScope);
// At start: puts the recorded variables into this process's environment (the drive's
// recorded removedrive wins over one the computer passed on) and, with the settings on the
// drive, keeps Qt's own settings (the file dialog's last folder) in the data folder too.
void prepareSettingsAtStart();

// Moves the computer's settings and removedrive into data/kelda.ini (marked "portable=1") and
// removes them from the computer. Throws KeldaError, with the computer's values kept, when the
// file cannot be written.
void keepSettingsOnDrive();
// Moves the values of data/kelda.ini back to the computer and removes the file. Throws
// KeldaError when it cannot be read or removed.
void keepSettingsOnComputer();
