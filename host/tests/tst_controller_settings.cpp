/*
 * Checks how the two settings stores outlive a controller and how their files are read and
 * written. Most cases build an AppController in an inner block, change values, let it go, then
 * build the next one, which reads the same files. After that start, a case checks the controller's
 * findings (files set aside, files left unread, folders that could not be saved) and the values it
 * read. The helpers set up the odd files the cases need: a bound socket, files with given bytes,
 * and the entries moved aside beside a file. initTestCase prepares the run folders once, and init
 * empties both stores before each case.
 */
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "crafted_settings.h"
#include "file_acl.h"
#include "full_disk.h"
#include "platform/settings_write_failures.h"
#include "settings/application_settings.h"
#include "settings/editor_draft_room.h"
#include "settings/plain_ini_format.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using NativeStore = NativeSettings;

// A Unix socket bound at path, left there as a file of its own kind. Bound from its folder, as a
// socket's address takes only about a hundred bytes.
bool bindSocket(const QString& path) {
    // The current folder is changed so the socket binds by a short relative name; it must be put
    // back afterwards, or later relative paths would resolve elsewhere.
    const QString folder = QDir::currentPath();
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name as long as sun_path would leave no terminating NUL in the zeroed address, so such a
    // name is refused, as is a failed socket call or folder change.
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)) ||
        !QDir::setCurrent(QFileInfo(path).absolutePath()))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    // bind creates the socket's file; closing the descriptor leaves that file in the folder, which
    // is all the case needs.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    QDir::setCurrent(folder);
    return bound;
}

