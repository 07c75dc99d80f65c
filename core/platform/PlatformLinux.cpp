#include "PlatformLinux.h"

#include "DesktopEntry.h"
#include "DrivePath.h"
#include "FolderTreeLinux.h"
#include "HotKeyText.h"
#include "InstanceLockLinux.h"
#include "KeldaError.h"
#include "PeIconReader.h"
#include "RequestSocketLinux.h"
#include "X11HotKeyLinux.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

// A desktop entry is a few kilobytes; anything larger was not made by a desktop.
constexpr std::uint64_t MaxDesktopEntryBytes = 1024 * 1024;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Read at every call: the configuration home may change while the program runs (tests).
QString configHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
QString environmentFilePath() {
    return configHome() + "/environment.d/kelda.conf";
}
QString settingsFilePath() {
    return configHome() + "/kelda/kelda.ini";
}
QString autostartFilePath() {
    return configHome() + "/autostart/kelda.desktop";
}

QString failedToSetData(const QString& name) {
    return "Failed to set data for '" + name + "'";
}

bool makeParentFolder(const QString& filePath) {
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

// Writes the whole file or nothing; false when it cannot be opened, throws when the write
// itself fails.
bool saveFile(const QString& path, const QByteArray& content, const QString& failure) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    if (!file.commit())
        throw KeldaError(failure);
    return true;
}

// --- environment.d: KEY=VALUE lines, the value double-quoted when the parser would change it

bool needsEnvironmentQuoting(const QString& value) {
    static const QString special = " \t\r\n\\\"'$`#";
    return std::any_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); });
}

QString environmentValueText(const QString& value) {
    if (!needsEnvironmentQuoting(value))
        return value;
    QString escaped;
    for (QChar c : value) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            escaped += '\\';
        escaped += c;
    }
    return '"' + escaped + '"';
}

QString unescapeBackslashes(const QString& text) {
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

QString parseEnvironmentValue(const QString& text) {
    const QString value = text.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return unescapeBackslashes(value.mid(1, value.size() - 2));
    if (value.size() >= 2 && value.startsWith('\'') && value.endsWith('\''))
        return value.mid(1, value.size() - 2);
    return value;
}

bool isAssignment(const QString& line) {
    const QString trimmed = line.trimmed();
    return !trimmed.startsWith('#') && trimmed.indexOf('=') > 0;
}

QString assignmentName(const QString& line) {
    return line.left(line.indexOf('=')).trimmed();
}

QString assignmentValue(const QString& line) {
    return parseEnvironmentValue(line.mid(line.indexOf('=') + 1));
}

std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void replaceOrAppendAssignment(QStringList& lines, const QString& name, const QString& line) {
    for (QString& existing : lines) {
        if (isAssignment(existing) && assignmentName(existing) == name) {
            existing = line;
            return;
        }
    }
    lines.append(line);
}

// Removes the file, then its folder when nothing else is left in it: both were made for the
// program's own values.
void removeFileAndEmptyFolder(const QString& path) {
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

bool holdsAssignments(const QStringList& lines) {
    return std::any_of(lines.begin(), lines.end(), isAssignment);
}

// --- drives

// The mount point of the volume that holds an absolute path, or of its nearest existing
// ancestor when the path does not exist (yet).
std::string mountPointOf(const std::string& path) {
    QString existing = QDir::cleanPath(fromStd(path));
    while (!QFileInfo::exists(existing) && existing != "/")
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.rootPath().toStdString() : std::string();
}

// --- shell

bool hasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The desktop services need the GUI application's platform plug-in.
void openWithDesktop(const QUrl& url) {
    if (hasGuiApplication())
        QDesktopServices::openUrl(url);
}

// --- starting programs

// The texts are marked for the translation with QT_TRANSLATE_NOOP where they are written.
QString launchText(const char* text) {
    return QCoreApplication::translate("LinuxPlatform", text);
}

// A file the system would run if allowed: a script or an ELF program (four bytes are read).
bool looksLikeProgram(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head.startsWith("#!") || head == QByteArray("\x7f"
                                                       "ELF");
}

// The system refuses one argument longer than 32 pages, and all of them together beyond
// ARG_MAX, with the environment.
bool argumentsTooLong(const QStringList& arguments) {
    constexpr qsizetype LongestArgument = 32 * 4096;
    const long room = sysconf(_SC_ARG_MAX);
    qsizetype total = 0;
    for (const QString& argument : arguments) {
        const qsizetype size = argument.toLocal8Bit().size() + 1;
        if (size > LongestArgument)
            return true;
        total += size + qsizetype(sizeof(char*));
    }
    return room > 0 && total > room / 2;
}

// Why the system would not start the program.
QString launchFailure(const QString& program, const QStringList& arguments) {
    if (argumentsTooLong(arguments))
        return launchText(QT_TRANSLATE_NOOP("LinuxPlatform", "参数太多或太长（%1个参数）"))
            .arg(arguments.size());
    if (!looksLikeProgram(program))
        return launchText(
            QT_TRANSLATE_NOOP("LinuxPlatform", "它不是系统能运行的程序，也不是以“#!”开头的脚本"));
    return launchText(
        QT_TRANSLATE_NOOP("LinuxPlatform", "系统拒绝运行它（也许缺少它需要的解释器或库）"));
}

// Starts an executable file directly, never through a shell; throws KeldaError with the reason
// when the system refuses it.
void startProgram(const QString& program, const QString& parameters, const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(QProcess::splitCommand(parameters));
    process.setWorkingDirectory(folder);
    if (!process.startDetached())
        throw KeldaError(launchFailure(program, process.arguments()));
}

// --- desktop entry (autostart)

// A string value: backslash and the control characters escaped, a leading blank kept.
QString desktopStringValue(QString text) {
    text.replace('\\', "\\\\");
    text.replace('\n', "\\n");
    text.replace('\t', "\\t");
    text.replace('\r', "\\r");
    if (text.startsWith(' '))
        text.replace(0, 1, "\\s");
    return text;
}

// An Exec= argument: quoted only when it holds a reserved character, '%' doubled for the
// field codes, then escaped as a string value.
QString desktopExecArgument(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument;
    const bool quoted =
        std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    for (QChar c : program) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument += '\\';
        argument += c;
    }
    if (quoted)
        argument = '"' + argument + '"';
    argument.replace('%', "%%");
    return desktopStringValue(argument);
}

// The icon the portable folder carries beside the program, else a generic one of the theme.
QString desktopIcon(const QString& executable) {
    const QString icon = QFileInfo(executable).absolutePath() + "/kelda.svg";
    return QFileInfo::exists(icon) ? desktopStringValue(icon)
                                   : QStringLiteral("applications-other");
}

// TryExec: a login while the drive is away skips the entry quietly.
QByteArray autostartEntry(const QString& executable) {
    const QString comment = QCoreApplication::translate("LinuxPlatform", "便携快速启动管理器");
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=KELDA\nComment=%1\n"
                          "Exec=%2\nTryExec=%3\nIcon=%4\n")
        .arg(desktopStringValue(comment), desktopExecArgument(executable),
             desktopStringValue(executable), desktopIcon(executable))
        .toUtf8();
}

