/*
 * Asks for a category name and a picture, either for a new category or, after SetEditGroup, for an
 * existing one. Each picture item stores its index as user data, and GetGroup reads that back as
 * the image index. Edited starts false, so the prompt text already in the edit counts as no name;
 * typing or SetEditGroup sets it. The OK handler refuses an empty or unedited name and an
 * over-long name. It also refuses a name that GroupExists reports as taken, unless it equals the
 * name being edited.
 */
#include "uFrmCrShortCutG.h"

#include "uUiKit.h"

#include "ui_uFrmCrShortCutG.h"

#include <QPushButton>

TfrmCrShortCutG::TfrmCrShortCutG(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmCrShortCutG) {
    ui->setupUi(this);
    // The prompt is selected, so that typing replaces it instead of going after it.
    ui->RzEdit1->setFocus();
    ui->RzEdit1->selectAll();
    // Connected after the prompt text is in place: only later changes count as typing.
    ConnectEvents();
}

TfrmCrShortCutG::~TfrmCrShortCutG() {
    delete ui;
}

void TfrmCrShortCutG::SetPictures(const QList<QIcon>& pictures) {
    ui->RzListView1->clear();
    for (int index = 0; index < pictures.size(); ++index) {
        auto* item =
            new QListWidgetItem(pictures.at(index), QString::number(index), ui->RzListView1);
        item->setData(Qt::UserRole, index);
    }
}

void TfrmCrShortCutG::SetGroupExists(const std::function<bool(const QString&)>& groupExists) {
    GroupExists = groupExists;
}

void TfrmCrShortCutG::SetEditGroup(const TQShortCutGroup& group, bool choosePicture) {
    OriginalName = group.GroupName;
    ui->RzEdit1->setText(group.GroupName);
    // A stored name counts as entered even if the user never touches it.
    Edited = true;
    // item() gives null for an index outside the list, so an out-of-range picture simply leaves
    // nothing selected.
    if (QListWidgetItem* picture = ui->RzListView1->item(group.ImageIndex)) {
        ui->RzListView1->setCurrentItem(picture);
        ui->RzListView1->scrollToItem(picture);
    }
    ui->RzDialogButtons1->button(QDialogButtonBox::Ok)->setText(OkCaption());
    if (choosePicture) {
        ui->RzListView1->setFocus();
    } else {
        ui->RzEdit1->setFocus();
        ui->RzEdit1->selectAll();
    }
}

void TfrmCrShortCutG::ConnectEvents() {
    connect(ui->RzEdit1, &QLineEdit::textChanged, this,
            GuardedSlot(this, &TfrmCrShortCutG::RzEdit1Change));
    SetUpButtonBar(this, ui->RzDialogButtons1, &TfrmCrShortCutG::RzDialogButtons1ClickOk,
                   tr("新建"));
}

void TfrmCrShortCutG::RzEdit1Change() {
    Edited = true;
}

int TfrmCrShortCutG::SelectedImageIndex() const {
    const QList<QListWidgetItem*> selected = ui->RzListView1->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

TQShortCutGroup TfrmCrShortCutG::GetGroup() const {
    TQShortCutGroup group;
    group.GroupName = ui->RzEdit1->text();
    group.ImageIndex = SelectedImageIndex();
    return group;
}

// The name is taken exactly as typed: blanks are a name like any other.
void TfrmCrShortCutG::RzDialogButtons1ClickOk() {
    const QString name = ui->RzEdit1->text();
    if (name.isEmpty() || !Edited) {
        MessageDlg(tr("请输入分类名称"), mtError, mbOK);
        return;
    }
    if (name.size() > MaxShortCutTextLength) {
        MessageDlg(tr("分类名称不能超过%1个字符").arg(MaxShortCutTextLength), mtError, mbOK);
        return;
    }
    // The comparison is exact, so a rename that only changes letter case is still checked with
    // GroupExists.
    if (name != OriginalName && GroupExists && GroupExists(name)) {
        MessageDlg(tr("已经存在的分类！"), mtError, mbOK);
        return;
    }
    accept();
}
