#include "SearchDialog.h"

#include "FileTools.h"
#include "UiKit.h"
#include "ui_SearchDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <limits>

SearchDialog::SearchDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::SearchDialog) {
    m_ui->setupUi(this);
    prepareControls();
    createMaskMenu();
    connectEvents();
}

SearchDialog::~SearchDialog() = default;

void SearchDialog::prepareControls() {
    // The depth is any whole number: a negative one searches the chosen folder alone.
    m_ui->depthBox->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_ui->depthBox->setValue(1);
}

void SearchDialog::connectEvents() {
    QAction* browse = m_ui->folderEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                  QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("browseFolderButton"));
    connect(browse, &QAction::triggered, this, guardedSlot(this, &SearchDialog::browseFolder));
    // On every change of state, not only a click: a key, a screen reader's toggle or a program
    // ticking one box unticks the other all the same.
    connect(m_ui->allLevelsBox, &QCheckBox::toggled, this,
            guardedSlot(this, &SearchDialog::onAllLevelsToggled));
    connect(m_ui->depthLimitBox, &QCheckBox::toggled, this,
            guardedSlot(this, &SearchDialog::onDepthLimitToggled));
    setUpButtonBar(this, m_ui->buttonBar, &SearchDialog::onOkClicked);
}

// The masks this system offers drop down under the mask field; choosing one replaces its text.
void SearchDialog::createMaskMenu() {
    m_maskMenu = new QMenu(this);
    m_maskMenu->setObjectName(QStringLiteral("maskMenu"));
    for (const QString& mask : searchMaskChoices()) {
        QAction* choice = m_maskMenu->addAction(QString(mask).replace('&', QStringLiteral("&&")));
        connect(choice, &QAction::triggered, this, [this, mask] { m_ui->maskEdit->setText(mask); });
    }
    QAction* dropDown = m_ui->maskEdit->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                  QLineEdit::TrailingPosition);
    dropDown->setObjectName(QStringLiteral("maskChoicesButton"));
    dropDown->setToolTip(tr("可以用\";\"分隔多个类型"));
    connect(dropDown, &QAction::triggered, this, guardedSlot(this, &SearchDialog::showMaskChoices));
}

void SearchDialog::showMaskChoices() {
    m_maskMenu->popup(m_ui->maskEdit->mapToGlobal(QPoint(0, m_ui->maskEdit->height())));
}

void SearchDialog::browseFolder() {
    const QString folder = pickFolder(this);
    if (!folder.isEmpty())
        m_ui->folderEdit->setText(folder);
}

void SearchDialog::onAllLevelsToggled() {
    if (m_ui->allLevelsBox->isChecked())
        m_ui->depthLimitBox->setChecked(false);
}

void SearchDialog::onDepthLimitToggled() {
    if (m_ui->depthLimitBox->isChecked() && m_ui->allLevelsBox->isChecked())
        m_ui->allLevelsBox->setChecked(false);
}

void SearchDialog::onOkClicked() {
    // Taken literally: %removedrive% is not expanded here.
    const QString path = m_ui->folderEdit->text();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        showMessage(tr("请输入要查找的目录"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    searchInfo.path = path;
    searchInfo.mask = m_ui->maskEdit->text();
    searchInfo.allSubDirs = m_ui->allLevelsBox->isChecked();
    searchInfo.depthLimited = m_ui->depthLimitBox->isChecked();
    searchInfo.depth = m_ui->depthBox->value();
    accept();
}
