#include "test_run_folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

QByteArray windowName(xcb_connection_t* c, xcb_window_t window) {
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
        &std::free);
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The viewable top-level window with that title, or none; `other` is passed by.
xcb_window_t findShownWindow(xcb_connection_t* c, const QByteArray& title,
                             xcb_window_t other = XCB_WINDOW_NONE) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr),
                                          &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
            &std::free);
        if (children[i] != other && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            windowName(c, children[i]) == title)
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

// What a window manager sends when the user clicks the close button.
void askToClose(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// A real click at a fraction of the window's size, the window raised first (no window manager
// stacks them); xdotool is what a person's pointer is to the X server.
bool clickAt(xcb_connection_t* c, xcb_window_t window, double fx, double fy) {
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry)
        return false;
    const QString id = QString::number(window);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {"windowraise", id, "mousemove", "--window", id, QString::number(int(geometry->width * fx)),
                   QString::number(int(geometry->height * fy)), "click", "1"});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The editor drafts the settings hold, by key.
QMap<QString, QJsonObject> storedDrafts(const QString& nativeFile) {
    QSettings store(nativeFile, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("stack"));
    QMap<QString, QJsonObject> drafts;
    const QStringList keys = store.childKeys();
    for (const QString& key : keys)
        if (key.startsWith(QStringLiteral("editorDraft")))
            drafts.insert(key, QJsonDocument::fromJson(store.value(key).toString().toUtf8()).object());
    return drafts;
}

// The cells a draft holds of the material a click paints.
QSet<int> paintedCells(const QJsonObject& draft) {
    QSet<int> painted;
    const QJsonArray cells = draft.value(QStringLiteral("cells")).toArray();
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i).toInt() == 1)
            painted.insert(i);
    return painted;
}

QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Without a console Qt may log to the journal; the test reads the program's lines.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return env;
}
} // namespace

// The test's display; the server resets once its last client has gone (an earlier test's), which
// takes a moment.
xcb_connection_t* connectToDisplay() {
    QElapsedTimer waited;
    waited.start();
    while (true) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection))
            return connection;
        xcb_disconnect(connection);
        if (waited.elapsed() > 10000)
            return nullptr;
        QTest::qWait(100);
    }
}

// Starts the program and waits for its window (not `other`); none when it did not show one.
xcb_window_t startShown(QProcess& program, xcb_connection_t* c, xcb_window_t other = XCB_WINDOW_NONE) {
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(BRAKMOR_EXECUTABLE), {});
    if (!program.waitForStarted(10000))
        return XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    QElapsedTimer clock;
    clock.start();
    while (window == XCB_WINDOW_NONE && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForFinished(100);
        window = findShownWindow(c, "Tarsquell", other);
    }
    if (window == XCB_WINDOW_NONE) {
        qWarning().noquote() << program.readAllStandardError();
        program.kill();
        program.waitForFinished(5000);
    }
    return window;
}

