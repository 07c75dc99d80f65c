#pragma once

// Header only: the fuzz seed writer links the core library alone.

#include "Shortcut.h"

#include <QImage>
#include <QString>

// A shortcut as the store would hold it, `icon` standing in for a captured program icon.
inline Shortcut shortCutRecord(const QString& group, const QString& name, const QString& program,
                               const QString& parameters = QString(),
                               const QImage& icon = QImage()) {
    Shortcut record;
    record.categoryName = group;
    record.displayName = name;
    record.fileName = program;
    record.parameters = parameters;
    record.icon = icon;
    return record;
}
