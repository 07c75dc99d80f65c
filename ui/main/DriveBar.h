#pragma once

#include "DriveMove.h"

#include <QFrame>

class QLabel;
class QPushButton;

// The line above the shortcut list that says the program runs from another drive than the
// one %removedrive% names, with the two answers. Shown only while there is a move to offer;
// it blocks nothing, and nothing changes until one of its buttons is pressed.
class DriveBar : public QFrame {
    Q_OBJECT

public:
    explicit DriveBar(QWidget* parent = nullptr);

    // Shows the bar for `move`, or hides it when there is none.
    void offer(const std::optional<DriveMove>& move);

signals:
    // %removedrive% now names the drive the program runs from.
    void driveChanged();

private:
    void onUseClicked();
    void onKeepClicked();

    QLabel* m_text;
    QPushButton* m_use;
    QPushButton* m_keep;
    DriveMove m_move;
};