class Startup : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareRunFolders(); }

    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("help") << "--help"
                              << "--version";
        QTest::newRow("short help") << "-h"
                                    << "Tarsquell";
        QTest::newRow("version") << "--version"
                                 << "Tarsquell 1.20";
    }

    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcess program;
        QProcessEnvironment env = programEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(BRAKMOR_EXECUTABLE), {option});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.contains(expected), qPrintable(out));
        // Nothing of the engine or the window came up.
        QVERIFY(!QString::fromUtf8(program.readAllStandardError()).contains("[Native] app version"));
    }

    // Also with settings no start may fail on: crafted texts in Qt's "@" forms (once a list nested
    // 30,000 deep stopped every start) are read as plain text and stay as they are; a fifo is moved
    // aside unopened; settings below a file cannot be saved, and the program says so.
    void showsItsWindowAndClosesCleanly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("told");
        QByteArray nested = "@Variant(";
        for (int i = 0; i < 30000; ++i)
            nested += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
        nested += ")";
        const QString native = QStringLiteral("Brakmor/Native.conf");
        // The interface's own settings are read from this file too.
        const QString application = QStringLiteral("Brakmor/Tarsquell/Brakmor/Tarsquell.ini");
        QTest::newRow("fresh settings") << "text" << native << QByteArray() << QByteArray();
        QTest::newRow("nested variant")
            << "text" << native << "[compute]\nresolution=0\n[x]\ny=" + nested + "\n"
            << QByteArray();
        QTest::newRow("application, nested variant")
            << "text" << application
            << "[ui]\nlanguage=en\n[viewer]\northographic=" + nested + "\ndismissedUpdateVersion=" + nested +
                   "\n[documents]\ndocumentFolder=" + nested + "\n"
            << QByteArray();
        QTest::newRow("crafted lines") << "text" << native
                                       << "[compute]\nresolution=0\n[x]\na=1\rb=" + nested + "\nc=\\\n" +
                                              nested + "\n\"d=e\"=" + nested + "\nf\\=g=" + nested +
                                              "\n#h=" + nested + "\ni=@ByteArray(x)\nj=@Point(1 2)\n"
                                       << QByteArray();
        QTest::newRow("CR line ends")
            << "text" << native << "[compute]\rresolution=0\r[x]\ry=" + nested + "\r" << QByteArray();
        QTest::newRow("fifo") << "fifo" << native << QByteArray()
                              << QByteArray("[Native] settings: moved aside");
        QTest::newRow("application fifo")
            << "fifo" << application << QByteArray() << QByteArray("[Native] settings: moved aside");
        QTest::newRow("below a file") << "below a file" << native << QByteArray()
                                      << QByteArray("[Native] settings: cannot be saved in");
    }
    void showsItsWindowAndClosesCleanly() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, told);
        const QString native = QStringLiteral("Brakmor/Native.conf");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QDir(config).removeRecursively();
        const QString settingsFile = config + "/" + file;
        const QString folder = QFileInfo(settingsFile).absolutePath();
        QDir().mkpath(folder);
        if (!settings.isEmpty()) {
            QFile written(settingsFile);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(settings);
        }
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(settingsFile).constData(), 0600), 0);
        QProcessEnvironment env = programEnvironment();
        const QString blocked = config + "-file";
        if (kind == "below a file") {
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), blocked);
        }
        xcb_connection_t* connection = connectToDisplay();
        QVERIFY2(connection, "no X display");
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(connection, &xcb_disconnect);

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(BRAKMOR_EXECUTABLE), {});
        QVERIFY(program.waitForStarted(10000));

        xcb_window_t window = XCB_WINDOW_NONE;
        QElapsedTimer clock;
        clock.start();
        while (window == XCB_WINDOW_NONE && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
            program.waitForFinished(100);
            window = findShownWindow(connection, "Tarsquell");
        }
        QByteArray log = program.readAllStandardError();
        if (window == XCB_WINDOW_NONE)
            program.kill();
        QVERIFY2(window != XCB_WINDOW_NONE, log.constData());

        askToClose(connection, window);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        log += program.readAllStandardError();
        QVERIFY2(log.contains("[Native] app version \"1.20\""), log.constData());
        QVERIFY2(!log.contains("qrc:/qt/qml/Brakmor/qml/Main.qml:"), log.constData());
        QVERIFY2(told.isEmpty() ? !log.contains("[Native] settings:") : log.contains(told), log.constData());
        // A crafted text is not moved, and neither settings file is written unless something changes.
        if (!settings.isEmpty()) {
            QFile written(settingsFile);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), settings);
        }
        if (kind == "fifo")
            QCOMPARE(
                QDir(folder).entryList({QFileInfo(file).fileName() + ".set-aside-*"}, QDir::System).size(),
                1);
        QFile::remove(blocked);
    }

    // Two windows on one profile, each painting a cell of its own, closed one after the other: the
    // second close keeps the first's unsaved work beside its own, and the next start keeps both.
    void twoWindowsKeepEachOthersDrafts() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QDir(config).removeRecursively();
        const QString nativeFile = config + QStringLiteral("/Brakmor/Native.conf");
        xcb_connection_t* connection = connectToDisplay();
        QVERIFY2(connection, "no X display");
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(connection, &xcb_disconnect);

        QProcess first;
        QProcess second;
        const xcb_window_t a = startShown(first, connection);
        QVERIFY(a != XCB_WINDOW_NONE);
        const xcb_window_t b = startShown(second, connection, a);
        QVERIFY(b != XCB_WINDOW_NONE);
        // The editor's canvas takes the right of the window; one cell high on the left, one low on the
        // right. A window keeps unsaved work in the settings a moment after the stroke: that tells the
        // stroke was taken (a click before the first frame is laid out may not be, and is made again).
        const auto paint = [&](xcb_window_t window, double fx, double fy, int drafts) {
            for (int attempt = 0; attempt < 5; ++attempt) {
                if (!clickAt(connection, window, fx, fy))
                    return false;
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < 5000) {
                    if (storedDrafts(nativeFile).size() == drafts)
                        return true;
                    QTest::qWait(100);
                }
            }
            return false;
        };
        QVERIFY(paint(a, 0.64, 0.35, 1));
        QVERIFY(paint(b, 0.88, 0.82, 2));

        for (auto [program, window] : {std::pair{&first, a}, std::pair{&second, b}}) {
            askToClose(connection, window);
            QVERIFY(program->waitForFinished(20000));
            QCOMPARE(program->exitCode(), 0);
        }
        const QMap<QString, QJsonObject> drafts = storedDrafts(nativeFile);
        QCOMPARE(drafts.keys(), (QStringList{"editorDraft", "editorDraft2"}));
        const QSet<int> paintedFirst = paintedCells(drafts.value("editorDraft"));
        const QSet<int> paintedSecond = paintedCells(drafts.value("editorDraft2"));
        QVERIFY(!paintedFirst.isEmpty() && !paintedSecond.isEmpty());
        QVERIFY(!paintedFirst.intersects(paintedSecond));
        // the key every start restores keeps its record as before
        QCOMPARE(drafts.value("editorDraft").value("cells").toArray().size(), 40 * 40);

        // The next start shows one and offers the other; closing it unanswered keeps both.
        QProcess next;
        const xcb_window_t c = startShown(next, connection);
        QVERIFY(c != XCB_WINDOW_NONE);
        askToClose(connection, c);
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(storedDrafts(nativeFile), drafts);
    }
};

QTEST_GUILESS_MAIN(Startup)
#include "tst_startup.moc"