// Makes the parent folders and writes the bytes whole. A failed check marks the case failed and
// returns from this helper only, so the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lists the names of the form <name>.set-aside-* in the file's folder. Folders and System entries
// are included, since what is set aside may be a folder, a fifo or a socket. It returns names
// only, and callers add the folder.
QStringList setAsideBeside(const QString& file) {
    return QDir(QFileInfo(file).absolutePath())
        .entryList({QFileInfo(file).fileName() + ".set-aside-*"},
                   QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

class ControllerSettings : public QObject {
    Q_OBJECT

  private slots:
    // Prepares the run once, before any store is opened.
    void initTestCase() { prepareTestEnvironment(); }
    // Empties both stores before each case, so every case starts at the defaults.
    void init() { clearStores(); }

    // The inner block's controller changes values in both stores and is gone before the next one
    // reads them.
    void changesAreSavedAndReadBack() {
        {
            AppController c;
            c.setResolution(120);
            c.setTwistTurns(7.5);
            c.setSandCoreX(3.25);
            c.setSandCoreY(1.5);
            c.setBevelAxis(1);
            // Axis 1 allows up to the 40 mm width, so 30 is kept; being above B's 8, it ends as B
            // while 8 becomes A, as the checks after the restart show.
            c.setBevelSideAThicknessMm(30.0);
            c.setUnits(QStringLiteral("imperial"));
            c.setLanguage(QStringLiteral("en"));
        }
        AppController c;
        QCOMPARE(c.resolution(), 120);
        QCOMPARE(c.twistTurns(), 7.5);
        QCOMPARE(c.sandCoreX(), 3.25);
        QCOMPARE(c.sandCoreY(), 1.5);
        QCOMPARE(c.bevelAxis(), 1);
        QCOMPARE(c.bevelSideAThicknessMm(), 8.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 30.0);
        QCOMPARE(c.units(), QStringLiteral("imperial"));
        QCOMPARE(c.language(), QStringLiteral("en"));
        // The language and units live in the application's INI file, the rest in the native store.
        QVERIFY(!NativeStore().contains(QStringLiteral("ui/language")));
        // The matrix cells sit in the native store even with no stack made, as the empty list.
        QCOMPARE(NativeStore().value(QStringLiteral("stack/cellsJson")).toString(), QStringLiteral("[]"));
    }

    // The sand core the smith set outlasts a narrower state: that state bounds the core a sand core
    // applies, while the setting kept for the next billet, and in the settings file, stays as set.
    void sandCoreOutlastsANarrowerState() {
        startAtResolutionZero();
        {
            AppController c;
            // The small stack is 40 mm wide at resolution 0.
            QVERIFY(createSmallStack(c));
            QCOMPARE(c.currentWidthMm(), 40.0);
            c.setSandCoreX(6.0);
            c.setTwistTurns(2.0);
            // Two turns narrow the bar below 12 mm, so half of it is less than the 6 mm core that
            // was set.
            QVERIFY(c.applyTwist());
            const double narrowed = c.currentWidthMm();
            QVERIFY2(narrowed < 12.0, qPrintable(QString::number(narrowed)));
            QCOMPARE(c.sandCoreX(), 6.0);
            QCOMPARE(NativeStore().value(QStringLiteral("machining/sandCoreX")).toDouble(), 6.0);

            // The sand core applied is held to half the narrowed width, which the history step
            // shows to two decimals, while sandCoreX still reads 6.
            QVERIFY(c.applySandCore());
            QVERIFY2(c.historyStepDescriptions().last().startsWith(
                         QStringLiteral("Lateral X %1 mm").arg(narrowed / 2.0, 0, 'f', 2)),
                     qPrintable(c.historyStepDescriptions().last()));
            QCOMPARE(c.sandCoreX(), 6.0);

            // A new stack is 40 mm wide again, and the kept 6 mm applies as set.
            QVERIFY(createSmallStack(c));
            QCOMPARE(c.currentWidthMm(), 40.0);
            QCOMPARE(c.sandCoreX(), 6.0);
        }
        // The restart reads 6 from the native store.
        AppController next;
        QCOMPARE(next.sandCoreX(), 6.0);
        QCOMPARE(NativeStore().value(QStringLiteral("machining/sandCoreX")).toDouble(), 6.0);
    }

    // An opened document's matrix comes back at the next start with its own bar's width and length,
    // whether or not that document was the last one saved; the defaults for new stacks stay those of
    // the last stack made.
    void anOpenedMatrixComesBackWithItsBar_data() {
        QTest::addColumn<bool>("otherSavedSince");
        QTest::newRow("the last saved document") << false;
        QTest::newRow("another document saved since") << true;
    }
    void anOpenedMatrixComesBackWithItsBar() {
        QFETCH(bool, otherSavedSince);
        startAtResolutionZero();
        // The documents go to a temporary folder that is removed when the case ends.
        QTemporaryDir dir;
        const QString narrow = dir.filePath("narrow.kelm");
        {
            AppController c;
            // A 3 x 2 matrix on a 30 x 80 mm bar, saved as the document to reopen.
            QVERIFY(c.createStackFromMatrix(3, 2, 0.5, QStringLiteral("[1,2,3,4,5,6]"), 30, 80));
            QVERIFY(c.saveRecipeAsPath(narrow));
            // A second stack of 32 x 150 mm is the last one made, so its sizes become the defaults
            // for new stacks.
            QVERIFY(c.createStackFromMatrix(2, 2, 1.0, QStringLiteral("[1,2,3,4]"), 32, 150));
            if (otherSavedSince)
                QVERIFY(c.saveRecipeAsPath(dir.filePath("wide.kelm")));
            QVERIFY(c.discardCurrentStack());
            // Loading takes a file URL and brings back the document's 30 mm width.
            QVERIFY(c.loadRecipeFromPath(QUrl::fromLocalFile(narrow).toString()));
            QCOMPARE(c.stackWidthMm(), 30.0);
        }
        AppController next;
        // The next start shows the loaded document's 3 columns and six cells with its own 30 x 80
        // bar, not the 32 x 150 bar of the last stack made.
        const QJsonObject matrix = QJsonDocument::fromJson(next.stackMatrixJson().toUtf8()).object();
        QCOMPARE(matrix.value("matrixCols").toInt(), 3);
        QCOMPARE(matrix.value("cells").toArray().size(), 6);
        QCOMPARE(next.stackWidthMm(), 30.0);
        QCOMPARE(next.stackLengthMm(), 80.0);
        // Restoring the defaults brings back the last stack made, 32 x 150.
        next.restoreDefaultStackConfig();
        QCOMPARE(next.stackWidthMm(), 32.0);
        QCOMPARE(next.stackLengthMm(), 150.0);
    }

    // Each row stores a raw value under a key, starts a controller, and reads the property that
    // the key feeds.
    void storedValuesAreLimited_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("layers 1") << "stack/defaultLayers" << QVariant(1) << "stackLayers" << QVariant(2);
        QTest::newRow("layers 500") << "stack/defaultLayers" << QVariant(500) << "stackLayers"
                                    << QVariant(200);
        // Text where a number belongs is read as the 1 mm minimum.
        QTest::newRow("width text") << "stack/defaultWidthMm" << QVariant("wide") << "stackWidthMm"
                                    << QVariant(1.0);
        QTest::newRow("length 1e9") << "stack/defaultLengthMm" << QVariant(1e9) << "stackLengthMm"
                                    << QVariant(5000.0);
        // 50 mm layers are held to 20.
        QTest::newRow("thickness 50")
            << "stack/defaultLayerThicknessMm" << QVariant(50.0) << "stackLayerThicknessMm" << QVariant(20.0);
        QTest::newRow("resolution -5") << "compute/resolution" << QVariant(-5) << "resolution" << QVariant(0);
        QTest::newRow("resolution 300")
            << "compute/resolution" << QVariant(300) << "resolution" << QVariant(200);
        QTest::newRow("twist 80") << "deform/twistTurns" << QVariant(80.0) << "twistTurns" << QVariant(50.0);
        QTest::newRow("core negative")
            << "machining/sandCoreX" << QVariant(-2.0) << "sandCoreX" << QVariant(0.0);
        // Only kept non-negative until dimensions arrive.
        QTest::newRow("core large") << "machining/sandCoreY" << QVariant(70.0) << "sandCoreY"
                                    << QVariant(70.0);
        QTest::newRow("axis 7") << "machining/bevelAxis" << QVariant(7) << "bevelAxis" << QVariant(1);
        // The recipe path is trimmed and its .JSON extension is replaced by .stack.
        QTest::newRow("recipe path .JSON") << "project/defaultRecipePath" << QVariant("  /work/doc.JSON ")
                                           << "defaultRecipePath" << QVariant("/work/doc.stack");
        // A blank path falls back to the default in the home folder.
        QTest::newRow("recipe path blank")
            << "project/defaultRecipePath" << QVariant("   ") << "defaultRecipePath"
            << QVariant(QDir::homePath() + "/tarsquell-project.stack");
    }

    // Property and expected value are compared as text, so rows can mix ints, doubles and strings:
    // 5000.0 and 5000 both read as 5000.
    void storedValuesAreLimited() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        NativeStore().setValue(key, stored);
        AppController c;
        QCOMPARE(c.property(property.toLatin1().constData()).toString(), expected.toString());
    }

    // The stored B of -3 ends as 0 and, lying below A's 9, the two trade places.
    void storedBevelSidesAreOrdered() {
        NativeStore s;
        s.setValue(QStringLiteral("machining/bevelSideAThicknessMm"), 9.0);
        s.setValue(QStringLiteral("machining/bevelSideBThicknessMm"), -3.0);
        // sync writes the values to the file before the controller opens it.
        s.sync();
        AppController c;
        QCOMPARE(c.bevelSideAThicknessMm(), 0.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 9.0);
    }

    void storedMatrix_data() {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("cellsJson");
        QTest::addColumn<QString>("expected");
        // Cells below 1, the fraction 2.5 and the text "x" read as 1, 999 reads as 255, and 6
        // stays.
        QTest::newRow("cells limited")
            << 2 << 3 << R"([0,-4,2.5,"x",999,6])"
            << R"({"cellThicknessMm":1.5,"cells":[1,1,1,1,255,6],"matrixCols":2,"matrixRows":3})";
        // A 3 x 3 matrix needs 9 cells; 8 leave the cells empty while the sizes are kept.
        QTest::newRow("wrong count") << 3 << 3 << "[1,2,3,4,5,6,7,8]"
                                     << R"({"cellThicknessMm":1.5,"cells":[],"matrixCols":3,"matrixRows":3})";
        // An object instead of an array also leaves the cells empty.
        QTest::newRow("not an array")
            << 2 << 2 << R"({"a":1})"
            << R"({"cellThicknessMm":1.5,"cells":[],"matrixCols":2,"matrixRows":2})";
        // A single column clears the whole matrix, thickness included.
        QTest::newRow("one column") << 1 << 4 << "[1,2,3,4]"
                                    << R"({"cellThicknessMm":0,"cells":[],"matrixCols":0,"matrixRows":0})";
    }

    void storedMatrix() {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QString, cellsJson);
        QFETCH(QString, expected);
        NativeStore s;
        s.setValue(QStringLiteral("stack/matrixCols"), cols);
        s.setValue(QStringLiteral("stack/matrixRows"), rows);
        s.setValue(QStringLiteral("stack/cellThicknessMm"), 1.5);
        s.setValue(QStringLiteral("stack/cellsJson"), cellsJson);
        s.sync();
        AppController c;
        QCOMPARE(c.stackMatrixJson(), expected);
    }

    void wideStoredMatrixKeepsTheFirstCellsOfEachRow() {
        // 300 columns are more than the 256 kept; each row holds its own number in its first 256
        // cells and 9 in the 44 past them.
        QStringList cells;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 300; ++col)
                cells << QString::number(col < 256 ? row + 1 : 9);
        NativeStore s;
        s.setValue(QStringLiteral("stack/matrixCols"), 300);
        s.setValue(QStringLiteral("stack/matrixRows"), 4);
        s.setValue(QStringLiteral("stack/cellsJson"), QStringLiteral("[%1]").arg(cells.join(',')));
        s.sync();
        AppController c;
        const QJsonObject matrix = QJsonDocument::fromJson(c.stackMatrixJson().toUtf8()).object();
        QCOMPARE(matrix.value("matrixCols").toInt(), 256);
        const QJsonArray stored = matrix.value("cells").toArray();
        QCOMPARE(stored.size(), 256 * 4);
        for (int row = 0; row < 4; ++row) {
            // The first and last kept cells of each row carry that row's number. Had the flat list
            // been cut at 1024 instead, row 1 would start at stored cell 256, which is a 9.
            QCOMPARE(stored.at(row * 256).toInt(), row + 1);
            QCOMPARE(stored.at(row * 256 + 255).toInt(), row + 1);
        }
        // Resetting leaves a thickness of 1 and an empty matrix.
        c.resetStackMatrixConfig();
        QCOMPARE(c.stackMatrixJson(),
                 QStringLiteral(R"({"cellThicknessMm":1,"cells":[],"matrixCols":0,"matrixRows":0})"));
    }

    // A save rewrites the store only when a value's stored text changes; an operation that changes
    // no setting leaves the file as it was.
    void aSaveWithoutChangesLeavesTheFileAlone() {
        AppController c;
        c.setResolution(0);
        const QString cells = QStringLiteral("[1,2,1,2]");
        QVERIFY(c.createStackFromMatrix(2, 2, 1.0, cells, 10, 20));
        const QString file = NativeStore().fileName();
        // Sets the store's modification time three years back, so any rewrite shows as a new time.
        const QDateTime old = QDateTime::currentDateTime().addYears(-3);
        {
            QFile store(file);
            QVERIFY(store.open(QIODevice::ReadWrite));
            QVERIFY(store.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // The same stack writes the same texts, so the time stays.
        QVERIFY(c.createStackFromMatrix(2, 2, 1.0, cells, 10, 20));
        QCOMPARE(QFileInfo(file).lastModified(), old);

        // A real change rewrites the file, and the values kept from before are still there.
        c.setTwistTurns(4.5);
        QVERIFY(QFileInfo(file).lastModified() != old);
        QCOMPARE(NativeStore().value(QStringLiteral("deform/twistTurns")).toDouble(), 4.5);
        QCOMPARE(NativeStore().value(QStringLiteral("stack/cellsJson")).toString(), cells);
        QCOMPARE(NativeStore().value(QStringLiteral("stack/defaultWidthMm")).toDouble(), 10.0);
    }

    // A crafted text in either file is read as plain text: its "@" forms take their defaults, its
    // plain values are read, and the file stays where it is, as it was.
    void hostileTextIsReadPlainly_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<QByteArray>("hidden");
        // Built once for all rows; each row hides it behind another way a line can be written.
        const QByteArray nested = nestedVariant(30000);
        for (int which : {0, 1}) {
            const char* store = which == 0 ? "application" : "native";
            // The same row set runs against each store's file.
            QTest::addRow("%s, nested variant", store) << which << QByteArray("\n") << "x=" + nested;
            QTest::addRow("%s, CR line ends", store) << which << QByteArray("\r") << "x=" + nested;
            // A lone CR inside a line, between y=1 and the hidden key.
            QTest::addRow("%s, lone CR", store) << which << QByteArray("\n") << "y=1\rx=" + nested;
            // A backslash at a line's end, with the nested value on the next line.
            QTest::addRow("%s, continuation", store) << which << QByteArray("\n") << "x=\\\n" + nested;
            QTest::addRow("%s, quoted key", store) << which << QByteArray("\n") << "\"a=b\"=" + nested;
            QTest::addRow("%s, escaped =", store) << which << QByteArray("\n") << "a\\=b=" + nested;
            QTest::addRow("%s, # key", store) << which << QByteArray("\n") << "#x=" + nested;
            // Short @ forms as well, a byte array and a point, which must also take their
            // defaults.
            QTest::addRow("%s, byte array", store)
                << which << QByteArray("\n") << QByteArray("x=@ByteArray(x)");
            QTest::addRow("%s, point", store) << which << QByteArray("\n") << QByteArray("x=@Point(1 2)");
        }
    }
    void hostileTextIsReadPlainly() {
        QFETCH(int, which);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QByteArray, hidden);
        // Row 0 writes the application's file and row 1 the native one; the other store stays
        // empty.
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        // One file holds keys of both stores. The application file gives imperial units and leaves
        // the twist at 2, while the native file gives 7.5 turns and leaves the units metric, so
        // each store reads only its own keys.
        const QByteArray text = "[ui]" + lineEnd + "language=en" + lineEnd + "units=imperial" + lineEnd +
                                "[deform]" + lineEnd + "twistTurns=7.5" + lineEnd + "[viewer]" + lineEnd +
                                hidden + lineEnd + "orthographic=" + nestedVariant(3) + lineEnd;
        writeFile(file, text);
        AppController c;
        // The file is neither set aside nor listed as unread.
        QCOMPARE(c.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(c.unreadSettingsFiles(), QStringList());
        QCOMPARE(c.units(), which == 0 ? QStringLiteral("imperial") : QStringLiteral("metric"));
        QCOMPARE(c.twistTurns(), which == 0 ? 2.0 : 7.5);
        // The orthographic key, given as an @Variant form, is not read.
        QVERIFY(!ApplicationSettings().contains(QStringLiteral("viewer/orthographic")));
        // Starting writes nothing: the bytes are as written, and nothing lies beside them.
        QCOMPARE(fileBytes(file), text);
        QVERIFY(setAsideBeside(file).isEmpty());
    }

    // What is no settings text, or no regular file, is moved aside under a dated name before anything
    // opens it; the program starts with the defaults and says where the old file went, once.
    void noTextIsMovedAside_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("kind");
        for (int which : {0, 1})
            for (const char* kind :
                 {"NUL bytes", "not UTF-8", "too large", "fifo", "socket", "folder", "prose",
                  "# notes and prose", "a link to a project", "a link to notes", "a link to a script",
                  "a link to an .env file", "a link to NAME=value lines", "a link to settings with a note",
                  "a link to a Python file"})
                QTest::addRow("%s, %s", which == 0 ? "application" : "native", kind)
                    << which << QString(kind);
    }
    void noTextIsMovedAside() {
        QFETCH(int, which);
        QFETCH(QString, kind);
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        // Rows share the same file path, so entries set aside by earlier rows are removed first,
        // folders recursively.
        for (const QString& old : setAsideBeside(file)) {
            const QString path = QFileInfo(file).absolutePath() + "/" + old;
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        }
        QFile::remove(file);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The valid lines placed before each kind of damage show that nothing of the file is read:
        // the defaults, metric and 2 turns, come back.
        const QByteArray plain = "[ui]\nunits=imperial\n[deform]\ntwistTurns=7.5\n";
        // Each kind spoils the file another way; "too large" adds kMaxBytes of x on top of the
        // plain lines, beyond the reader's bound.
        if (kind == "NUL bytes")
            writeFile(file, plain + QByteArray(8, '\0'));
        else if (kind == "not UTF-8")
            writeFile(file, plain + "x=\xff\xfe\n");
        else if (kind == "too large")
            writeFile(file, plain + "x=" + QByteArray(PlainIniFormat::kMaxBytes, 'x') + "\n");
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "socket")
            QVERIFY(bindSocket(file));
        else if (kind == "prose")
            writeFile(file, "Dear smith,\nthe forge is ready.\n");
        else if (kind == "# notes and prose")
            writeFile(file, "# to do\nsharpen the chisels\n");
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(file));
        // What a link leads to is someone's file: the link is set aside, the file never written, even
        // when some of its lines are settings lines.
        const QMap<QString, std::pair<QString, QByteArray>> linkedFiles{
            {"a link to a project", {"important.kelm", "{\n  \"stack\": {\"nx\": 10},\n  \"ops\": []\n}\n"}},
            {"a link to notes", {"notes.txt", "line one\nline two = something\n"}},
            {"a link to a script",
             {"backup.sh", "#!/bin/sh\n# the forge notes\nSRC=/home/u\nrsync -a \"$SRC/\" /mnt/backup/\n"}},
            {"a link to an .env file",
             {".env", "# forge\nFORGE_HOME=/home/u/forja\nexport UNITS=imperial\n"}},
            {"a link to NAME=value lines", {"env.sh", "DB_HOST=localhost\nexport PATH=/usr/bin:/bin\n"}},
            {"a link to settings with a note",
             {"forge.ini", "[ui]\nunits=imperial\n[deform]\ntwistTurns=7.5\nnote to self\n"}},
            {"a link to a Python file", {"forge.py", "import os\nHOME = os.environ['HOME']\nprint(HOME)\n"}}};
        // Kinds that are not links find no entry, so the pair is empty: linked names the home
        // folder itself, and nothing is written there.
        const QString linked = QDir::home().filePath(linkedFiles.value(kind).first);
        const QByteArray linkedBytes = linkedFiles.value(kind).second;
        // Removes the linked file on every way out of the case, failed checks included.
        const auto removeLinked = qScopeGuard([&] { QFile::remove(linked); });
        if (kind.startsWith("a link")) {
            writeFile(linked, linkedBytes);
            // The settings path becomes a link to someone's file in the home folder.
            QVERIFY(QFile::link(linked, file));
        }
        AppController c;
        // Starting moves the entry aside before any read, so neither a file nor a link remains at
        // the old path.
        QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
        const QStringList moved = setAsideBeside(file);
        // Exactly one entry is set aside, and it is reported with its old and new paths.
        QCOMPARE(moved.size(), 1);
        const QString movedTo = QFileInfo(file).absolutePath() + "/" + moved.first();
        QCOMPARE(c.setAsideSettingsFiles(),
                 (QVariantList{QVariantMap{{"file", file}, {"movedTo", movedTo}}}));
        QCOMPARE(c.units(), QStringLiteral("metric"));
        QCOMPARE(c.twistTurns(), 2.0);
        // Told once: the next start finds a sound file or none.
        c.setTwistTurns(4.5);
        AppController next;
        QCOMPARE(next.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(next.twistTurns(), 4.5);
        // The earlier entry stays, and the write of 4.5 adds no second one.
        QCOMPARE(setAsideBeside(file).size(), 1);
        // The file that a link led to keeps its bytes.
        if (kind.startsWith("a link"))
            QCOMPARE(fileBytes(linked), linkedBytes);
    }

    // Lines the reader reads are settings text whoever wrote them, "/" in their keys and "#" notes
    // included: the file is read, kept where it is, and written, through a link into the file it
    // leads to. The program's own file keeps its values beside a line the reader does not read, and
    // what the writer writes of a hand-edited key is read back at the next start.
    void linesTheReaderReadsAreKept_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QByteArray>("text");
        // Texts a link may lead to and a plain file may hold; each pair gives the application text
        // first and the native one second.
        const QList<std::pair<const char*, std::pair<QByteArray, QByteArray>>> texts{
            {"plain",
             {"ui/units=imperial\nui/language=en\n", "stack/defaultWidthMm=55\ndeform/twistTurns=7.5\n"}},
            {"# notes",
             {"# my defaults\n[ui]\nunits=imperial\nlanguage=en\n# imperial at home\n",
              "# my defaults\n[stack]\ndefaultWidthMm=55\n[deform]\ntwistTurns=7.5\n# 55 is my usual "
              "width\n"}},
            {"# notes after a byte-order mark",
             {"\xef\xbb\xbf# my defaults\n[ui]\nunits=imperial\nlanguage=en\n",
              "\xef\xbb\xbf  # my defaults\n[stack]\ndefaultWidthMm=55\n[deform]\ntwistTurns=7.5\n"}},
            {"keys of the interface and the draft",
             {"[ui]\nunits=imperial\nlanguage=en\n[viewer]\northographic=true\ndismissedUpdateVersion=1.21\n"
              "[documents]\ndocumentFolder=/home/smith/forja\n[update]\nhost=\n",
              "[project]\ndefaultRecipePath=/home/smith/forja.stack\n[stack]\ndefaultWidthMm=55\n"
              "editorDraft=\"{\\\"cols\\\":2}\"\n[deform]\ntwistTurns=7.5\n"}}};
        // Texts tried only as the program's own file, never through a link.
        const QList<std::pair<const char*, std::pair<QByteArray, QByteArray>>> ownTexts{
            {"a line the reader does not read",
             {"[ui]\nunits=imperial\nmy usual units\nlanguage=en\n",
              "[stack]\ndefaultWidthMm=55\nthe usual width\n[deform]\ntwistTurns=7.5\n"}},
            {"a key that ends in /",
             {"[ui]\nunits=imperial\nlanguage=en\nnote%2F=x\n",
              "[stack]\ndefaultWidthMm=55\ndefaultWidthMm/=40\n[deform]\ntwistTurns=7.5\n"}},
            {"a key of one /",
             {"%2F=1\n[ui]\nunits=imperial\nlanguage=en\n",
              "%2F=1\n[stack]\ndefaultWidthMm=55\n[deform]\ntwistTurns=7.5\n"}}};
        // A link row takes texts alone, while a file row takes texts and ownTexts.
        for (int which : {0, 1})
            for (bool link : {false, true})
                for (const auto& [name, text] : link ? texts : texts + ownTexts)
                    QTest::addRow("%s, %s, %s", which == 0 ? "application" : "native",
                                  link ? "a link" : "a file", name)
                        << which << link << (which == 0 ? text.first : text.second);
    }
    void linesTheReaderReadsAreKept() {
        QFETCH(int, which);
        QFETCH(bool, link);
        QFETCH(QByteArray, text);
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        // Through a link, the bytes go to a file in the home folder, and the settings path becomes
        // a link to it.
        const QString target = link ? QDir::home().filePath("forge-settings.ini") : file;
        // Removes both paths on every exit; without a link they are the same path.
        const auto removeTarget = qScopeGuard([&] {
            QFile::remove(file);
            QFile::remove(target);
        });
        QFile::remove(file);
        writeFile(target, text);
        if (link)
            QVERIFY(QFile::link(target, file));
        {
            AppController c;
            QCOMPARE(c.setAsideSettingsFiles(), QVariantList());
            // The settings path still names a file, read where it is.
            QVERIFY(QFileInfo(file).isFile());
            // Each store reads only its own file: the application text gives imperial, the native
            // text gives 55 mm and 7.5 turns, and the other store's values stay at the defaults.
            QCOMPARE(c.units(), which == 0 ? QStringLiteral("imperial") : QStringLiteral("metric"));
            QCOMPARE(c.stackWidthMm(), which == 0 ? 40.0 : 55.0);
            QCOMPARE(c.twistTurns(), which == 0 ? 2.0 : 7.5);
            // One change per store: the language for the application store, the twist for the
            // native one.
            which == 0 ? c.setLanguage(QStringLiteral("es")) : c.setTwistTurns(4.5);
            // The write went through, so no folder is listed as unsaved.
            QCOMPARE(c.unsavedSettingsFolders(), QStringList());
        }
        // A link is written through, not replaced: it is still a link, and its target's bytes have
        // changed.
        QCOMPARE(QFileInfo(file).isSymLink(), link);
        QVERIFY(fileBytes(target) != text);
        // The next start reads the written values back.
        AppController next;
        QCOMPARE(next.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(next.units(), which == 0 ? QStringLiteral("imperial") : QStringLiteral("metric"));
        // Spanish either way: row 0 wrote it back, and row 1 left it at the default.
        QCOMPARE(next.language(), QStringLiteral("es"));
        QCOMPARE(next.stackWidthMm(), which == 0 ? 40.0 : 55.0);
        QCOMPARE(next.twistTurns(), which == 0 ? 2.0 : 4.5);
        // Written again, the file is still the program's: a third start sets nothing aside.
        which == 0 ? next.setUnits(QStringLiteral("metric")) : next.setTwistTurns(5.5);
        AppController third;
        QCOMPARE(third.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(third.units(), QStringLiteral("metric"));
        QCOMPARE(third.twistTurns(), which == 0 ? 2.0 : 5.5);
    }

    // A link that leads to some other file once the program runs (its file rewritten as a script, or
    // the link pointed at one) is not written through: the write is refused and told, the file keeps
    // its bytes.
    void aLinkThatTurnsToAnotherFileIsNotWritten_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("repointed");
        QTest::addColumn<QByteArray>("other");
        const QList<std::pair<const char*, QByteArray>> others{
            {"a script", "#!/bin/sh\n# the forge notes\nSRC=/home/u\nrsync -a \"$SRC/\" /mnt/backup/\n"},
            {"NAME=value lines", "DB_HOST=localhost\nexport PATH=/usr/bin:/bin\n"}};
        for (int which : {0, 1})
            for (bool repointed : {false, true})
                for (const auto& [name, bytes] : others)
                    QTest::addRow("%s, %s %s", which == 0 ? "application" : "native",
                                  repointed ? "link pointed at" : "its file rewritten as", name)
                        << which << repointed << bytes;
    }
    void aLinkThatTurnsToAnotherFileIsNotWritten() {
        QFETCH(int, which);
        QFETCH(bool, repointed);
        QFETCH(QByteArray, other);
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        const QString settings = QDir::home().filePath("forge-settings.ini");
        // The script's path is a second home file when the link is repointed; otherwise it is the
        // settings file itself, overwritten.
        const QString script = repointed ? QDir::home().filePath("backup.sh") : settings;
        const auto remove = qScopeGuard([&] {
            for (const QString& path : {file, settings, script})
                QFile::remove(path);
        });
        QFile::remove(file);
        writeFile(settings, "[deform]\ntwistTurns=7.5\n");
        QVERIFY(QFile::link(settings, file));
        // The first start accepts the link, whose target then holds settings text.
        AppController c;
        QCOMPARE(c.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(c.unsavedSettingsFolders(), QStringList());
        // After the start, the target becomes a script, or a new file appears for the link to
        // point at.
        writeFile(script, other);
        if (repointed) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::link(script, file));
        }
        QStringList told;
        // Collects the path of each refused write while it lives.
        const SettingsWriteFailures listener([&told](const QString& failed) { told.append(failed); });
        which == 0 ? c.setLanguage(QStringLiteral("en")) : c.setTwistTurns(4.5);
        // The script keeps its bytes after the change.
        QCOMPARE(fileBytes(script), other);
        // One refused write, told once.
        QCOMPARE(told, QStringList{file});
        QVERIFY(QFileInfo(file).isSymLink());
        // Waits, processing events, until the folder is listed, since the list may change after
        // the setter returns.
        QTRY_COMPARE(c.unsavedSettingsFolders(), QStringList{QFileInfo(file).absolutePath()});
        // A write of the interface's own is told as well.
        told.clear();
        // Only the application store takes the interface's own settings, so only row 0 checks that
        // second refusal.
        if (which == 0)
            c.setInterfaceSetting(QStringLiteral("viewer/orthographic"), true);
        QCOMPARE(fileBytes(script), other);
        if (which == 0)
            QCOMPARE(told, QStringList{file});
    }

    // The lock file QSettings takes beside the file it writes is opened at every save: one that is
    // no regular file is moved aside too, untold, and the settings are read and saved as ever.
    void aLockThatIsNoFileIsMovedAside_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("kind");
        for (int which : {0, 1})
            for (const char* kind : {"fifo", "folder"})
                QTest::addRow("%s, %s", which == 0 ? "application" : "native", kind)
                    << which << QString(kind);
    }
    void aLockThatIsNoFileIsMovedAside() {
        QFETCH(int, which);
        QFETCH(QString, kind);
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        writeFile(file, which == 0 ? "[ui]\nunits=imperial\n" : "[deform]\ntwistTurns=7.5\n");
        // The lock's path is the settings file's path plus .lock.
        const QString lock = file + ".lock";
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(lock));
        // Clears whatever was set aside beside the lock once the case ends.
        const auto removeAside = qScopeGuard([&] {
            for (const QString& old : setAsideBeside(lock)) {
                const QString path = QFileInfo(lock).absolutePath() + "/" + old;
                QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
            }
        });
        AppController c;
        // Nothing is reported, yet one entry lies beside the lock: it was set aside untold.
        QCOMPARE(c.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(setAsideBeside(lock).size(), 1);
        // The file written above is read as usual: imperial from the application file, or 7.5 from
        // the native one.
        QCOMPARE(c.units(), which == 0 ? QStringLiteral("imperial") : QStringLiteral("metric"));
        QCOMPARE(c.twistTurns(), which == 0 ? 2.0 : 7.5);
        c.setTwistTurns(4.5);
        c.setUnits(QStringLiteral("imperial"));
        // Saves made after the lock was moved are read back at the next start.
        AppController next;
        QCOMPARE(next.twistTurns(), 4.5);
        QCOMPARE(next.units(), QStringLiteral("imperial"));
    }

    // Where the settings cannot be written, the program says so and runs with what it could read. A
    // folder of mode 555 binds no root user, a path below a file binds everyone.
    void settingsThatCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("below a file") << "below a file";
        QTest::newRow("folders of mode 555") << "mode 555";
        QTest::newRow("fifo in a folder of mode 555") << "fifo, mode 555";
        QTest::newRow("fifo lock in a folder of mode 555") << "fifo lock, mode 555";
    }
    void settingsThatCannotBeWritten() {
        QFETCH(QString, kind);
        // Only the path below a file stops root as well.
        if (kind != "below a file" && ::geteuid() == 0)
            QSKIP("the permission bits do not bind root");
        // The variable's own bytes, put back at the end.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const QString native = NativeStore().fileName();
        const QString application = ApplicationSettings().fileName();
        writeFile(native, "[deform]\ntwistTurns=7.5\n");
        writeFile(application, "[ui]\nunits=imperial\n");
        const QString nativeFolder = QFileInfo(native).absolutePath();
        const QString applicationFolder = QFileInfo(application).absolutePath();
        // A plain file beside the configuration folder; pointing XDG_CONFIG_HOME at it puts both
        // stores below a file.
        const QString blocked = QString::fromLocal8Bit(config) + "-file";
        if (kind == "below a file") {
            writeFile(blocked, "a file, no folder");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
            // The stores' location is set again after every change of the variable, here and in
            // the guard.
            configureSettingsLocation();
        }
        // The native settings file itself becomes a fifo.
        if (kind == "fifo, mode 555") {
            QFile::remove(native);
            QCOMPARE(::mkfifo(QFile::encodeName(native).constData(), 0600), 0);
        }
        // Only the native store's lock becomes a fifo.
        if (kind == "fifo lock, mode 555")
            QCOMPARE(::mkfifo(QFile::encodeName(native + ".lock").constData(), 0600), 0);
        // Mode 555: read and enter, but no write.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // On every exit, gives the folders back their write bit, removes the fifos, and restores
        // the variable and the location.
        const auto restore = qScopeGuard([&] {
            for (const QString& folder : {nativeFolder, applicationFolder})
                QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
            QFile::remove(native);
            QFile::remove(native + ".lock");
            qputenv("XDG_CONFIG_HOME", config);
            QFile::remove(blocked);
            configureSettingsLocation();
        });
        if (kind != "below a file")
            for (const QString& folder : {nativeFolder, applicationFolder})
                QVERIFY(QFile::setPermissions(folder, readOnly));
        AppController c;
        // In every kind, both stores' folders are listed as unsaved.
        QCOMPARE(c.unsavedSettingsFolders().size(), 2);
        if (kind == "mode 555") {
            // With both files plain, both are still read: imperial units and 7.5 turns.
            QCOMPARE(c.unsavedSettingsFolders(), (QStringList{applicationFolder, nativeFolder}));
            QCOMPARE(c.units(), QStringLiteral("imperial"));
            QCOMPARE(c.twistTurns(), 7.5);
        }
        // The fifo lock is listed as unread, so the native values take their defaults while the
        // application's units are read.
        if (kind == "fifo lock, mode 555") {
            QCOMPARE(c.unreadSettingsFiles(), QStringList{native + ".lock"});
            QCOMPARE(c.units(), QStringLiteral("imperial"));
            QCOMPARE(c.twistTurns(), 2.0);
        }
        // A fifo settings file is listed as unread the same way.
        if (kind == "fifo, mode 555") {
            QCOMPARE(c.unreadSettingsFiles(), QStringList{native});
            QCOMPARE(c.units(), QStringLiteral("imperial"));
            QCOMPARE(c.twistTurns(), 2.0);
        }
        // The setters still hold new values in memory, though those values cannot be saved.
        c.setTwistTurns(4.5);
        c.setUnits(QStringLiteral("metric"));
        QCOMPARE(c.twistTurns(), 4.5);
    }

    // A write the disk refuses, at the lock QSettings takes first or after the first bytes of the
    // new text, leaves the old file whole; the program says once that the settings cannot be saved
    // there, and a write with room again is kept.
    void aRefusedWriteKeepsTheOldFile_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("room");
        for (int which : {0, 1}) {
            const char* store = which == 0 ? "application" : "native";
            // No room at all, so the lock itself cannot be written.
            QTest::addRow("%s, lock refused", store) << which << 0;
            // Room for the lock's few lines, not for the text.
            QTest::addRow("%s, text cut short", store) << which << 256;
        }
    }
    void aRefusedWriteKeepsTheOldFile() {
        QFETCH(int, which);
        QFETCH(int, room);
        const QString file = which == 0 ? ApplicationSettings().fileName() : NativeStore().fileName();
        const QString folder = QFileInfo(file).absolutePath();
        // The application's old text carries a document folder of more than 360 bytes, sixty
        // 6-byte parts, so its rewrite cannot fit in 256 bytes of room.
        const QByteArray old = which == 0 ? "[documents]\ndocumentFolder=/home/smith/" +
                                                QByteArray("forja/").repeated(60) +
                                                "\n\n[ui]\nlanguage=es\nunits=metric\n"
                                          : QByteArray("[deform]\ntwistTurns=7.5\n");
        writeFile(file, old);
        AppController c;
        // Counts how often the list of unsaved folders changes.
        QSignalSpy told(&c, &AppController::unsavedSettingsFoldersChanged);
        {
            // Within this block the disk takes only the row's room, in bytes.
            FullDisk full(room);
            QVERIFY(full.set());
            which == 0 ? c.setLanguage(QStringLiteral("en")) : c.setTwistTurns(4.5);
            // The old file is still whole after the refused write.
            QCOMPARE(fileBytes(file), old);
            // The failure is told once the events are processed.
            QTRY_COMPARE(told.count(), 1);
            QCOMPARE(c.unsavedSettingsFolders(), QStringList{folder});
            // A second refused write leaves the file whole and, even after events, tells nothing
            // new.
            which == 0 ? c.setLanguage(QStringLiteral("es")) : c.setTwistTurns(5.5);
            QCOMPARE(fileBytes(file), old);
            QCoreApplication::processEvents();
            QCOMPARE(told.count(), 1);
        }
        // No new file is left beside the old one.
        const QString name = QFileInfo(file).fileName();
        // Hidden files count, so a temporary copy left beside the file would show; only the lock
        // is taken out of the list.
        QStringList beside = QDir(folder).entryList({name + ".*"}, QDir::Files | QDir::Hidden);
        beside.removeAll(name + ".lock");
        QCOMPARE(beside, QStringList());
        // With room again, a write is kept: the next start reads it, keeps Spanish from the old
        // text, and lists no unsaved folder.
        which == 0 ? c.setUnits(QStringLiteral("imperial")) : c.setTwistTurns(6.5);
        AppController next;
        QCOMPARE(next.units(), which == 0 ? QStringLiteral("imperial") : QStringLiteral("metric"));
        QCOMPARE(next.language(), QStringLiteral("es"));
        QCOMPARE(next.twistTurns(), which == 0 ? 2.0 : 6.5);
        QCOMPARE(next.unsavedSettingsFolders(), QStringList());
    }

    // One refused write is one failure told, from the sync that asked for it, whether the disk
    // refused the lock or the text.
    void aRefusedWriteIsToldOnce_data() { aRefusedWriteKeepsTheOldFile_data(); }
    void aRefusedWriteIsToldOnce() {
        QFETCH(int, which);
        QFETCH(int, room);
        QStringList told;
        const SettingsWriteFailures listener([&told](const QString& file) { told.append(file); });
        // Holds either store through SettingsStore, so both rows run the same steps.
        std::unique_ptr<SettingsStore> store;
        if (which == 0)
            store = std::make_unique<ApplicationSettings>();
        else
            store = std::make_unique<NativeStore>();
        const QString file = store->fileName();
        // A 1,000-character value, more than the 256 bytes of room.
        store->setValue(QStringLiteral("documents/documentFolder"), QString(1000, QLatin1Char('x')));
        {
            FullDisk full(room);
            QVERIFY(full.set());
            // The sync made inside the full-disk block must be the one that reports.
            SettingsWriteFailures::sync(*store);
        }
        // Exactly one report, naming the store's file.
        QCOMPARE(told, QStringList{file});
    }

    // A settings file replaced by a write keeps what it was, as a document does: its owner, group,
    // mode and ACL (a colleague granted write by it), and a private one takes no grant from its
    // folder's default ACL. Each road: the native settings, the language and units, the interface's own.
    void aWrittenSettingsFileKeepsItsAccess_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("shared");
        for (const char* road : {"native", "units", "interface"}) {
            QTest::addRow("%s, 0640 root:users with a colleague's grant", road) << QString(road) << true;
            QTest::addRow("%s, private, in a folder with a default ACL", road) << QString(road) << false;
        }
    }
    void aWrittenSettingsFileKeepsItsAccess() {
        QFETCH(QString, road);
        QFETCH(bool, shared);
        // Only the superuser can hand the file to another group.
        if (::geteuid() != 0)
            QSKIP("giving a file another group needs the superuser");
        const QString file = road == "native" ? NativeStore().fileName() : ApplicationSettings().fileName();
        const QString folder = QFileInfo(file).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(file);
        writeFile(file, road == "native" ? "[deform]\ntwistTurns=7.5\n" : "[ui]\nunits=metric\n");
        const QByteArray name = QFile::encodeName(file);
        // Removes the folder's default ACL on every exit, since the private row sets one.
        const auto dropDefaultAcl = qScopeGuard([&] { setAcl("-k", folder); });
        if (shared) {
            // Group 100, named users here, with mode 0640 and a read-write grant for the user
            // nobody.
            constexpr gid_t users = 100;
            QCOMPARE(::chown(name.constData(), 0, users), 0);
            QCOMPARE(::chmod(name.constData(), 0640), 0);
            QVERIFY(setAcl("-m u:nobody:rw-", file));
        } else {
            QCOMPARE(::chmod(name.constData(), 0600), 0);
            // The private file keeps mode 0600 while its folder gets a default ACL, which a newly
            // made file would inherit.
            QVERIFY(setAcl("-d -m u:nobody:rw-", folder));
        }
        // The access before any write, kept for comparison afterwards.
        const std::optional<FileAccess> before = brakmor::files::access_of(name.toStdString());
        QVERIFY(before);
        // Each road makes one write through a different setter.
        AppController c;
        if (road == "native")
            c.setTwistTurns(4.5);
        else if (road == "units")
            c.setUnits(QStringLiteral("imperial"));
        else
            c.setInterfaceSetting(QStringLiteral("viewer/orthographic"), true);
        QVERIFY(fileBytes(file).contains(road == "native"  ? "twistTurns=4.5"
                                         : road == "units" ? "units=imperial"
                                                           : "orthographic=true"));
        const std::optional<FileAccess> after = brakmor::files::access_of(name.toStdString());
        QVERIFY(after);
        // Modes are compared as octal text, so a failure reads like 640 against 600.
        QCOMPARE(QString::number(after->mode, 8), QString::number(before->mode, 8));
        QCOMPARE(after->owner, before->owner);
        QCOMPARE(after->group, before->group);
        QVERIFY(after->acl == before->acl);
        // The shared file keeps its grant, while the private one has no ACL and took none from the
        // folder's default.
        QCOMPARE(after->acl->empty(), !shared);
    }

    void editorDraft() {
        AppController c;
        // A draft is saved, and a blank one is refused without touching the saved draft.
        QVERIFY(c.saveStackEditorDraft(QStringLiteral(R"({"cols":2})")));
        QVERIFY(!c.saveStackEditorDraft(QStringLiteral("  \n ")));
        QCOMPARE(c.loadStackEditorDraft(), QStringLiteral(R"({"cols":2})"));
        // A save of the other keys leaves the draft alone.
        c.setTwistTurns(3.0);
        QCOMPARE(c.loadStackEditorDraft(), QStringLiteral(R"({"cols":2})"));
        // After clearing, loading gives an empty text.
        c.clearStackEditorDraft();
        QCOMPARE(c.loadStackEditorDraft(), QString());
    }

    // Windows on one profile keep their drafts side by side; the first stays where earlier
    // versions read it, and clearing one leaves the others.
    void editorDraftSlots() {
        AppController c;
        // No draft is stored at first.
        QCOMPARE(c.storedEditorDraftSlots(), QList<int>{});
        QVERIFY(c.saveStackEditorDraft(QStringLiteral(R"({"cols":3})"), 2));
        QVERIFY(c.saveStackEditorDraft(QStringLiteral(R"({"cols":2})")));
        QVERIFY(c.saveStackEditorDraft(QStringLiteral(R"({"cols":4})"), 1));
        // A negative slot is refused.
        QVERIFY(!c.saveStackEditorDraft(QStringLiteral(R"({"cols":5})"), -1));
        // Slots come back sorted, not in write order.
        QCOMPARE(c.storedEditorDraftSlots(), (QList<int>{0, 1, 2}));
        NativeStore store;
        // Slot 0 keeps the plain key, and slot 1's key ends in 2, the slot plus one.
        QCOMPARE(store.value("stack/editorDraft").toString(), QStringLiteral(R"({"cols":2})"));
        QCOMPARE(store.value("stack/editorDraft2").toString(), QStringLiteral(R"({"cols":4})"));
        c.clearStackEditorDraft();
        QCOMPARE(c.storedEditorDraftSlots(), (QList<int>{1, 2}));
        QCOMPARE(c.loadStackEditorDraft(), QString());
        QCOMPARE(c.loadStackEditorDraft(1), QStringLiteral(R"({"cols":4})"));
        // A negative slot loads as empty.
        QCOMPARE(c.loadStackEditorDraft(-1), QString());
        // Through a link, the draft slots are keys of the program like the first one.
        const QString file = store.fileName();
        const QString target = file + QStringLiteral(".target");
        QFile::remove(target);
        // The native file moves to a target beside it, and a link takes its place.
        QVERIFY(QFile::rename(file, target));
        QVERIFY(QFile::link(target, file));
        // Puts the file back where the link was, on every exit.
        const auto unlink = qScopeGuard([&] {
            QFile::remove(file);
            QFile::rename(target, file);
        });
        {
            AppController linked;
            QCOMPARE(linked.setAsideSettingsFiles(), QVariantList());
            // Read through the link, the drafts of slots 1 and 2 are found, and nothing is set
            // aside.
            QCOMPARE(linked.storedEditorDraftSlots(), (QList<int>{1, 2}));
        }
        c.clearStackEditorDraft(1);
        c.clearStackEditorDraft(2);
        QCOMPARE(c.storedEditorDraftSlots(), QList<int>{});
        // Clearing through the program keeps the link a link.
        QVERIFY(QFileInfo(file).isSymLink());
    }

    // Each stored draft is a window's unsaved matrix, and the file that holds them is one the next
    // start reads: the drafts keep to a count and a size well within the reader's bound, the least
    // recently written of the other windows' drafts go first, and the next start tells how many went.
    void storedDraftsStayWithinWhatTheNextStartReads_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("material");
        QTest::addColumn<QList<int>>("writes"); // the slots, in the order their windows write them
        QTest::addColumn<QList<int>>("gone");   // slots that must have gone; empty: checked by order alone
        QList<int> windows33;
        for (int slot = 0; slot < 33; ++slot)
            windows33.append(slot);
        // A full 256 x 256 draft is 65,536 cells of two bytes each, about 128 KiB, so 33 of them
        // cannot all stay.
        QTest::newRow("33 windows with a full 256 x 256 matrix") << 256 << 2 << windows33 << QList<int>{};
        // Three-digit ids make each cell four bytes, so each draft is about twice as large.
        QTest::newRow("full matrices of three-digit ids")
            << 256 << 255 << windows33.mid(0, 10) << QList<int>{};
        // Writes slots 0 to kMaxDrafts - 1, then 0 again, then one more slot. The rewrite makes 0
        // the newest, so the draft dropped for the extra slot must be slot 1.
        QList<int> rewritten = windows33.mid(0, EditorDraftRoom::kMaxDrafts);
        rewritten << 0 << EditorDraftRoom::kMaxDrafts;
        QTest::newRow("a draft written again is the newest") << 2 << 1 << rewritten << QList<int>{1};
    }
    void storedDraftsStayWithinWhatTheNextStartReads() {
        QFETCH(int, side);
        QFETCH(int, material);
        QFETCH(QList<int>, writes);
        QFETCH(QList<int>, gone);
        // The editor's compact record; the width tells the drafts and their writes apart.
        const auto draft = [&](int n) {
            QStringList cells;
            for (int i = 0; i < side * side; ++i)
                cells.append(QString::number(material));
            return QStringLiteral(
                       R"({"cols":%1,"rows":%1,"cellThicknessMm":1,"widthMm":%2,"lengthMm":200,"cells":[%3]})")
                .arg(side)
                .arg(n + 1)
                .arg(cells.join(QLatin1Char(',')));
        };
        const QString file = NativeStore().fileName();
        QMap<int, QString> last; // each slot's last text
        QList<int> newestFirst;  // each slot once
        {
            AppController c;
            for (int n = 0; n < writes.size(); ++n) {
                const int slot = writes.at(n);
                last[slot] = draft(n);
                // Each save succeeds and reads back at once.
                QVERIFY(c.saveStackEditorDraft(last[slot], slot));
                // Moves the slot to the front of the newest-first list.
                newestFirst.removeAll(slot);
                newestFirst.prepend(slot);
                QCOMPARE(c.loadStackEditorDraft(slot), last[slot]);
            }
            // The whole file stays within half the reader's bound.
            QVERIFY2(QFileInfo(file).size() <= PlainIniFormat::kMaxBytes / 2,
                     qPrintable(QString::number(QFileInfo(file).size())));
            const QList<int> kept = c.storedEditorDraftSlots();
            QVERIFY(kept.size() <= EditorDraftRoom::kMaxDrafts);
            // What stays is the newest drafts, each as last written.
            QList<int> newest = newestFirst.mid(0, kept.size());
            std::sort(newest.begin(), newest.end());
            QCOMPARE(kept, newest);
            // The slots the row names must be among those dropped.
            for (int slot : gone)
                QVERIFY(!kept.contains(slot));
        }
        AppController next;
        // The next start reads the file without setting it aside, and finds each kept draft as
        // last written.
        QCOMPARE(next.setAsideSettingsFiles(), QVariantList());
        const QList<int> stored = next.storedEditorDraftSlots();
        QVERIFY(!stored.isEmpty());
        for (int slot : stored)
            QCOMPARE(next.loadStackEditorDraft(slot), last.value(slot));
        // It reports how many slots were dropped: those written minus those kept.
        QCOMPARE(next.droppedEditorDrafts(), int(newestFirst.size() - stored.size()));
        // Told once.
        AppController after;
        // The following start finds nothing dropped and the same slots kept.
        QCOMPARE(after.droppedEditorDrafts(), 0);
        QCOMPARE(after.storedEditorDraftSlots(), stored);
    }
};

// Runs the cases under a QCoreApplication with no GUI; the moc include builds the meta-object for
// the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(ControllerSettings)
#include "tst_controller_settings.moc"
