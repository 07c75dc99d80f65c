#pragma once

#include <QString>
#include <QStringList>

// The launch part of a freedesktop ".desktop" file: what a menu would start for it.
struct DesktopEntry {
    QString type;
    QString name; // the best localised Name for `locale`, else Name
    QString icon;
    QStringList command; // Exec split into arguments, field codes expanded for no files
};

// Reads the [Desktop Entry] group of `content`; `path` stands in for %k, `locale` (such as
// "zh_CN") picks Name[zh_CN] or Name[zh] over Name.
DesktopEntry parseDesktopEntry(const QByteArray& content, const QString& path,
                               const QString& locale);

// Splits an Exec value (string escapes already undone) by its quoting rules: arguments
// separated by blanks, double quotes group, and inside them a backslash escapes " ` $ \.
QStringList splitDesktopExec(const QString& exec);

// Arguments joined into one text that QProcess::splitCommand splits back into them.
QString joinForSplitCommand(const QStringList& arguments);
