#pragma once

#include "uDriveMove.h"

#include <QFrame>

class QLabel;
class QPushButton;

// The line above the shortcut list that says the program runs from another drive than the
// one %removedrive% names, with the two answers. Shown only while there is a move to offer;
// it blocks nothing, and nothing changes until one of its buttons is pressed.
class TDriveBar : public QFrame {
    Q_OBJECT

public:
    explicit TDriveBar(QWidget* parent = nullptr);

    // Shows the bar for `move`, or hides it when there is none.
    void Offer(const std::optional<TDriveMove>& move);
    const TDriveMove& Move() const { return m_move; }

    QPushButton* UseButton() const { return m_use; }
    QPushButton* KeepButton() const { return m_keep; }

private:
    QLabel* m_text;
    QPushButton* m_use;
    QPushButton* m_keep;
    TDriveMove m_move;
};
