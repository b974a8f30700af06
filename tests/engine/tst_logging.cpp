/*
 * Starts a small program under chosen logging rules and checks which of its records come out on
 * standard output and which on standard error. Each row gives rules for the environment, the text
 * of a rules file, and whether the two debug records should appear. The test builds a clean
 * environment from the row, runs the program to its end and only then reads both streams.
 */
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The message handler and its default rules, seen from outside: Qt reads QT_LOGGING_RULES and
// the rules files once per process, so each case runs the probe program afresh.
class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("environmentRules");
        QTest::addColumn<QString>("rulesFile");
        QTest::addColumn<bool>("probeDebug");
        QTest::addColumn<bool>("uncategorisedDebug");
        QTest::newRow("default: info and above") << QString() << QString() << false << false;
        // The pattern matches kestrova.probe, but a plain qDebug belongs to Qt's "default"
        // category and stays off.
        QTest::newRow("debug turned on for kestrova")
            << "kestrova.*.debug=true" << QString() << true << false;
        QTest::newRow("debug turned on for another area")
            << "kestrova.api.debug=true" << QString() << false << false;
        // The file names only the probe's category, yet uncategorised debug appears as well: the
        // defaults that hide it no longer apply.
        QTest::newRow("a rules file decides alone")
            << QString() << "[Rules]\nkestrova.probe.debug=true\n" << true << true;
    }
    void rules()
    {
        QFETCH(QString, environmentRules);
        QFETCH(QString, rulesFile);
        QFETCH(bool, probeDebug);
        QFETCH(bool, uncategorisedDebug);

        // Rules files of this machine stay out of the way.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_LOGGING_CONF"));
        // Qt looks for QtProject/qtlogging.ini below these folders. They do not exist unless the
        // row writes a file, so the machine's own rules cannot change the outcome.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), config.filePath(QStringLiteral("dirs")));
        if (!environmentRules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), environmentRules);
        if (!rulesFile.isEmpty()) {
            QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("home/QtProject"))));
            // Closed by its destructor at the end of this block, which flushes the text to disk
            // before the probe starts and reads it.
            QFile file(config.filePath(QStringLiteral("home/QtProject/qtlogging.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(rulesFile.toUtf8());
        }

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(KESTROVA_LOGGING_PROBE), {});
        QVERIFY(probe.waitForFinished(10'000));
        QCOMPARE(probe.exitCode(), 0);
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString err = QString::fromUtf8(probe.readAllStandardError());

        QVERIFY2(out.contains(QStringLiteral(" INFO [kestrova.probe] probe info")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral(" WARNING [kestrova.probe] probe warning")), qPrintable(out));
        // Compared with the expected flag, so rows with false prove that the record is absent.
        QCOMPARE(out.contains(QStringLiteral(" DEBUG [kestrova.probe] probe debug")), probeDebug);
        QCOMPARE(out.contains(QStringLiteral("uncategorised debug")), uncategorisedDebug);
        // Severe records go to the error console only.
        QVERIFY2(err.contains(QStringLiteral(" SEVERE [kestrova.probe] probe severe")), qPrintable(err));
        QVERIFY(!out.contains(QStringLiteral("probe severe")));
    }
};

KESTROVA_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
