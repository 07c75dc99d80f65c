#pragma once

// Header only: the fuzz seed writer links the core library alone.

#include "uShortCut.h"

#include <QImage>
#include <QString>

// A shortcut as the store would hold it, `icon` standing in for a captured program icon.
inline TQShortCut shortCutRecord(const QString& group, const QString& name, const QString& program,
                                 const QString& parameters = QString(),
                                 const QImage& icon = QImage()) {
    TQShortCut record;
    record.GroupName = group;
    record.DisplayName = name;
    record.FileName = program;
    record.Parameters = parameters;
    record.IconBitmap = icon;
    return record;
}
