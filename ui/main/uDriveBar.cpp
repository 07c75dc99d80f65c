/*
 * Builds the drive notice bar: a wrapped label beside the use and keep buttons, styled through
 * their object names and hidden until Offer receives a move. Offer keeps a copy of the move, so
 * Move() still tells what the buttons answer.
 */
#include "uDriveBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// A pale notice colour that reads as "look here" without alarming.
const char* const DriveBarStyle = R"(
QFrame#DriveBar { background: #fdf3d0; border: 1px solid #e3c46a; border-radius: 3px; }
QFrame#DriveBar QLabel { background: transparent; border: none; }
)";

} // namespace

TDriveBar::TDriveBar(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_use(new QPushButton(tr("使用当前驱动器"), this)),
      m_keep(new QPushButton(tr("保持"), this)) {
    setObjectName(QStringLiteral("DriveBar"));
    m_text->setObjectName(QStringLiteral("DriveBarText"));
    m_use->setObjectName(QStringLiteral("DriveBarUse"));
    m_keep->setObjectName(QStringLiteral("DriveBarKeep"));
    setStyleSheet(DriveBarStyle);
    m_text->setWordWrap(true);
    // Plain text, so a drive or path name in the message is never taken as markup.
    m_text->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 3, 3);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_use);
    layout->addWidget(m_keep);
    hide();
}

void TDriveBar::Offer(const std::optional<TDriveMove>& move) {
    if (!move) {
        hide();
        return;
    }
    m_move = *move;
    m_text->setText(DriveMoveText(m_move));
    show();
}
