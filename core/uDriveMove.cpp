#include "uDriveMove.h"

#include "DrivePath.h"
#include "KeldaError.h"
#include "Platform.h"
#include "uCommon.h"
#include "uEnvironment.h"
#include "uSettings.h"

#include <QCoreApplication>

namespace {

// Stored with the other settings ("min"): the pair the user chose to keep.
const char* const KeptPairSetting = "keepdrive";

// A line feed never occurs in a drive letter, a share or a mount point.
std::string PairText(const TDriveMove& move) {
    return (move.Recorded + '\n' + move.Current).toStdString();
}

bool SameDrive(const QString& a, const QString& b) {
    return drivepath::sameDrive(a.toStdString(), b.toStdString());
}

} // namespace

std::optional<TDriveMove> DriveMoveToOffer() {
    const TDriveMove move{Env->GetRemoveDrive(), QString::fromStdString(platform().drivePart(
                                                     platform().executablePath()))};
    if (move.Current.isEmpty() || SameDrive(move.Recorded, move.Current))
        return std::nullopt;
    if (ReadSetting(KeptPairSetting) == PairText(move))
        return std::nullopt;
    return move;
}

QString DriveMoveText(const TDriveMove& move) {
    return QCoreApplication::translate(
               "TDriveMove", "快捷方式中的%removedrive%仍指向驱动器%1，而KELDA现在从驱动器%2运行。")
        .arg(ShownPath(move.Recorded), ShownPath(move.Current));
}

void UseCurrentDrive(const TDriveMove& move) {
    Env->RecordRemoveDrive(move.Current);
    // The options dialog passes over a failed write; here it was the user's one request.
    if (Env->GetRemoveDrive() != move.Current)
        throw KeldaError(
            QCoreApplication::translate("TDriveMove", "无法记录驱动器%1").arg(move.Current));
}

void KeepRecordedDrive(const TDriveMove& move) {
    WriteSetting(KeptPairSetting, PairText(move));
}
