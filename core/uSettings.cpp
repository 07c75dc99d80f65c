/*
 * Decides whether the program's settings live in the computer's own store or in data/kelda.ini
 * beside the executable, then reads, writes and moves them to match. Every public call re-reads
 * the drive file through ReadDriveFile, so the file's presence and its "portable" value pick the
 * store afresh each time. A file that is there but cannot be read still counts as the drive's, yet
 * yields no values, and any write to it throws KeldaError. The file is one [SOFTWARE] section of
 * "kelda\"-prefixed keys, written whole through QSaveFile. KeepSettingsOnDrive and
 * KeepSettingsOnComputer move the host settings and the drive variable between the two stores.
 */
#include "uSettings.h"

#include "EnvironmentVariables.h"
#include "KeldaError.h"
#include "Platform.h"
#include "uCommon.h"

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

// The struct exists only to give tr() the translation context TSettings.
struct TSettings {
    Q_DECLARE_TR_FUNCTIONS(TSettings)
};

// The settings the computer keeps for the program, moved as a whole.
const char* const HostSettings[] = {"min", "language", "hotkey", "keepdrive"};
// Held either as a persistent host variable or as a key of the drive file; PrepareSettingsAtStart
// hands the file's copy to the process.
const char* const DriveVariable = "removedrive";
// The drive file is the settings store only while this key reads "1" (see OnDrive).
const char* const PortableKey = "portable";
// The file holds a handful of short values; anything larger is not this program's.
constexpr std::size_t MaxFileBytes = 64 * 1024;
// The same section and key form as the computer's kelda.ini (QSettings' INI form of the
// group "SOFTWARE/kelda"), so either file can be read as the other.
const QString Section = QStringLiteral("[SOFTWARE]");
// In the file this reads kelda\name; keys without the prefix are ignored on reading.
const QString KeyPrefix = QStringLiteral("kelda\\");

using TValues = QMap<QString, QString>;

// The file's values; nothing when it is there but cannot be read.
struct TDriveFile {
    // True unless the file is missing.
    bool present = false;
    // Empty optional for a file that is there but unreadable; an empty map for a missing file.
    std::optional<TValues> values;
};

// --- the INI form: "\" escapes, a value quoted when it holds what INI readers split on

