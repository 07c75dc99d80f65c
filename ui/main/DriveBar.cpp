/*
 * Shows a notice bar with a wrapped plain-text label and two buttons, hidden until offer receives
 * a move. offer keeps a copy of the move and shows its text, and both buttons act on that copy:
 * Use applies it and emits driveChanged, while Keep records the choice and hides the bar.
 */
#include "DriveBar.h"

#include "UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// A pale notice colour that reads as "look here" without alarming.
const char* const DriveBarStyle = R"(
QFrame#driveBar { background: #fdf3d0; border: 1px solid #e3c46a; border-radius: 3px; }
QFrame#driveBar QLabel { background: transparent; border: none; }
)";

} // namespace

DriveBar::DriveBar(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_use(new QPushButton(tr("使用当前驱动器"), this)),
      m_keep(new QPushButton(tr("保持"), this)) {
    // The style sheet selects on this object name, so the name must match the selector in
    // DriveBarStyle.
    setObjectName(QStringLiteral("driveBar"));
    m_text->setObjectName(QStringLiteral("driveBarText"));
    m_use->setObjectName(QStringLiteral("useDriveButton"));
    m_keep->setObjectName(QStringLiteral("keepDriveButton"));
    setStyleSheet(DriveBarStyle);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 3, 3);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_use);
    layout->addWidget(m_keep);
    connect(m_use, &QPushButton::clicked, this, guardedSlot(this, &DriveBar::onUseClicked));
    connect(m_keep, &QPushButton::clicked, this, guardedSlot(this, &DriveBar::onKeepClicked));
    hide();
}

void DriveBar::offer(const std::optional<DriveMove>& move) {
    if (!move) {
        hide();
        return;
    }
    m_move = *move;
    m_text->setText(driveMoveText(m_move));
    show();
}

void DriveBar::onUseClicked() {
    // The bar is not hidden here; it stays shown until offer or Keep hides it.
    useCurrentDrive(m_move);
    emit driveChanged();
}

void DriveBar::onKeepClicked() {
    keepRecordedDrive(m_move);
    hide();
}
