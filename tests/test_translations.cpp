// The English translation is complete: lupdate merges the texts of every source file and form
// into a copy of resources/translations/kelda_en.ts, and every text must come out with a
// finished English translation that keeps the text's place markers (%1, %2, ...).
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Both paths come from the KELDA_SOURCE_DIR build definition, so the test reads the repository's
// own sources and translation; the translation file is only copied, never written.
const QString SourceDir = QStringLiteral(KELDA_SOURCE_DIR);
const QString TranslationFile = SourceDir + "/resources/translations/kelda_en.ts";

// One text as read back from the merged .ts file; finished is true only for a non-empty
// translation with no type attribute.
struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;

    QString describe() const { return "  " + context + ": \"" + source + '"'; }
};

// Collects every .cpp, .h and .ui file under app, core and ui, searching subfolders, and sorts the
// list so lupdate gets the same order on every run.
QStringList translatedSources() {
    QStringList files;
    for (const char* folder : {"app", "core", "ui"}) {
        QDirIterator it(SourceDir + '/' + folder, {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

// A file that cannot be opened yields an empty list, which initTestCase reports as "lupdate found
// no texts". Each name element sets the context for the messages after it. A message is appended
// only when its translation element is read.
QList<Message> readMessages(const QString& tsPath) {
    QList<Message> messages;
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            current = Message{context, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // lupdate marks unfinished or vanished texts with a type attribute, so a translation
            // such as <translation type="unfinished">Open</translation> counts as not finished
            // even though it has text.
            const QString type = xml.attributes().value("type").toString();
            current.translation = xml.readElementText();
            current.finished = type.isEmpty() && !current.translation.isEmpty();
            messages.append(current);
        }
    }
    return messages;
}

// Returns the distinct %N markers, sorted, so order and repeats do not matter: "%2 of %1 (%1)" and
// "%1 then %2" both give ["%1", "%2"].
QStringList placeMarkers(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList markers;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        markers.append(it.next().captured());
    markers.sort();
    markers.removeDuplicates();
    return markers;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once in initTestCase and shared by both checks.
    QList<Message> m_messages;

private slots:
    // One merge for all checks: the repository's translation with the sources' texts now.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString merged = m_dir.filePath("kelda_en.ts");
        QVERIFY(QFile::copy(TranslationFile, merged));
        // The copy is made writable by its owner because lupdate rewrites it in place.
        QFile::setPermissions(merged, QFile::ReadOwner | QFile::WriteOwner);
        // lupdate reads the file names from this list through the '@' argument, one per line,
        // rather than from the command line.
        QFile list(m_dir.filePath("sources.lst"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(translatedSources().join('\n').toUtf8());
        list.close();

        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // -locations none stores no source positions, and -no-obsolete drops texts the sources no
        // longer contain, so removed texts cannot fail the checks.
        lupdate.start(QStringLiteral(KELDA_LUPDATE),
                      {"-locations", "none", "-no-obsolete", '@' + list.fileName(), "-ts", merged});
        // The output is merged into one channel so a failing run shows lupdate's own messages in
        // the failure.
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());
        m_messages = readMessages(merged);
        QVERIFY2(!m_messages.isEmpty(), "lupdate found no texts");
    }

    void everyTextHasEnglish() {
        QStringList missing;
        for (const Message& message : m_messages) {
            if (!message.finished)
                missing.append(message.describe());
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 text(s) have no English translation. Run `cmake "
                                           "--build build --target update_translations`, then "
                                           "give these their English in %2 (and remove "
                                           "type=\"unfinished\"):\n%3")
                                .arg(missing.size())
                                .arg(TranslationFile, missing.join('\n'))));
    }

    // Only finished translations are compared; unfinished ones are already reported by
    // everyTextHasEnglish.
    void translationsKeepPlaceMarkers() {
        QStringList broken;
        for (const Message& message : m_messages) {
            if (message.finished &&
                placeMarkers(message.source) != placeMarkers(message.translation))
                broken.append(message.describe() + " -> \"" + message.translation + '"');
        }
        QVERIFY2(broken.isEmpty(), qPrintable("These translations lose or add a place marker:\n" +
                                              broken.join('\n')));
    }
};

// No GUI application is needed: the test only runs lupdate and reads XML.
QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