QString escaped(const QString& value) {
    // A backslash or quote gains a leading backslash, and newline, CR and tab become \n, \r and
    // \t, so each value stays on one line; for example a"b is written as a\"b.
    QString text;
    for (QChar c : value) {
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
    // Quotes protect separators and the outer whitespace that parsedValue trims; " x" is written
    // as "\" x\"" in quotes.
    return value.contains(QRegularExpression(QStringLiteral("[,;=]"))) || value.trimmed() != value;
}

QString iniValue(const QString& value) {
    return needsQuotes(value) ? '"' + escaped(value) + '"' : escaped(value);
}

QString unescaped(const QString& text) {
    QString value;
    for (int i = 0; i < text.size(); ++i) {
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
    // Quotes are stripped only when both ends have one, so a lone " is kept as text.
    if (trimmed.size() >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"'))
        return unescaped(trimmed.mid(1, trimmed.size() - 2));
    return unescaped(trimmed);
}

TValues parsedValues(const QString& text) {
    TValues values;
    bool inSection = false;
    for (const QString& rawLine : text.split('\n')) {
        const QString line = rawLine.trimmed();
        // Any other section header ends the section, so keys under it are skipped.
        if (line.startsWith('['))
            inSection = line == Section;
        const int equals = line.indexOf('=');
        // Comment lines and lines with no '=' or an empty key are skipped.
        if (!inSection || equals <= 0 || line.startsWith(';'))
            continue;
        const QString key = line.left(equals).trimmed();
        // A repeated key keeps its last value.
        if (key.startsWith(KeyPrefix))
            values.insert(key.mid(KeyPrefix.size()), parsedValue(line.mid(equals + 1)));
    }
    return values;
}

QByteArray fileText(const TValues& values) {
    // QMap iterates in key order, so the same values always give the same file text.
    QString text = Section + '\n';
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        text += KeyPrefix + value.key() + '=' + iniValue(value.value()) + '\n';
    return text.toUtf8();
}

// --- the file on the drive

QString problemText() {
    return TSettings::tr("无法读取设置文件 %1：它不是普通文件、太大或无法打开。"
                         "KELDA将使用默认设置，并且不在本机保存任何设置")
        .arg(QDir::toNativeSeparators(DriveSettingsFile()));
}

TDriveFile ReadDriveFile() {
    const Platform::SmallFile file =
        platform().readSmallFile(DriveSettingsFile().toStdString(), MaxFileBytes);
    TDriveFile result;
    // For example, a missing file gives present false with an empty map, while a file that is too
    // large or cannot be opened gives present true with no values.
    result.present = file.state != Platform::SmallFile::State::Missing;
    if (file.state == Platform::SmallFile::State::Read)
        result.values = parsedValues(QString::fromStdString(file.content));
    else if (!result.present)
        result.values = TValues();
    return result;
}

// The values of a file that can be read; throws the problem otherwise.
TValues ReadableValues() {
    const TDriveFile file = ReadDriveFile();
    if (!file.values)
        throw KeldaError(problemText());
    return *file.values;
}

bool OnDrive(const TDriveFile& file) {
    // An unreadable file still counts as the drive's, so settings do not slip back to the computer
    // unnoticed; a readable one counts only when it is marked portable.
    return file.present && (!file.values || file.values->value(PortableKey) == "1");
}

// Written beside the old file, then renamed over it: a pulled drive leaves one or the other.
void WriteDriveFile(const TValues& values) {
    const QString path = DriveSettingsFile();
    // Creates the data folder when it does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray content = fileText(values);
    // commit() runs only after a full write; otherwise QSaveFile drops its temporary file and the
    // old file stays.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!written)
        throw KeldaError(TSettings::tr("无法写入设置文件 %1（%2）。请确认驱动器没有写保护，"
                                       "并且有足够的空间")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void SetDriveValue(const QString& name, const QString& value) {
    // Read, change, write the whole file; an unreadable file throws here before anything is
    // written over it.
    TValues values = ReadableValues();
    values.insert(name, value);
    WriteDriveFile(values);
}

// The drive the computer recorded, or the one it passed on to this process.
std::optional<std::string> HostDriveVariable() {
    // The persistent record wins over the process environment.
    if (std::optional<std::string> stored = platform().readPersistentVariable(DriveVariable))
        return stored;
    return platform().processVariable(DriveVariable);
}

} // namespace

QString DriveSettingsFile() {
    const QString executable = QString::fromStdString(platform().executablePath());
    return ExtractFolderPart(executable) + QStringLiteral("data/kelda.ini");
}

bool SettingsOnDrive() {
    return OnDrive(ReadDriveFile());
}

QString DriveSettingsProblem() {
    const TDriveFile file = ReadDriveFile();
    // Empty when the file is missing or readable.
    return file.present && !file.values ? problemText() : QString();
}

std::string ReadSetting(const std::string& name) {
    const TDriveFile file = ReadDriveFile();
    if (!OnDrive(file))
        return platform().readSetting(name);
    // An unreadable drive file gives an empty value for every name.
    return file.values ? file.values->value(QString::fromStdString(name)).toStdString()
                       : std::string();
}

void WriteSetting(const std::string& name, const std::string& value) {
    if (!SettingsOnDrive()) {
        platform().writeSetting(name, value);
        return;
    }
    SetDriveValue(QString::fromStdString(name), QString::fromStdString(value));
}

// The machine's environment is never the drive's: it is written as before.
bool RecordVariable(const std::string& name, const std::string& value, bool userScope) {
    const TDriveFile file = ReadDriveFile();
    // System-scope variables, and every variable while not on the drive, go to the host
    // environment.
    if (!userScope || !OnDrive(file))
        return envvars::setVariable(platform(), name, value, userScope);
    // Unreadable drive file: nothing is recorded.
    if (!file.values)
        return false;
    SetDriveValue(QString::fromStdString(name), QString::fromStdString(value));
    // Also set in this process so the running program sees it at once.
    platform().setProcessVariable(name, value);
    return true;
}

void PrepareSettingsAtStart() {
    const TDriveFile file = ReadDriveFile();
    if (!OnDrive(file)) {
        platform().importPersistentEnvironment();
        return;
    }
    const QString dataFolder = QFileInfo(DriveSettingsFile()).absolutePath();
    // QSettings objects made later in the user scope keep their files in the data folder, for both
    // formats where they use files.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dataFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dataFolder);
    // The drive's recorded variable is handed to this process.
    if (file.values && file.values->contains(DriveVariable))
        platform().setProcessVariable(DriveVariable,
                                      file.values->value(DriveVariable).toStdString());
}

void KeepSettingsOnDrive() {
    // Throws before any store changes when the file cannot be read.
    TValues values = ReadableValues();
    for (const char* name : HostSettings) {
        const std::string hostValue = platform().readSetting(name);
        // Empty host values are not copied, so existing drive values are kept.
        if (!hostValue.empty())
            values.insert(name, QString::fromStdString(hostValue));
    }
    if (const std::optional<std::string> drive = HostDriveVariable())
        values.insert(DriveVariable, QString::fromStdString(*drive));
    values.insert(PortableKey, QStringLiteral("1"));
    WriteDriveFile(values);
    // Host copies are deleted only after WriteDriveFile returns; it throws on failure.
    for (const char* name : HostSettings)
        platform().deleteSetting(name);
    platform().deletePersistentVariable(DriveVariable);
}

void KeepSettingsOnComputer() {
    const TValues values = ReadableValues();
    for (const char* name : HostSettings) {
        // Only non-empty values are written to the computer.
        if (!values.value(name).isEmpty())
            platform().writeSetting(name, values.value(name).toStdString());
    }
    if (!values.value(DriveVariable).isEmpty())
        envvars::setVariable(platform(), DriveVariable, values.value(DriveVariable).toStdString(),
                             true);
    // The file is removed last, after its values are copied to the computer.
    if (!QFile::remove(DriveSettingsFile()))
        throw KeldaError(TSettings::tr("无法删除设置文件 %1")
                             .arg(QDir::toNativeSeparators(DriveSettingsFile())));
}
