#include "uFrmSearch.h"

#include "uUiKit.h"
#include "ui_uFrmSearch.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <limits>

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmSearch) {
    ui->setupUi(this);
    PrepareControls();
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
    connect(ui->RzCheckBox1, &QCheckBox::clicked, this,
            GuardedSlot(this, &TfrmSearch::RzCheckBox1Click));
    connect(ui->RzCheckBox2, &QCheckBox::clicked, this,
            GuardedSlot(this, &TfrmSearch::RzCheckBox2Click));
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmSearch::RzDialogButtons1ClickOk);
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
        MessageDlg(QStringLiteral("请输入要查找的目录"), mtError, mbOK);
        return;
    }
    SearchInfo.Path = path;
    SearchInfo.Mask = ui->RzEditFile->text();
    SearchInfo.AllSubDirs = ui->RzCheckBox1->isChecked();
    SearchInfo.DepthLimited = ui->RzCheckBox2->isChecked();
    SearchInfo.Depth = ui->RzNumericEdit1->value();
    accept();
}
