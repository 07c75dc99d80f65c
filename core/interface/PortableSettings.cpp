/*
 * Routes every setting and the removedrive variable either to the computer, through platform(), or
 * to data/kelda.ini beside the executable. The choice is made afresh on each call by reading that
 * file. The file is the store when it exists and holds portable=1, or when it exists but cannot be
 * read; then reads return empty and writes throw, so nothing reaches the computer. Values sit
 * under [SOFTWARE] with kelda\-prefixed keys, escaped as INI readers expect, and each write
 * rereads the file, changes the map and replaces the file whole.
 */
#include "PortableSettings.h"

#include "EnvironmentVariables.h"
#include "KeldaError.h"
#include "PathText.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

#include <optional>

namespace {

// Only gives tr() a context, so the messages below are translated under the name PortableSettings.
struct PortableSettings {
    Q_DECLARE_TR_FUNCTIONS(PortableSettings)
};

// The settings the computer keeps for the program, moved as a whole.
const char* const HostSettings[] = {"min", "language", "hotkey", "keepdrive"};
const char* const DriveVariableKey = "removedrive";
// Any value other than "1" in a readable file leaves the settings on the computer.
const char* const PortableKey = "portable";
// The file holds a handful of short values; anything larger is not this program's.
constexpr std::size_t MaxFileBytes = 64 * 1024;
// The same section and key form as the computer's kelda.ini (QSettings' INI form of the
// group "SOFTWARE/kelda"), so either file can be read as the other.
const QString Section = QStringLiteral("[SOFTWARE]");
const QString KeyPrefix = QStringLiteral("kelda\\");

using SettingValues = QMap<QString, QString>;

// The file's values; nothing when it is there but cannot be read.
struct DriveFile {
    // A missing file has present false and an empty map; an unreadable one has present true and no
    // map.
    bool present = false;
    std::optional<SettingValues> values;
};

// --- the INI form: "\" escapes, a value quoted when it holds what INI readers split on

QString escaped(const QString& value) {
    QString text;
    for (QChar c : value) {
        // The backslash goes before the character itself, so a"b is written as a\"b, and line
        // breaks and tabs become \n, \r and \t, keeping each value on one line.
        if (c == '\\' || c == '"')
            text += '\\';
        if (c == '\n')
            text += QStringLiteral("\\n");
        else if (c == '\r')
            text += QStringLiteral("\\r");
        else if (c == '\t')
            text += QStringLiteral("\\t");
        else
            text += c;
    }
    return text;
}

bool needsQuotes(const QString& value) {
    // Commas, semicolons and equals signs split values for some INI readers, and blanks at either
    // end would be trimmed on reading, so " x" is written quoted.
    return value.contains(QRegularExpression(QStringLiteral("[,;=]"))) || value.trimmed() != value;
}

QString iniValue(const QString& value) {
    return needsQuotes(value) ? '"' + escaped(value) + '"' : escaped(value);
}

QString unescaped(const QString& text) {
    QString value;
    for (int i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const QChar next = text[++i];
        value += next == 'n'   ? QChar('\n')
                 : next == 'r' ? QChar('\r')
                 : next == 't' ? QChar('\t')
                               : next;
    }
    return value;
}

QString parsedValue(const QString& text) {
    const QString trimmed = text.trimmed();
    // Quotes are stripped only when both ends carry one; a quote pair alone gives an empty value.
    if (trimmed.size() >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"'))
        return unescaped(trimmed.mid(1, trimmed.size() - 2));
    return unescaped(trimmed);
}

SettingValues parsedValues(const QString& text) {
    SettingValues values;
    bool inSection = false;
    for (const QString& rawLine : text.split('\n')) {
        const QString line = rawLine.trimmed();
        // Only the exact [SOFTWARE] header turns matching on, and lines before any header are
        // ignored.
        if (line.startsWith('['))
            inSection = line == Section;
        const int equals = line.indexOf('=');
        // Skips comments and lines with no key before the '=' (such as "=x", where equals is 0).
        if (!inSection || equals <= 0 || line.startsWith(';'))
            continue;
        const QString key = line.left(equals).trimmed();
        // Keys without the prefix are dropped and so vanish on the next write; a repeated key
        // keeps its last value.
        if (key.startsWith(KeyPrefix))
            values.insert(key.mid(KeyPrefix.size()), parsedValue(line.mid(equals + 1)));
    }
    return values;
}

QByteArray fileText(const SettingValues& values) {
    QString text = Section + '\n';
    // QMap iterates in key order, so the file is always written sorted by key.
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        text += KeyPrefix + value.key() + '=' + iniValue(value.value()) + '\n';
    return text.toUtf8();
}

// --- the file on the drive

QString problemText() {
    return PortableSettings::tr("无法读取设置文件 %1：它不是普通文件、太大或无法打开。"
                                "KELDA将使用默认设置，并且不在本机保存任何设置")
        .arg(QDir::toNativeSeparators(driveSettingsFile()));
}

DriveFile readDriveFile() {
    const Platform::SmallFile file =
        platform().readSmallFile(driveSettingsFile().toStdString(), MaxFileBytes);
    DriveFile result;
    // Only a Read state yields values; any other state except Missing leaves them unset, which
    // marks the file as unreadable.
    result.present = file.state != Platform::SmallFile::State::Missing;
    if (file.state == Platform::SmallFile::State::Read)
        result.values = parsedValues(QString::fromStdString(file.content));
    else if (!result.present)
        result.values = SettingValues();
    return result;
}

// The values of a file that can be read; throws the problem otherwise.
SettingValues readableValues() {
    const DriveFile file = readDriveFile();
    if (!file.values)
        throw KeldaError(problemText());
    return *file.values;
}

bool isOnDrive(const DriveFile& file) {
    // An unreadable file still counts as the store, so nothing goes to the computer while its
    // content is unknown.
    return file.present && (!file.values || file.values->value(PortableKey) == "1");
}

// Written beside the old file, then renamed over it: a pulled drive leaves one or the other.
void writeDriveFile(const SettingValues& values) {
    const QString path = driveSettingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray content = fileText(values);
    // A short write skips commit, and the temporary file is discarded, leaving the old file
    // untouched.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!written)
        throw KeldaError(PortableSettings::tr("无法写入设置文件 %1（%2）。请确认驱动器没有写保护，"
                                              "并且有足够的空间")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void setDriveValue(const QString& name, const QString& value) {
    // Rereads the file on every change, so values written since are kept; an unreadable file
    // throws rather than being overwritten.
    SettingValues values = readableValues();
    values.insert(name, value);
    writeDriveFile(values);
}

// The drive the computer recorded, or the one it passed on to this process.
std::optional<std::string> hostDriveVariable() {
    // The persistent record wins over the value the process inherited.
    if (std::optional<std::string> stored = platform().readPersistentVariable(DriveVariableKey))
        return stored;
    return platform().processVariable(DriveVariableKey);
}

} // namespace

QString driveSettingsFile() {
    const QString executable = QString::fromStdString(platform().executablePath());
    return extractFolderPart(executable) + QStringLiteral("data/kelda.ini");
}

bool settingsOnDrive() {
    return isOnDrive(readDriveFile());
}

QString driveSettingsProblem() {
    const DriveFile file = readDriveFile();
    return file.present && !file.values ? problemText() : QString();
}

std::string readSetting(const std::string& name) {
    const DriveFile file = readDriveFile();
    if (!isOnDrive(file))
        return platform().readSetting(name);
    // With an unreadable file every setting reads empty, so callers fall back to their defaults.
    return file.values ? file.values->value(QString::fromStdString(name)).toStdString()
                       : std::string();
}

void writeSetting(const std::string& name, const std::string& value) {
    if (!settingsOnDrive()) {
        platform().writeSetting(name, value);
        return;
    }
    setDriveValue(QString::fromStdString(name), QString::fromStdString(value));
}

// The machine's environment is never the drive's: it is written as before.
bool recordVariable(const std::string& name, const std::string& value, bool userScope) {
    const DriveFile file = readDriveFile();
    // Machine-scope variables, and any variable while the settings stay on the computer, go to the
    // environment store; only user variables follow the drive.
    if (!userScope || !isOnDrive(file))
        return envvars::setVariable(platform(), name, value, userScope);
    // An unreadable drive file gives false without throwing, and neither store is changed.
    if (!file.values)
        return false;
    setDriveValue(QString::fromStdString(name), QString::fromStdString(value));
    // Set in this process too, so this run sees the value at once, as it would after an
    // environment write.
    platform().setProcessVariable(name, value);
    return true;
}

void prepareSettingsAtStart() {
    const DriveFile file = readDriveFile();
    if (!isOnDrive(file)) {
        platform().importPersistentEnvironment();
        return;
    }
    const QString dataFolder = QFileInfo(driveSettingsFile()).absolutePath();
    // Both formats are redirected, so QSettings in either form keeps its user-scope files in the
    // data folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dataFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dataFolder);
    // The drive's recorded removedrive replaces any value the computer passed to this process.
    if (file.values && file.values->contains(DriveVariableKey))
        platform().setProcessVariable(DriveVariableKey,
                                      file.values->value(DriveVariableKey).toStdString());
}

void keepSettingsOnDrive() {
    SettingValues values = readableValues();
    for (const char* name : HostSettings) {
        const std::string hostValue = platform().readSetting(name);
        // Empty host values are skipped, so they never blank out values already in the file.
        if (!hostValue.empty())
            values.insert(name, QString::fromStdString(hostValue));
    }
    if (const std::optional<std::string> drive = hostDriveVariable())
        values.insert(DriveVariableKey, QString::fromStdString(*drive));
    values.insert(PortableKey, QStringLiteral("1"));
    writeDriveFile(values);
    // The computer's values are deleted only after the write succeeded; a throw above leaves them
    // intact.
    for (const char* name : HostSettings)
        platform().deleteSetting(name);
    platform().deletePersistentVariable(DriveVariableKey);
}

void keepSettingsOnComputer() {
    const SettingValues values = readableValues();
    for (const char* name : HostSettings) {
        // Empty values are skipped rather than written as empty settings.
        if (!values.value(name).isEmpty())
            platform().writeSetting(name, values.value(name).toStdString());
    }
    // Written to the user's environment store, where recordVariable puts it while the settings are
    // on the computer.
    if (!values.value(DriveVariableKey).isEmpty())
        envvars::setVariable(platform(), DriveVariableKey,
                             values.value(DriveVariableKey).toStdString(), true);
    // Removing the file returns the settings to the computer, since every later call sees it
    // missing.
    if (!QFile::remove(driveSettingsFile()))
        throw KeldaError(PortableSettings::tr("无法删除设置文件 %1")
                             .arg(QDir::toNativeSeparators(driveSettingsFile())));
}
