/*
 * Builds a group box holding a hotkey field and a hidden note for desktops that give no global
 * keys. The key field is limited to one combination, whether the keys are set in code or typed.
 * setSupported switches between the usable field and the note.
 */
#include "HotKeyField.h"

#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>

HotKeyField::HotKeyField(QWidget* parent) : QGroupBox(tr("全局热键"), parent) {
    setObjectName(QStringLiteral("hotKeyGroup"));
    auto* label = new QLabel(tr("显示主窗口："), this);
    m_hotKeyEdit = new QKeySequenceEdit(this);
    m_hotKeyEdit->setObjectName(QStringLiteral("hotKeyEdit"));
    m_hotKeyEdit->setClearButtonEnabled(true);
    m_hotKeyEdit->setToolTip(tr("按下要用的组合键；清空则不用全局热键"));
    // Makes the label's buddy the edit, so focus goes to the field through the label.
    label->setBuddy(m_hotKeyEdit);
    m_hotKeyNote =
        new QLabel(tr("此桌面不允许程序获取全局热键。请在桌面的键盘设置中为命令 kelda 绑定快捷键："
                      "再次启动 kelda 即显示主窗口。"),
                   this);
    m_hotKeyNote->setObjectName(QStringLiteral("hotKeyNote"));
    m_hotKeyNote->setWordWrap(true);
    m_hotKeyNote->hide();
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_hotKeyEdit, 0, 1);
    // The note spans both columns of the second row, under the label and the field.
    layout->addWidget(m_hotKeyNote, 1, 0, 1, 2);
    // The field records up to four combinations; a hotkey is one.
    connect(m_hotKeyEdit, &QKeySequenceEdit::editingFinished, this,
            &HotKeyField::keepFirstCombination);
}

void HotKeyField::setKeys(const QString& keys) {
    m_hotKeyEdit->setKeySequence(QKeySequence::fromString(keys, QKeySequence::PortableText));
    // Trimmed here as well, because stored text such as "Ctrl+K, Ctrl+L" would otherwise load two
    // combinations.
    keepFirstCombination();
}

QString HotKeyField::keys() const {
    return m_hotKeyEdit->keySequence().toString(QKeySequence::PortableText);
}

void HotKeyField::setSupported(bool supported) {
    m_hotKeyEdit->setEnabled(supported);
    m_hotKeyNote->setVisible(!supported);
}

void HotKeyField::keepFirstCombination() {
    const QKeySequence keys = m_hotKeyEdit->keySequence();
    // A sequence such as Ctrl+K then Ctrl+L becomes just Ctrl+K; a sequence of one or none is left
    // as it is.
    if (keys.count() > 1)
        m_hotKeyEdit->setKeySequence(QKeySequence(keys[0]));
}
