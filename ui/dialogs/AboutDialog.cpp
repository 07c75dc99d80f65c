/*
 * Fills the About dialog with the largest application icon available and the executable's version,
 * and makes the web-page label act as a link. The constructor builds the widgets first, then
 * styles the label, filters its events, wires OK and fills in the icon and version. A left-button
 * release that ends over the label opens the author's page through the platform layer.
 */
#include "AboutDialog.h"

#include "Pictures.h"
#include "Platform.h"
#include "UiKit.h"
#include "ui_AboutDialog.h"

#include <QMouseEvent>
#include <QPixmap>

namespace {

// The largest of the application icon's sizes that the resources hold.
QPixmap applicationIcon() {
    // The sizes are tried from largest to smallest, and a null image marks a size the resources
    // lack; 32 is used only when 48 is missing.
    for (int size : {48, 32, 24, 16}) {
        const QImage image = picture(QStringLiteral("app/%1").arg(size));
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    // When no size is found, the icon label is left with an empty pixmap.
    return {};
}

QString versionText() {
    const QString version = QString::fromStdString(platform().fileVersion());
    // There is no space after the colon: "2.0" becomes "Version:2.0", while an empty version
    // becomes "Version:Value Not Available".
    return QStringLiteral("Version:") +
           (version.isEmpty() ? QStringLiteral("Value Not Available") : version);
}

} // namespace

const char* const AboutDialog::AuthorPage = "https://kelda.example.org/";

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::AboutDialog) {
    m_ui->setupUi(this);
    styleLinkLabel();
    // The dialog watches its own label, because the label emits no click signal for it to connect
    // to.
    m_ui->webPageLink->installEventFilter(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    setUpWindow();
    // The fixed-size constraint keeps the dialog at the layout's size hint, so it cannot be
    // resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::styleLinkLabel() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setUnderline(true);
    m_ui->webPageLink->setFont(font);
    // Starting from the label's current palette changes only WindowText; the Highlight colour
    // together with the underline makes it read as a link.
    QPalette palette = m_ui->webPageLink->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    m_ui->webPageLink->setPalette(palette);
}

void AboutDialog::setUpWindow() {
    m_ui->programIcon->setPixmap(applicationIcon());
    m_ui->versionLabel->setText(versionText());
}

// The label has no click signal of its own; a left-button release over it is the click.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->webPageLink && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_ui->webPageLink->rect().contains(mouse->position().toPoint())) {
            guarded([this] { openWebPage(); });
            // The handled release is swallowed; all other events fall through to QDialog's filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::openWebPage() {
    platform().openUrl(AuthorPage);
}