// --- shortcut files

bool isDesktopFile(const QString& path) {
    return path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) &&
           QFileInfo(path).isFile();
}

// A bare program name is looked up the way a menu would start it: along PATH.
QString programOnDisk(const QString& program) {
    if (program.isEmpty() || program.contains('/'))
        return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

ShortcutTarget targetOf(const DesktopEntry& entry) {
    ShortcutTarget target;
    target.name = entry.name.toStdString();
    target.icon = entry.icon.toStdString();
    const bool application = entry.type.isEmpty() || entry.type == QLatin1String("Application");
    if (application && !entry.command.isEmpty()) {
        target.program = programOnDisk(entry.command.first()).toStdString();
        target.parameters = joinForSplitCommand(entry.command.mid(1)).toStdString();
    }
    return target;
}

QString runtimeFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// A file of the runtime folder named after the instance, as the system spells its path.
std::string runtimeFilePath(const std::string& name, const QString& suffix) {
    return QFile::encodeName(runtimeFolder() + "/" + fromStd(name) + suffix).toStdString();
}

// --- second start: a socket beside the lock carries the request to show the window

std::string requestSocketPath(const std::string& name) {
    return runtimeFilePath(name, ".socket");
}

} // namespace

LinuxPlatform::LinuxPlatform() = default;
LinuxPlatform::~LinuxPlatform() = default;

std::string LinuxPlatform::executablePath() const {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    return QFileInfo("/proc/self/exe").symLinkTarget().toStdString();
}

bool LinuxPlatform::acquireSingleInstance(const std::string& name) {
    if (m_instanceLock)
        return true;
    const std::string path = runtimeFilePath(name, ".lock");
    const InstanceLock::Outcome outcome = InstanceLock::acquire(path, m_instanceLock);
    m_instanceFault = outcome == InstanceLock::Outcome::Unavailable ? path : std::string();
    return outcome == InstanceLock::Outcome::Acquired;
}

std::string LinuxPlatform::singleInstanceFault() const {
    return m_instanceFault;
}

