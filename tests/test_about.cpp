/*
 * Tests the about dialog against a test platform that records the web addresses it is asked to
 * open and returns a chosen file version. Each slot starts from init, which installs that platform
 * with the sandbox's executable path, so the dialog reads its version and opens its link through
 * it. The tests check the title, product name and version text, including the fallback when no
 * version is reported; the icon size; a link click that opens the page once, keeps the dialog open
 * and shows no message; and closing by button or Enter through the main window's queued-dialog
 * hook.
 */
#include "AboutDialog.h"
#include "AppWorld.h"
#include "UiKit.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Records the web addresses it is asked to open instead of starting a browser, and reports
// the executable's version it is given.
class AboutPlatform : public TestPlatform {
public:
    // Every address passed to openUrl, in call order; init clears it so each test sees only its
    // own clicks.
    QStringList opened;
    // The value fileVersion returns; an empty string stands for an executable without a version
    // resource.
    std::string version = "1.5.2.17";
    void openUrl(const std::string& url) override { opened.append(QString::fromStdString(url)); }
    std::string fileVersion() const override { return version; }
};

} // namespace

class TestAbout : public AppWorldTest {
    Q_OBJECT

private:
    AboutPlatform m_platform;

private slots:
    // AppWorldTest::init runs first so m_world exists; copying its sandbox executable path keeps
    // the dialog pointed at the sandbox after the platform is swapped.
    void init() {
        AppWorldTest::init();
        m_platform.opened.clear();
        m_platform.version = "1.5.2.17";
        m_platform.exePath = m_world->sandbox.platform.exePath;
        setPlatform(&m_platform);
    }

    void showsProductAndVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("this release") << "1.5.2.17"
                                      << "Version:1.5.2.17";
        QTest::newRow("another release") << "2.0"
                                         << "Version:2.0";
        // An empty version must give the fallback wording, not a bare "Version:" label.
        QTest::newRow("no version resource") << ""
                                             << "Version:Value Not Available";
    }
    void showsProductAndVersion() {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        m_platform.version = version.toStdString();
        AboutDialog box;
        QCOMPARE(box.objectName(), QString("AboutDialog"));
        QCOMPARE(box.windowTitle(), QString("关于"));
        QCOMPARE(widget<QLabel>(box, "productName")->text(), QString("KELDA"));
        QCOMPARE(widget<QLabel>(box, "versionLabel")->text(), shown);
    }

    void showsTheApplicationIconAt36Pixels() {
        AboutDialog box;
        // Shown first so the label has its laid-out size when it is measured.
        box.show();
        QLabel* icon = widget<QLabel>(box, "programIcon");
        QVERIFY(!icon->pixmap().isNull());
        QCOMPARE(icon->size(), QSize(36, 36));
    }

    void linkClickOpensThePageOnceAndStaysOpen() {
        AboutDialog box;
        box.show();
        // Waiting for the window to be exposed lets the mouse click reach a mapped label.
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        QTest::mouseClick(widget<QLabel>(box, "webPageLink"), Qt::LeftButton);

        QCOMPARE(m_platform.opened, QStringList(AboutDialog::AuthorPage));
        QVERIFY(box.isVisible());
        // Opening the page must not pop up any message box.
        QVERIFY(UiTestHooks::shownMessages().isEmpty());
    }

    void closes_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("button") << false;
        QTest::newRow("Enter") << true;
    }

    void closes() {
        QFETCH(bool, byEnter);
        m_world->openWindow();
        // Stays NoButton unless the queued callback runs, so the comparison below also fails when
        // showAbout opens no dialog.
        int result = QMessageBox::NoButton;
        UiTestHooks::queueDialog([&](QDialog& box) {
            box.show();
            if (byEnter)
                QTest::keyClick(&box, Qt::Key_Return);
            else
                widget<QPushButton>(box, "okButton")->click();
            // Any outcome other than accepted is recorded as Rejected, so the check below passes
            // only when OK or Enter accepts the dialog.
            result = box.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
            return result;
        });
        mainWindow->showAbout();

        QCOMPARE(result, int(QDialog::Accepted));
        // Closing the box must never open the author page.
        QVERIFY(m_platform.opened.isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
