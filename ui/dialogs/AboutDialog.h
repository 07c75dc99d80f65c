#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutDialog;
}

// The About box: product name, the executable's version, the free-software notice and a
// link to the author's web page.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    static const char* const AuthorPage;

    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    void openWebPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpWindow();
    void styleLinkLabel();

    std::unique_ptr<Ui::AboutDialog> m_ui;
};
