/*
 * Runs the built reader-config as a child process, once per data row, and judges it only by its
 * exit and its two output streams. A row gives the arguments, the platform, the language and a
 * piece of the expected answer; the test turns the middle two into the child's environment, so the
 * outcome does not hang on the desktop or locale of whoever runs it.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// reader-config answers --help and --version on its standard output and ends,
// with or without a display, and opens no window.
class tst_StartupAnswer : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutWindow_data();
    void answersWithoutWindow();
};

void tst_StartupAnswer::answersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset, and no display either
    QTest::addColumn<QString>("language"); // LANG
    QTest::addColumn<QString>("expected"); // a part of the answer
    // The trailing newline is part of the match: with a version 1.2, an answer of "1.2.1" would
    // fail.
    const QString version = QStringLiteral("reader-config " READER_VERSION "\n");
    QTest::newRow("--help, no display") << QStringList{"--help"} << QString() << QStringLiteral("ru_RU.UTF-8")
                                        << QStringLiteral("Использование: reader-config [--help | --version]");
    QTest::newRow("-h, no display, English") << QStringList{"-h"} << QString() << QStringLiteral("en_US.UTF-8")
                                             << QStringLiteral("Usage: reader-config [--help | --version]");
    QTest::newRow("--version, no display") << QStringList{"--version"} << QString() << QStringLiteral("C.UTF-8")
                                           << version;
    QTest::newRow("--help with a display: no window") << QStringList{"--help"} << QStringLiteral("offscreen")
                                                      << QStringLiteral("ru_RU.UTF-8") << QStringLiteral("reader-cli --help");
    // The answer must come even when --version is not the first argument.
    QTest::newRow("--version after Qt's own option") << QStringList{"-platform", "offscreen", "--version"}
                                                     << QStringLiteral("offscreen") << QStringLiteral("C.UTF-8") << version;
}

void tst_StartupAnswer::answersWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG for messages, so an inherited one
    // could override the row's language.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QLatin1String(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("LANG"), language);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(READER_CONFIG_PATH), arguments);
    QVERIFY(process.waitForStarted());
    // A window that opened would stay open.
    const bool ended = process.waitForFinished(10000);
    // The failure is reported only at the QVERIFY2 below, once stderr has been read, so the
    // message can show what the child wrote. The second wait reaps the killed process.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QString out = QString::fromUtf8(process.readAllStandardOutput());
#ifdef Q_OS_WIN
    // Windows' text-mode standard output ends lines with CR LF.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Checked before the exit status, because a killed child would otherwise be reported as a
    // crash.
    QVERIFY2(ended, qPrintable(QStringLiteral("still running; stderr: ") + err));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    QVERIFY2(out.contains(expected), qPrintable(out + err));
    // Even a mere warning on stderr fails the row.
    QVERIFY2(err.isEmpty(), qPrintable(err));
}

// Creates a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(tst_StartupAnswer)
#include "tst_startupanswer.moc"
