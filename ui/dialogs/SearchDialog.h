#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QMenu;

namespace Ui {
class SearchDialog;
}

// The settings of one batch search, as the search dialog hands them back.
struct SearchInfo {
    QString path;
    QString mask;
    bool depthLimited = false;
    bool allSubDirs = false;
    int depth = 0;
};

// The search dialog: which folder to search, for which mask, and how deep.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit SearchDialog(QWidget* parent = nullptr);
    ~SearchDialog() override;

    // Written by the OK handler when the dialog closes with OK; untouched otherwise.
    SearchInfo searchInfo;

    void browseFolder();
    void showMaskChoices();
    void onAllLevelsToggled();
    void onDepthLimitToggled();
    void onOkClicked();

private:
    void prepareControls();
    void connectEvents();
    void createMaskMenu();

    std::unique_ptr<Ui::SearchDialog> m_ui;
    QMenu* m_maskMenu = nullptr;
};
