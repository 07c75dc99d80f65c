#include "DriveVariable.h"

#include "EnvironmentVariables.h"
#include "Platform.h"
#include "PortableSettings.h"

DriveVariable* driveVariable = nullptr;

namespace {

const QString RemoveDriveName = QStringLiteral("removedrive");
const QString RemoveDriveReference = '%' + RemoveDriveName + '%';

// The text itself when a rule left it unchanged, so it comes back exactly as given.
QString changedOrSame(const QString& text, const std::string& original, const std::string& result) {
    return result == original ? text : QString::fromStdString(result);
}

// A drive that is a mount point ("/media/stick") rather than a letter or a share.
bool isMountPoint(const QString& drive) {
    return drive.startsWith('/');
}

// A list written on Windows keeps "\" after %removedrive%; on a mount point those are folder
// separators. The root "/" takes the tail without doubling its separator.
QString joinMountPointPath(const QString& mountPoint, QString tail) {
    tail.replace('\\', '/');
    if (mountPoint.endsWith('/') && tail.startsWith('/'))
        tail.remove(0, 1);
    return mountPoint + tail;
}

} // namespace

QString DriveVariable::expandVariables(const QString& text) const {
    const std::string original = text.toStdString();
    return changedOrSame(text, original, envvars::expandReferences(original, platform()));
}

QString DriveVariable::recordedDrive() const {
    const QString drive = expandVariables(RemoveDriveReference);
    if (drive != RemoveDriveReference && !platform().pathFitsLimit(drive.toStdString())) {
        m_passedOverLongDrive = true;
        return RemoveDriveReference;
    }
    return drive;
}

QString DriveVariable::expandPath(const QString& path) const {
    if (path.startsWith(RemoveDriveReference)) {
        const QString drive = recordedDrive();
        if (drive == RemoveDriveReference)
            return path;
        if (isMountPoint(drive))
            return joinMountPointPath(drive, path.mid(RemoveDriveReference.size()));
    }
    const std::string original = path.toStdString();
    return changedOrSame(path, original, envvars::expandLeadingReference(original, platform()));
}

QString DriveVariable::removeDrive() const {
    QString drive = recordedDrive();
    if (drive == RemoveDriveReference) {
        drive = QString::fromStdString(platform().drivePart(platform().executablePath()));
        setVariable(RemoveDriveName, drive, true);
    }
    return drive;
}

bool DriveVariable::setVariable(const QString& name, const QString& value, bool userScope) const {
    return recordVariable(name.toStdString(), value.toStdString(), userScope);
}

void DriveVariable::recordRemoveDrive(const QString& drive) const {
    if (!drive.isEmpty() && drive != removeDrive())
        setVariable(RemoveDriveName, drive, true);
}

QString DriveVariable::driveVariableForm(const QString& path) const {
    const QString drive = removeDrive();
    if (drive.isEmpty() || !platform().pathBeginsWithDrive(path.toStdString(), drive.toStdString()))
        return path;
    return withDriveVariable(path, drive);
}

QString withDriveVariable(const QString& path, const QString& drive) {
    // A drive that ends in its separator (the root "/") leaves it to the rest of the path.
    const bool endsInSeparator = drive.endsWith('/') || drive.endsWith('\\');
    return RemoveDriveReference + path.mid(drive.length() - (endsInSeparator ? 1 : 0));
}

QString driveDisplayName(const QString& drive) {
    return isMountPoint(drive) ? drive : drive.left(1);
}
