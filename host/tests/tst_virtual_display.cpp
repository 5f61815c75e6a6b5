/*
 * Tests a wrapper that runs a shell command on a virtual display of its own. Runs started in
 * parallel get distinct displays, the command's exit status is passed back, and the display server
 * and its files are gone once the wrapper ends. Each test starts the wrapper through
 * startOnDisplay with a command that calls a probe program and checks the display name and size
 * the probe prints. processesNaming looks for the server in /proc.
 */
#include "test_run_folders.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {
// The paths of the wrapper and the probe are fixed when the test is built.
const QString wrapper = QStringLiteral(BRAKMOR_XVFB_WRAPPER);
const QString probe = QStringLiteral(BRAKMOR_DISPLAY_PROBE);

// A shell command line run on a virtual display through the wrapper.
std::unique_ptr<QProcess> startOnDisplay(const QString& command) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROBE"), probe);
    // DISPLAY and XAUTHORITY are removed so the command can reach only the display and cookie the
    // wrapper sets up; PROBE lets the command line name the probe as "$PROBE".
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    process->setProcessEnvironment(env);
    process->start(wrapper, {QStringLiteral("sh"), QStringLiteral("-c"), command});
    return process;
}

// The processes whose command line names `text`.
QStringList processesNaming(const QString& text) {
    QStringList found;
    // Reads the command line of each numeric /proc entry. A process that has ended by then is
    // skipped because its file does not open, and the text cannot span the NUL separators between
    // arguments.
    for (const QString& pid :
         QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found << pid;
    }
    return found;
}
} // namespace

// The wrapper every test with a window runs under: many started at once each get a display of their
// own, the test's status comes back, and the server and its files go with the wrapper.
class VirtualDisplay : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareRunFolders(); }

    void testsStartedTogetherEachGetTheirOwnDisplay() {
        constexpr int count = 8;
        std::vector<std::unique_ptr<QProcess>> runs;
        // All eight runs are started before any is waited on, so their displays are chosen at the
        // same time.
        for (int i = 0; i < count; ++i)
            runs.push_back(startOnDisplay(QStringLiteral("\"$PROBE\"")));
        QSet<QString> displays;
        // The probe prints its display name and 1600x1000x24; eight different names show that no
        // display was shared.
        const QRegularExpression line(QStringLiteral("^(:\\d+) 1600x1000x24\n$"));
        for (const auto& run : runs) {
            QVERIFY(run->waitForFinished(120000));
            const QString out = QString::fromUtf8(run->readAllStandardOutput());
            QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0,
                     qPrintable(QString::fromUtf8(run->readAllStandardError())));
            const QRegularExpressionMatch match = line.match(out);
            QVERIFY2(match.hasMatch(), qPrintable(out));
            displays.insert(match.captured(1));
        }
        QCOMPARE(displays.size(), count);
    }

    void givesBackTheTestsStatus_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::newRow("passed") << "exit 0" << 0;
        QTest::newRow("failed") << "exit 7" << 7;
        // A shell killed by SIGSEGV must come back as a normal exit with 128 plus the signal
        // number.
        QTest::newRow("crashed") << "kill -SEGV $$" << 128 + SIGSEGV;
        // Only holders of the cookie may connect.
        QTest::newRow("without the cookie") << "XAUTHORITY=/nonexistent \"$PROBE\"" << 1;
    }

    void givesBackTheTestsStatus() {
        QFETCH(QString, command);
        QFETCH(int, status);
        const auto run = startOnDisplay(command);
        QVERIFY(run->waitForFinished(120000));
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->exitCode(), status);
    }

    void endsTheServerOnEveryExit_data() {
        QTest::addColumn<bool>("terminated");
        QTest::newRow("test ended") << false;
        QTest::newRow("wrapper terminated") << true;
    }

    void endsTheServerOnEveryExit() {
        QFETCH(bool, terminated);
        // The test tells where the wrapper keeps its files, then waits for the end of its input.
        const auto run = startOnDisplay(QStringLiteral("echo \"$XAUTHORITY\"; \"$PROBE\" && read -r _"));
        QTRY_VERIFY_WITH_TIMEOUT(run->canReadLine(), 120000);
        const QString authority = QString::fromUtf8(run->readLine()).trimmed();
        // The cookie file must lie under $TMPDIR, and its folder is what must be gone afterwards.
        QVERIFY2(authority.startsWith(qEnvironmentVariable("TMPDIR") + QLatin1Char('/')),
                 qPrintable(authority));
        QTRY_VERIFY_WITH_TIMEOUT(run->canReadLine(), 120000);
        QVERIFY(run->readLine().endsWith(" 1600x1000x24\n"));
        // The server's command line names the cookie file, which is how it is found in /proc.
        QVERIFY2(!processesNaming(authority).isEmpty(), "the server runs beside the test");
        // Two exits are checked: terminating the wrapper, and closing the command's input so that
        // read ends.
        if (terminated)
            run->terminate();
        else
            run->closeWriteChannel();
        QVERIFY(run->waitForFinished(120000));
        QVERIFY(!QFileInfo::exists(QFileInfo(authority).path()));
        QCOMPARE(processesNaming(authority), QStringList());
    }
};

QTEST_GUILESS_MAIN(VirtualDisplay)
#include "tst_virtual_display.moc"
