#pragma once

#include <QString>
#include <optional>

// The program runs from another drive than the one %removedrive% names, so the list's
// %removedrive% items still point at the old drive. Nothing changes until the user says so.
struct DriveMove {
    QString recorded; // the drive removedrive names
    QString current;  // the drive the executable runs from
};

// The move to put to the user: nothing when both drives are the same (letter drives
// compared without case), when the executable's drive is unknown, or when the user chose to
// keep the recorded drive for this very pair. Records the executable's drive first when
// removedrive is not set yet, as the title does.
std::optional<DriveMove> driveMoveToOffer();
// The line that names both drives.
QString driveMoveText(const DriveMove& move);
// removedrive names the executable's drive from now on. Throws KeldaError when it cannot be
// recorded.
void useCurrentDrive(const DriveMove& move);
// The recorded drive stays, and this pair is not offered again; another pair is.
void keepRecordedDrive(const DriveMove& move);
