#include "DriveMove.h"

#include "DrivePath.h"
#include "DriveVariable.h"
#include "KeldaError.h"
#include "PathText.h"
#include "Platform.h"
#include "PortableSettings.h"

#include <QCoreApplication>

namespace {

// Stored with the other settings ("min"): the pair the user chose to keep.
const char* const KeptPairSetting = "keepdrive";

// A line feed never occurs in a drive letter, a share or a mount point.
std::string pairText(const DriveMove& move) {
    return (move.recorded + '\n' + move.current).toStdString();
}

bool sameDrive(const QString& a, const QString& b) {
    return drivepath::sameDrive(a.toStdString(), b.toStdString());
}

} // namespace

std::optional<DriveMove> driveMoveToOffer() {
    const DriveMove move{driveVariable->removeDrive(),
                         QString::fromStdString(platform().drivePart(platform().executablePath()))};
    if (move.current.isEmpty() || sameDrive(move.recorded, move.current))
        return std::nullopt;
    if (readSetting(KeptPairSetting) == pairText(move))
        return std::nullopt;
    return move;
}

QString driveMoveText(const DriveMove& move) {
    return QCoreApplication::translate(
               "DriveMove", "快捷方式中的%removedrive%仍指向驱动器%1，而KELDA现在从驱动器%2运行。")
        .arg(shownPath(move.recorded), shownPath(move.current));
}

void useCurrentDrive(const DriveMove& move) {
    driveVariable->recordRemoveDrive(move.current);
    // The options dialog passes over a failed write; here it was the user's one request.
    if (driveVariable->removeDrive() != move.current)
        throw KeldaError(
            QCoreApplication::translate("DriveMove", "无法记录驱动器%1").arg(move.current));
}

void keepRecordedDrive(const DriveMove& move) {
    writeSetting(KeptPairSetting, pairText(move));
}