bool LinuxPlatform::signalRunningInstance(const std::string& name) {
    return RequestSocket::requestShow(requestSocketPath(name));
}

bool LinuxPlatform::listenForSignals(const std::string& name, std::function<void()> show) {
    if (!m_requests)
        m_requests = std::make_unique<RequestSocket>();
    return m_requests->listen(requestSocketPath(name), std::move(show));
}

bool LinuxPlatform::globalHotKeysSupported() const {
    return X11HotKey::available();
}

HotKeyOutcome LinuxPlatform::setGlobalHotKey(const std::string& keys,
                                             std::function<void()> pressed) {
    const std::variant<hotkeytext::HotKey, HotKeyOutcome> request =
        hotkeytext::requestedHotKey(keys);
    if (const auto* hotKey = std::get_if<hotkeytext::HotKey>(&request)) {
        if (!m_hotKey)
            m_hotKey = std::make_unique<X11HotKey>();
        return m_hotKey->take(*hotKey, std::move(pressed));
    }
    if (m_hotKey)
        m_hotKey->release();
    return std::get<HotKeyOutcome>(request);
}

std::optional<std::string> LinuxPlatform::processVariable(const std::string& name) const {
    if (!qEnvironmentVariableIsSet(name.c_str()))
        return std::nullopt;
    return qgetenv(name.c_str()).toStdString();
}

void LinuxPlatform::setProcessVariable(const std::string& name, const std::string& value) {
    qputenv(name.c_str(), QByteArray::fromStdString(value));
}

bool LinuxPlatform::writePersistentVariable(const std::string& name, const std::string& value,
                                            bool userScope) {
    // No machine-wide environment store exists that a portable program may write.
    if (!userScope)
        return false;
    const QString path = environmentFilePath();
    if (!makeParentFolder(path))
        return false;
    std::optional<QStringList> lines = readLines(path);
    if (!lines)
        return false;
    const QString variable = fromStd(name);
    replaceOrAppendAssignment(*lines, variable,
                              variable + "=" + environmentValueText(fromStd(value)));
    return saveFile(path, (lines->join('\n') + '\n').toUtf8(), failedToSetData(variable));
}

void LinuxPlatform::broadcastEnvironmentChange() {}

void LinuxPlatform::importPersistentEnvironment() {
    const std::optional<QStringList> lines = readLines(environmentFilePath());
    if (!lines)
        return;
    for (const QString& line : *lines) {
        if (!isAssignment(line))
            continue;
        // The file is KELDA's own: only the drive variable is taken from it, nothing that
        // would reach every program KELDA starts.
        const std::string name = assignmentName(line).toStdString();
        if (name == "removedrive" && !processVariable(name))
            setProcessVariable(name, assignmentValue(line).toStdString());
    }
}

std::optional<std::string> LinuxPlatform::readPersistentVariable(const std::string& name) const {
    const std::optional<QStringList> lines = readLines(environmentFilePath());
    if (!lines)
        return std::nullopt;
    for (const QString& line : *lines) {
        if (isAssignment(line) && assignmentName(line) == fromStd(name))
            return assignmentValue(line).toStdString();
    }
    return std::nullopt;
}

void LinuxPlatform::deletePersistentVariable(const std::string& name) {
    const QString path = environmentFilePath();
    std::optional<QStringList> lines = readLines(path);
    if (!lines)
        return;
    const QString variable = fromStd(name);
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [&](const QString& line) {
                                    return isAssignment(line) && assignmentName(line) == variable;
                                }),
                 lines->end());
    if (!holdsAssignments(*lines))
        removeFileAndEmptyFolder(path);
    else
        saveFile(path, (lines->join('\n') + '\n').toUtf8(), failedToSetData(variable));
}

std::string LinuxPlatform::drivePart(const std::string& path) const {
    if (const std::optional<std::string> drive = drivepath::driveByName(path))
        return *drive;
    if (!path.empty() && path[0] == '/')
        return mountPointOf(path);
    return {};
}

bool LinuxPlatform::pathBeginsWithDrive(const std::string& path, const std::string& drive) const {
    return drivepath::pathBeginsWithDrive(path, drive);
}

std::string LinuxPlatform::nativeSeparators(const std::string& path) const {
    return QDir::toNativeSeparators(fromStd(path)).toStdString();
}

std::vector<std::string> LinuxPlatform::logicalDrives() const {
    std::vector<std::string> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            drives.push_back(volume.rootPath().toStdString());
    return drives;
}

