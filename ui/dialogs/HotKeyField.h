#pragma once

#include <QGroupBox>
#include <QString>

class QKeySequenceEdit;
class QLabel;

// The options' global hotkey: a key-sequence field that keeps one combination (emptied, the
// hotkey is off) and, where the desktop lets no program take keys, a note saying so and
// what to do instead.
class HotKeyField : public QGroupBox {
    Q_OBJECT

public:
    explicit HotKeyField(QWidget* parent = nullptr);

    // Qt's portable text ("Alt+Shift+K"); empty for none.
    void setKeys(const QString& keys);
    QString keys() const;
    // False disables the field and shows the note.
    void setSupported(bool supported);

private:
    void keepFirstCombination();

    QKeySequenceEdit* m_hotKeyEdit;
    QLabel* m_hotKeyNote;
};
