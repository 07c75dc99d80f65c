#include "uEnvironment.h"

#include "EnvironmentVariables.h"
#include "Platform.h"
#include "uSettings.h"

TEnvironment* Env = nullptr;

namespace {

const QString RemoveDriveName = QStringLiteral("removedrive");
const QString RemoveDriveReference = '%' + RemoveDriveName + '%';

// The text itself when a rule left it unchanged, so it comes back exactly as given.
QString changedOrSame(const QString& text, const std::string& original, const std::string& result) {
    return result == original ? text : QString::fromStdString(result);
}

// A drive that is a mount point ("/media/stick") rather than a letter or a share.
bool IsMountPoint(const QString& drive) {
    return drive.startsWith('/');
}

// A list written on Windows keeps "\" after %removedrive%; on a mount point those are folder
// separators. The root "/" takes the tail without doubling its separator.
QString JoinMountPointPath(const QString& mountPoint, QString tail) {
    tail.replace('\\', '/');
    if (mountPoint.endsWith('/') && tail.startsWith('/'))
        tail.remove(0, 1);
    return mountPoint + tail;
}

} // namespace

QString TEnvironment::GetVariable(const QString& text) const {
    const std::string original = text.toStdString();
    return changedOrSame(text, original, envvars::expandReferences(original, platform()));
}

QString TEnvironment::RecordedDrive() const {
    const QString drive = GetVariable(RemoveDriveReference);
    if (drive != RemoveDriveReference && !platform().pathFitsLimit(drive.toStdString())) {
        m_passedOverLongDrive = true;
        return RemoveDriveReference;
    }
    return drive;
}

QString TEnvironment::ExpandPath(const QString& path) const {
    if (path.startsWith(RemoveDriveReference)) {
        const QString drive = RecordedDrive();
        if (drive == RemoveDriveReference)
            return path;
        if (IsMountPoint(drive))
            return JoinMountPointPath(drive, path.mid(RemoveDriveReference.size()));
    }
    const std::string original = path.toStdString();
    return changedOrSame(path, original, envvars::expandLeadingReference(original, platform()));
}

QString TEnvironment::GetRemoveDrive() const {
    QString drive = RecordedDrive();
    if (drive == RemoveDriveReference) {
        drive = QString::fromStdString(platform().drivePart(platform().executablePath()));
        SetVariable(RemoveDriveName, drive, true);
    }
    return drive;
}

bool TEnvironment::SetVariable(const QString& name, const QString& value, bool userScope) const {
    return RecordVariable(name.toStdString(), value.toStdString(), userScope);
}

void TEnvironment::RecordRemoveDrive(const QString& drive) const {
    if (!drive.isEmpty() && drive != GetRemoveDrive())
        SetVariable(RemoveDriveName, drive, true);
}

QString TEnvironment::DriveVariableForm(const QString& path) const {
    const QString drive = GetRemoveDrive();
    if (drive.isEmpty() || !platform().pathBeginsWithDrive(path.toStdString(), drive.toStdString()))
        return path;
    return WithDriveVariable(path, drive);
}

QString WithDriveVariable(const QString& path, const QString& drive) {
    // A drive that ends in its separator (the root "/") leaves it to the rest of the path.
    const bool endsInSeparator = drive.endsWith('/') || drive.endsWith('\\');
    return RemoveDriveReference + path.mid(drive.length() - (endsInSeparator ? 1 : 0));
}

QString DriveDisplayName(const QString& drive) {
    return IsMountPoint(drive) ? drive : drive.left(1);
}