void LinuxPlatform::shellOpen(const std::string& file, const std::string& parameters,
                              const std::string& workingFolder, ShowCommand) {
    const QString target = fromStd(file);
    const QFileInfo info(target);
    if (!info.exists())
        throw KeldaError(launchText(QT_TRANSLATE_NOOP("LinuxPlatform", "文件不存在")));
    if (info.isFile() && info.isExecutable())
        startProgram(target, fromStd(parameters), fromStd(workingFolder));
    else if (info.isFile() && looksLikeProgram(target))
        throw KeldaError(launchText(QT_TRANSLATE_NOOP(
            "LinuxPlatform", "它没有执行权限（可以在文件的属性中允许它作为程序执行）")));
    else
        openWithDesktop(QUrl::fromLocalFile(target));
}

void LinuxPlatform::openUrl(const std::string& url) {
    openWithDesktop(QUrl(fromStd(url)));
}

bool LinuxPlatform::isHiddenEntry(const std::string& path) const {
    QString entry = fromStd(path);
    while (entry.size() > 1 && entry.endsWith('/'))
        entry.chop(1);
    return QFileInfo(entry).fileName().startsWith('.');
}

bool LinuxPlatform::deleteFolderTree(const std::string& folder) {
    return removeFolderTree(folder);
}

std::unique_ptr<HeldFolder> LinuxPlatform::holdFolder(const std::string& folder) {
    return holdFolderForDeletion(folder);
}

std::optional<ShortcutTarget> LinuxPlatform::resolveShortcutFile(const std::string& path) const {
    const QString file = fromStd(path);
    if (!isDesktopFile(file))
        return std::nullopt;
    // Read only when a regular file: a FIFO named like an entry must not hold up a drop.
    const std::optional<std::string> entry =
        readRegularFile(path, MaxDesktopEntryBytes, LinkRule::Follow);
    if (!entry)
        return ShortcutTarget();
    return targetOf(
        parseDesktopEntry(QByteArray::fromStdString(*entry), file, QLocale::system().name()));
}

bool LinuxPlatform::isExecutableFile(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool LinuxPlatform::filesCarryExecuteBits() const {
    return true;
}

// PATH_MAX counts the closing zero byte.
bool LinuxPlatform::pathFitsLimit(const std::string& path) const {
    return path.size() < PATH_MAX;
}

std::vector<std::uint8_t> LinuxPlatform::firstIconOfExecutable(const std::string& path) const {
    return firstIconFromPeFile(path);
}

std::string LinuxPlatform::fileVersion() const {
    return KELDA_FILE_VERSION;
}

std::string LinuxPlatform::readSetting(const std::string& name) const {
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QVariant value = settings.value("SOFTWARE/kelda/" + fromStd(name));
    return value.typeId() == QMetaType::QString ? value.toString().toStdString() : std::string();
}

void LinuxPlatform::writeSetting(const std::string& name, const std::string& value) {
    const QString path = settingsFilePath();
    const QString failure = failedToSetData(fromStd(name));
    if (!makeParentFolder(path))
        throw KeldaError(failure);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("SOFTWARE/kelda/" + fromStd(name), fromStd(value));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw KeldaError(failure);
}

void LinuxPlatform::deleteSetting(const std::string& name) {
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return;
    bool empty = false;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.remove("SOFTWARE/kelda/" + fromStd(name));
        settings.sync();
        empty = settings.allKeys().isEmpty();
    }
    if (empty)
        removeFileAndEmptyFolder(path);
}

// Opened without following a link and without waiting for a writer (a FIFO); only a regular
// file of at most `maxBytes` is read.
Platform::SmallFile LinuxPlatform::readSmallFile(const std::string& path,
                                                 std::size_t maxBytes) const {
    SmallFile file;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A file under a regular file cannot exist: it is missing, not refused.
        file.state = errno == ENOENT || errno == ENOTDIR ? SmallFile::State::Missing
                                                         : SmallFile::State::Refused;
        return file;
    }
    file.state = SmallFile::State::Refused;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) <= maxBytes) {
        std::string content(static_cast<std::size_t>(info.st_size), '\0');
        const ssize_t count = ::read(descriptor, content.data(), content.size());
        if (count == info.st_size) {
            file.state = SmallFile::State::Read;
            file.content = std::move(content);
        }
    }
    ::close(descriptor);
    return file;
}

bool LinuxPlatform::runAtStartPresent() const {
    return QFileInfo::exists(autostartFilePath());
}

void LinuxPlatform::writeRunAtStart(const std::string& executable) {
    const QString path = autostartFilePath();
    const QString failure = failedToSetData("kelda");
    if (!makeParentFolder(path) || !saveFile(path, autostartEntry(fromStd(executable)), failure))
        throw KeldaError(failure);
}

void LinuxPlatform::deleteRunAtStart() {
    QFile::remove(autostartFilePath());
}
