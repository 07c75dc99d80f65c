/*
 * Tests driveMoveToOffer, useCurrentDrive and keepRecordedDrive against the removedrive variable
 * and a faked executable path, each case in its own sandbox and environment scope. A case sets the
 * executable path and the recorded value, asks for an offer, then checks what the answer leaves in
 * the process, the stored environment and the host record. An offer pairs the recorded drive with
 * the one the executable now runs from, and no offer means the two agree or one of them is
 * unknown.
 */
#include "DriveMove.h"
#include "DriveVariable.h"
#include "TestSupport.h"

#include <QtTest>

// Whether the program offers to follow the drive it now runs from, and what each answer
// leaves behind: the decision alone, without the bar that shows it.
class TestDriveMove : public QObject {
    Q_OBJECT

    struct World {
        TestSandbox sandbox;
        EnvScope environment;
    };

private slots:
    void offer_data() {
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QString>("offered"); // "recorded>current", or empty for none

        QTest::newRow("same drive") << "E:\\Apps\\kelda.exe" << QByteArray("E:") << "";
        // Drive letters compare without regard to case, so e: against E: offers nothing.
        QTest::newRow("letter case only") << "E:\\Apps\\kelda.exe" << QByteArray("e:") << "";
        QTest::newRow("another letter") << "E:\\Apps\\kelda.exe" << QByteArray("F:") << "F:>E:";
        // A share's drive is its server and share part, without the folders below it.
        QTest::newRow("share against letter")
            << "\\\\server\\share\\kelda.exe" << QByteArray("E:") << "E:>\\\\server\\share";
        // "<sandbox>" keeps the sandbox's own executable, whose drive is the mount point of its
        // folder.
        QTest::newRow("mount point against another")
            << "<sandbox>" << QByteArray("/media/elsewhere") << "/media/elsewhere><mount>";
        QTest::newRow("mount point against letter")
            << "<sandbox>" << QByteArray("E:") << "E:><mount>";
        // With nothing recorded there is no offer; the executable's drive gets recorded instead,
        // as checked at the end of offer.
        QTest::newRow("not recorded yet") << "E:\\Apps\\kelda.exe" << QByteArray() << "";
        // A bare name carries no drive to compare, so nothing is offered.
        QTest::newRow("executable's drive unknown") << "kelda" << QByteArray("E:") << "";
    }

    void offer() {
        QFETCH(QString, exePath);
        QFETCH(QByteArray, recorded);
        QFETCH(QString, offered);
        World world;
        // Taken before exePath is replaced, from the folder of the sandbox's own executable.
        const QString mount = driveOfFolder(world.sandbox.exeDir());
        if (exePath != "<sandbox>")
            world.sandbox.platform.exePath = exePath.toStdString();
        if (!recorded.isEmpty())
            qputenv("removedrive", recorded);

        const std::optional<DriveMove> move = driveMoveToOffer();

        // replace rewrites offered in place, putting the real mount point where the row says
        // <mount>.
        QCOMPARE(move ? move->recorded + '>' + move->current : QString(),
                 offered.replace("<mount>", mount));
        // Only the not-recorded row gets here: asking for an offer recorded E: from the
        // executable.
        if (recorded.isEmpty())
            QCOMPARE(qEnvironmentVariable("removedrive"), QString("E:"));
    }

    void textNamesBothDrives() {
        const QString text = driveMoveText({"/media/old stick", "/media/user/新盘"});
        QVERIFY2(text.contains("/media/old stick") && text.contains("/media/user/新盘"),
                 qPrintable(text));
        QVERIFY(text.indexOf("/media/old stick") < text.indexOf("/media/user/新盘"));
    }

    void useCurrentDriveRecordsItForGood() {
        World world;
        world.sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
        qputenv("removedrive", "F:");
        const std::optional<DriveMove> move = driveMoveToOffer();
        QVERIFY(move);

        useCurrentDrive(*move);

        QCOMPARE(driveVariable->expandPath("%removedrive%\\Apps\\a.exe"),
                 QString("E:\\Apps\\a.exe"));
        // The current drive is now the recorded one, so nothing is left to offer.
        QVERIFY(!driveMoveToOffer());
        restartProcessEnvironment(world.sandbox.platform); // it reads the recorded value back
        QCOMPARE(qEnvironmentVariable("removedrive"), QString("E:"));
    }

    void useCurrentDriveReportsAFailedWrite() {
        World world;
        world.sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
        qputenv("removedrive", "F:");
        const std::optional<DriveMove> move = driveMoveToOffer();
        QVERIFY(move);
        // The configuration home lies under a file: the environment file cannot be written.
        qputenv("XDG_CONFIG_HOME", (world.sandbox.writeFile("blocker") + "/config").toUtf8());

        // The write fails, so the error names the drive E: and the process keeps F:.
        QCOMPARE(errorOf([&] { useCurrentDrive(*move); }), QString("无法记录驱动器E:"));
        QCOMPARE(qEnvironmentVariable("removedrive"), QString("F:"));
    }

    // "Keep" is stored with the settings, holds for its own pair only and changes nothing else.
    void keepHoldsForItsPairOnly() {
        World world;
        world.sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
        qputenv("removedrive", "F:");
        // Dereferenced unchecked: E: against F: gives an offer, as useCurrentDriveRecordsItForGood
        // shows.
        keepRecordedDrive(*driveMoveToOffer());

        QCOMPARE(qEnvironmentVariable("removedrive"), QString("F:"));
        QVERIFY(!driveMoveToOffer());
        // The kept answer lands in the host record apart from removedrive, which stays F:.
        QVERIFY(!world.sandbox.hostRecord().filter("keepdrive=").isEmpty());

        // A new current drive makes a new pair, so the kept answer no longer applies.
        world.sandbox.platform.exePath = "G:\\Apps\\kelda.exe";
        const std::optional<DriveMove> moved = driveMoveToOffer();
        QVERIFY(moved);
        QCOMPARE(moved->current, QString("G:"));

        world.sandbox.platform.exePath = "E:\\Apps\\kelda.exe";
        // Likewise a new recorded drive against the same current one.
        qputenv("removedrive", "H:");
        QVERIFY(driveMoveToOffer());
    }
};

QTEST_GUILESS_MAIN(TestDriveMove)
#include "test_drive_move.moc"
