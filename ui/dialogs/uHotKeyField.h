#pragma once

#include <QGroupBox>
#include <QString>

class QKeySequenceEdit;
class QLabel;

// The options' global hotkey: a key-sequence field that keeps one combination (emptied, the
// hotkey is off) and, where the desktop lets no program take keys, a note saying so and
// what to do instead.
class THotKeyField : public QGroupBox {
    Q_OBJECT

public:
    explicit THotKeyField(QWidget* parent = nullptr);

    // Qt's portable text ("Alt+Shift+K"); empty for none.
    void SetKeys(const QString& keys);
    QString Keys() const;
    // False disables the field and shows the note.
    void SetSupported(bool supported);

private:
    void KeepFirstCombination();

    QKeySequenceEdit* KeySequenceEditHotKey;
    QLabel* LabelHotKeyNote;
};
