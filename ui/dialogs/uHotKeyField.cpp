/*
 * Builds the global hotkey group box: a key-sequence field with a buddy label, plus a hidden note
 * that SetSupported reveals when it disables the field. Keys pass in and out as Qt's portable
 * text. The field is cut down to its first combination both after editing and when keys are set.
 */
#include "uHotKeyField.h"

#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>

THotKeyField::THotKeyField(QWidget* parent) : QGroupBox(tr("全局热键"), parent) {
    setObjectName(QStringLiteral("GroupBoxHotKey"));
    auto* label = new QLabel(tr("显示主窗口："), this);
    KeySequenceEditHotKey = new QKeySequenceEdit(this);
    KeySequenceEditHotKey->setObjectName(QStringLiteral("KeySequenceEditHotKey"));
    KeySequenceEditHotKey->setClearButtonEnabled(true);
    KeySequenceEditHotKey->setToolTip(tr("按下要用的组合键；清空则不用全局热键"));
    label->setBuddy(KeySequenceEditHotKey);
    LabelHotKeyNote =
        new QLabel(tr("此桌面不允许程序获取全局热键。请在桌面的键盘设置中为命令 kelda 绑定快捷键："
                      "再次启动 kelda 即显示主窗口。"),
                   this);
    LabelHotKeyNote->setObjectName(QStringLiteral("LabelHotKeyNote"));
    LabelHotKeyNote->setWordWrap(true);
    // Stays hidden until SetSupported(false) shows it in place of a working field.
    LabelHotKeyNote->hide();
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(KeySequenceEditHotKey, 0, 1);
    layout->addWidget(LabelHotKeyNote, 1, 0, 1, 2);
    // The field records up to four combinations; a hotkey is one.
    connect(KeySequenceEditHotKey, &QKeySequenceEdit::editingFinished, this,
            &THotKeyField::KeepFirstCombination);
}

void THotKeyField::SetKeys(const QString& keys) {
    KeySequenceEditHotKey->setKeySequence(
        QKeySequence::fromString(keys, QKeySequence::PortableText));
    // Stored text holding several combinations is trimmed the same way as typed input.
    KeepFirstCombination();
}

QString THotKeyField::Keys() const {
    return KeySequenceEditHotKey->keySequence().toString(QKeySequence::PortableText);
}

void THotKeyField::SetSupported(bool supported) {
    KeySequenceEditHotKey->setEnabled(supported);
    LabelHotKeyNote->setVisible(!supported);
}

void THotKeyField::KeepFirstCombination() {
    const QKeySequence keys = KeySequenceEditHotKey->keySequence();
    // For example, "Ctrl+K, Ctrl+L" keeps only Ctrl+K. An empty or single-combination sequence is
    // left alone.
    if (keys.count() > 1)
        KeySequenceEditHotKey->setKeySequence(QKeySequence(keys[0]));
}
