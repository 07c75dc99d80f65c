/*
 * Parses the content of a freedesktop desktop entry into its type, name, icon and launch command.
 * The keys of the [Desktop Entry] group are collected first, with string escapes undone. Name is
 * chosen by locale, and Exec is split by its quoting rules, then its field codes are expanded as
 * for launching with no files. joinForSplitCommand goes the other way, turning the argument list
 * back into one text for QProcess::splitCommand.
 */
#include "DesktopEntry.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const QString EntryGroup = QStringLiteral("[Desktop Entry]");

// The escapes of a string value: \s \n \t \r \\. Others stay as written, so the quoting rules
// of Exec still see them.
QString unescapeStringValue(const QString& value) {
    QString plain;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. For example "a\sb"
        // becomes "a b", while "\$" stays "\$" for splitDesktopExec.
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == 's')
            plain += ' ';
        else if (next == 'n')
            plain += '\n';
        else if (next == 't')
            plain += '\t';
        else if (next == 'r')
            plain += '\r';
        else if (next == '\\')
            plain += '\\';
        else
            plain += QStringLiteral("\\") + next;
    }
    return plain;
}

// The keys of the [Desktop Entry] group; blanks around "=" do not count.
QHash<QString, QString> entryKeys(const QByteArray& content) {
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QString& rawLine : QString::fromUtf8(content).split('\n')) {
        // Trimming also drops a closing "\r", so files with CRLF line ends read the same.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header ends the entry group; a later repeat of [Desktop Entry] opens
            // it again.
            inEntry = line == EntryGroup;
            continue;
        }
        const int equals = line.indexOf('=');
        // Lines without "=" and lines whose key would be empty (starting with "=") are skipped.
        if (inEntry && equals > 0) {
            const QString key = line.left(equals).trimmed();
            // The first value of a repeated key wins; later ones are ignored.
            if (!keys.contains(key))
                keys.insert(key, unescapeStringValue(line.mid(equals + 1).trimmed()));
        }
    }
    return keys;
}

QString localisedName(const QHash<QString, QString>& keys, const QString& locale) {
    // For "zh_CN" the language is "zh"; a locale without "_" gives itself, so both lookups try the
    // same key.
    const QString language = locale.section('_', 0, 0);
    for (const QString& key : {"Name[" + locale + ']', "Name[" + language + ']'})
        if (keys.contains(key))
            return keys.value(key);
    return keys.value(QStringLiteral("Name"));
}

bool isQuotedEscape(QChar c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

// Codes that stand for files or URLs to open, or that the format no longer uses: with nothing
// to open they vanish, together with an argument that held nothing else.
bool vanishes(QChar code) {
    return QStringLiteral("fFuUdDnNvm").contains(code);
}

// One argument with %% %c %k expanded and every other code removed; nothing when only codes
// that vanish made it up.
std::optional<QString> expandArgument(const QString& argument, const DesktopEntry& entry,
                                      const QString& path) {
    QString expanded;
    // Stays true only while every character belongs to a vanishing code. So "%f" gives nothing,
    // but "--file=%f" gives "--file=". Unknown codes such as "%x" are dropped from the text yet
    // make this false.
    bool onlyCodes = true;
    for (int i = 0; i < argument.size(); ++i) {
        // A "%" at the end of the argument is kept as written.
        if (argument[i] != '%' || i + 1 == argument.size()) {
            expanded += argument[i];
            onlyCodes = false;
            continue;
        }
        const QChar code = argument[++i];
        if (code == '%')
            expanded += '%';
        else if (code == 'c')
            expanded += entry.name;
        else if (code == 'k')
            expanded += path;
        if (!vanishes(code))
            onlyCodes = false;
    }
    // An argument that expands to empty text is dropped too, such as "%c" with an empty name or an
    // empty quoted argument.
    if (onlyCodes || expanded.isEmpty())
        return std::nullopt;
    return expanded;
}

QStringList expandFieldCodes(const QStringList& arguments, const DesktopEntry& entry,
                             const QString& path) {
    QStringList expanded;
    for (const QString& argument : arguments) {
        // Only a whole "%i" argument becomes the two arguments "--icon" and the icon. Inside other
        // text "%i" is simply removed, and with no icon it leaves nothing.
        if (argument == QLatin1String("%i")) {
            if (!entry.icon.isEmpty())
                expanded << QStringLiteral("--icon") << entry.icon;
        } else if (const std::optional<QString> text = expandArgument(argument, entry, path)) {
            expanded << *text;
        }
    }
    return expanded;
}

} // namespace

QStringList splitDesktopExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() && isQuotedEscape(exec[i + 1]))
                current += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            // Setting inArgument here lets `""` yield an empty argument. A quote inside a word
            // joins it, so a"b c"d gives the one argument "ab cd".
            quoted = inArgument = true;
        } else if (c == ' ' || c == '\t') {
            // Runs of blanks produce no empty arguments.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote still ends the last argument with the text gathered so far.
    if (inArgument)
        arguments << current;
    return arguments;
}

QString joinForSplitCommand(const QStringList& arguments) {
    QStringList parts;
    for (const QString& argument : arguments) {
        QString part = argument;
        // QProcess::splitCommand reads three quotes as one literal quote, so a"b is written as
        // a"""b.
        part.replace('"', QStringLiteral("\"\"\""));
        // Only arguments that contain whitespace are wrapped in quotes.
        if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return c.isSpace(); }))
            part = '"' + part + '"';
        // Empty arguments are left out and do not come back from the split.
        if (!argument.isEmpty())
            parts << part;
    }
    return parts.join(' ');
}

DesktopEntry parseDesktopEntry(const QByteArray& content, const QString& path,
                               const QString& locale) {
    const QHash<QString, QString> keys = entryKeys(content);
    DesktopEntry entry;
    entry.type = keys.value(QStringLiteral("Type"));
    // The name and icon must be set before the command is built, because %c reads entry.name and
    // %i reads entry.icon.
    entry.name = localisedName(keys, locale);
    entry.icon = keys.value(QStringLiteral("Icon"));
    entry.command =
        expandFieldCodes(splitDesktopExec(keys.value(QStringLiteral("Exec"))), entry, path);
    return entry;
}
