/*
 * Fills the About box with the largest application icon the resources hold and the executable's
 * version, and styles one label to look like a link. The constructor wires everything after
 * setupUi has created the widgets. A left-button release over that label is then caught by
 * eventFilter and opens the author's page.
 */
#include "About.h"

#include "Platform.h"
#include "uPictures.h"
#include "uUiKit.h"
#include "ui_About.h"

#include <QMouseEvent>
#include <QPixmap>

namespace {

// The largest of the application icon's sizes that the resources hold.
QPixmap ApplicationIcon() {
    // Sizes are tried largest first, and a null image means that size is absent, so 48 wins
    // whenever it exists.
    for (int size : {48, 32, 24, 16}) {
        const QImage picture = Picture(QStringLiteral("app/%1").arg(size));
        if (!picture.isNull())
            return QPixmap::fromImage(picture);
    }
    // With no size present, the icon label gets an empty pixmap.
    return {};
}

QString VersionText() {
    // No space is added after the colon: "1.2.3" gives "Version:1.2.3", and an empty version gives
    // "Version:Value Not Available".
    const QString version = QString::fromStdString(platform().fileVersion());
    return QStringLiteral("Version:") +
           (version.isEmpty() ? QStringLiteral("Value Not Available") : version);
}

} // namespace

const char* const TAboutBox::AuthorPage = "https://kelda.example.org/";

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(new Ui::TAboutBox) {
    ui->setupUi(this);
    StyleLinkLabel();
    // The filter must be installed on the label itself, or eventFilter never sees its mouse
    // releases.
    ui->RzURLLabel1->installEventFilter(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
    // The fixed-size constraint holds the dialog at its layout's size hint, so the user cannot
    // resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::StyleLinkLabel() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setUnderline(true);
    ui->RzURLLabel1->setFont(font);
    // The label's own palette is copied so that only the text colour changes; taking the Highlight
    // colour makes the text look like a link.
    QPalette palette = ui->RzURLLabel1->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    ui->RzURLLabel1->setPalette(palette);
}

void TAboutBox::FormCreate() {
    ui->ProgramIcon->setPixmap(ApplicationIcon());
    ui->Version->setText(VersionText());
}

// The label has no click signal of its own; a left-button release over it is the click.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->RzURLLabel1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Checking the release point against the label's rect means that pressing, then dragging
        // off the label and letting go, opens nothing.
        if (mouse->button() == Qt::LeftButton &&
            ui->RzURLLabel1->rect().contains(mouse->position().toPoint())) {
            Guarded([this] { RzURLLabel1Click(); });
            // Returning true consumes the release; every other event goes on to the base filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::RzURLLabel1Click() {
    platform().openUrl(AuthorPage);
}
