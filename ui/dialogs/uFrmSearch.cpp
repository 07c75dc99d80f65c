#include "uFrmSearch.h"

#include "uCommon.h"
#include "uUiKit.h"
#include "ui_uFrmSearch.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <limits>

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmSearch) {
    ui->setupUi(this);
    PrepareControls();
    CreateMaskMenu();
    ConnectEvents();
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::PrepareControls() {
    // The depth is any whole number: a negative one searches the chosen folder alone.
    ui->RzNumericEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    ui->RzNumericEdit1->setValue(1);
}

void TfrmSearch::ConnectEvents() {
    QAction* browse = ui->RzButtonEditPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                      QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("RzButtonEditPathButton"));
    connect(browse, &QAction::triggered, this,
            GuardedSlot(this, &TfrmSearch::RzButtonEditPathButtonClick));
    // On every change of state, not only a click: a key, a screen reader's toggle or a program
    // ticking one box unticks the other all the same.
    connect(ui->RzCheckBox1, &QCheckBox::toggled, this,
            GuardedSlot(this, &TfrmSearch::RzCheckBox1Click));
    connect(ui->RzCheckBox2, &QCheckBox::toggled, this,
            GuardedSlot(this, &TfrmSearch::RzCheckBox2Click));
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmSearch::RzDialogButtons1ClickOk);
}

// The masks this system offers drop down under the mask field; choosing one replaces its text.
void TfrmSearch::CreateMaskMenu() {
    MaskMenu = new QMenu(this);
    MaskMenu->setObjectName(QStringLiteral("MaskMenu"));
    for (const QString& mask : SearchMaskChoices()) {
        QAction* choice = MaskMenu->addAction(QString(mask).replace('&', QStringLiteral("&&")));
        connect(choice, &QAction::triggered, this, [this, mask] { ui->RzEditFile->setText(mask); });
    }
    QAction* dropDown = ui->RzEditFile->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                  QLineEdit::TrailingPosition);
    dropDown->setObjectName(QStringLiteral("RzEditFileChoices"));
    dropDown->setToolTip(tr("可以用\";\"分隔多个类型"));
    connect(dropDown, &QAction::triggered, this,
            GuardedSlot(this, &TfrmSearch::RzEditFileChoicesClick));
}

void TfrmSearch::RzEditFileChoicesClick() {
    MaskMenu->popup(ui->RzEditFile->mapToGlobal(QPoint(0, ui->RzEditFile->height())));
}

void TfrmSearch::RzButtonEditPathButtonClick() {
    const QString folder = PickFolder(this);
    if (!folder.isEmpty())
        ui->RzButtonEditPath->setText(folder);
}

void TfrmSearch::RzCheckBox1Click() {
    if (ui->RzCheckBox1->isChecked())
        ui->RzCheckBox2->setChecked(false);
}

void TfrmSearch::RzCheckBox2Click() {
    if (ui->RzCheckBox2->isChecked() && ui->RzCheckBox1->isChecked())
        ui->RzCheckBox1->setChecked(false);
}

void TfrmSearch::RzDialogButtons1ClickOk() {
    // Taken literally: %removedrive% is not expanded here.
    const QString path = ui->RzButtonEditPath->text();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        MessageDlg(tr("请输入要查找的目录"), mtError, mbOK);
        return;
    }
    SearchInfo.Path = path;
    SearchInfo.Mask = ui->RzEditFile->text();
    SearchInfo.AllSubDirs = ui->RzCheckBox1->isChecked();
    SearchInfo.DepthLimited = ui->RzCheckBox2->isChecked();
    SearchInfo.Depth = ui->RzNumericEdit1->value();
    accept();
}
