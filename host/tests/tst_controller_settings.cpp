#include "app_controller.h"
#include "controller_fixture.h"
#include "settings_file_check.h"
#include "test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {
class NativeStore : public QSettings {
  public:
    NativeStore() : QSettings(QStringLiteral("Brakmor"), QStringLiteral("Native")) {}
};

// A list nested `depth` deep in QDataStream's form, as Qt's INI writer escapes it: the value that
// overflowed the stack in QSettings at 30,000 levels.
QByteArray nestedVariant(int depth) {
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes += QByteArray::fromHex("000000090000000001"); // a list of one, not null
    bytes += QByteArray::fromHex("000000020000000007");     // the int 7
    QByteArray escaped;
    for (char c : bytes)
        escaped += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16);
    return "@Variant(" + escaped + ")";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList setAsideBeside(const QString& file) {
    return QDir(QFileInfo(file).absolutePath())
        .entryList({QFileInfo(file).fileName() + ".set-aside-*"}, QDir::Files);
}
} // namespace

class ControllerSettings : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    void init() { clearStores(); }

    void changesAreSavedAndReadBack() {
        {
            AppController c;
            c.setResolution(120);
            c.setTwistTurns(7.5);
            c.setSandCoreX(3.25);
            c.setSandCoreY(1.5);
            c.setBevelAxis(1);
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
        QCOMPARE(NativeStore().value(QStringLiteral("stack/cellsJson")).toString(), QStringLiteral("[]"));
    }

    void storedValuesAreLimited_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("layers 1") << "stack/defaultLayers" << QVariant(1) << "stackLayers" << QVariant(2);
        QTest::newRow("layers 500") << "stack/defaultLayers" << QVariant(500) << "stackLayers"
                                    << QVariant(200);
        QTest::newRow("width text") << "stack/defaultWidthMm" << QVariant("wide") << "stackWidthMm"
                                    << QVariant(1.0);
        QTest::newRow("length 1e9") << "stack/defaultLengthMm" << QVariant(1e9) << "stackLengthMm"
                                    << QVariant(5000.0);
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
        QTest::newRow("recipe path .JSON") << "project/defaultRecipePath" << QVariant("  /work/doc.JSON ")
                                           << "defaultRecipePath" << QVariant("/work/doc.stack");
        QTest::newRow("recipe path blank")
            << "project/defaultRecipePath" << QVariant("   ") << "defaultRecipePath"
            << QVariant(QDir::homePath() + "/tarsquell-project.stack");
    }

    void storedValuesAreLimited() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        NativeStore().setValue(key, stored);
        AppController c;
        QCOMPARE(c.property(property.toLatin1().constData()).toString(), expected.toString());
    }

    void storedBevelSidesAreOrdered() {
        NativeStore s;
        s.setValue(QStringLiteral("machining/bevelSideAThicknessMm"), 9.0);
        s.setValue(QStringLiteral("machining/bevelSideBThicknessMm"), -3.0);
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
        QTest::newRow("cells limited")
            << 2 << 3 << R"([0,-4,2.5,"x",999,6])"
            << R"({"cellThicknessMm":1.5,"cells":[1,1,1,1,255,6],"matrixCols":2,"matrixRows":3})";
        QTest::newRow("wrong count") << 3 << 3 << "[1,2,3,4,5,6,7,8]"
                                     << R"({"cellThicknessMm":1.5,"cells":[],"matrixCols":3,"matrixRows":3})";
        QTest::newRow("not an array")
            << 2 << 2 << R"({"a":1})"
            << R"({"cellThicknessMm":1.5,"cells":[],"matrixCols":2,"matrixRows":2})";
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
            QCOMPARE(stored.at(row * 256).toInt(), row + 1);
            QCOMPARE(stored.at(row * 256 + 255).toInt(), row + 1);
        }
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
        const QDateTime old = QDateTime::currentDateTime().addYears(-3);
        {
            QFile store(file);
            QVERIFY(store.open(QIODevice::ReadWrite));
            QVERIFY(store.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(c.createStackFromMatrix(2, 2, 1.0, cells, 10, 20));
        QCOMPARE(QFileInfo(file).lastModified(), old);

        c.setTwistTurns(4.5);
        QVERIFY(QFileInfo(file).lastModified() != old);
        QCOMPARE(NativeStore().value(QStringLiteral("deform/twistTurns")).toDouble(), 4.5);
        QCOMPARE(NativeStore().value(QStringLiteral("stack/cellsJson")).toString(), cells);
        QCOMPARE(NativeStore().value(QStringLiteral("stack/defaultWidthMm")).toDouble(), 10.0);
    }

    // Values the program never writes, or past what it writes: the file is refused as text.
    void unsafeSettingsTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain values") << QByteArray("[ui]\nlanguage=en\nunits=imperial\n") << false;
        QTest::newRow("a string that begins with @") << QByteArray("[viewer]\nnote=@@Variant(x)\n") << false;
        QTest::newRow("the program's matrix") << QByteArray("[stack]\ncellsJson=\"[1,2,2,1]\"\n") << false;
        QTest::newRow("nested variant") << "[ui]\nlanguage=" + nestedVariant(30000) + "\n" << true;
        QTest::newRow("variant under an unknown key") << "[other]\nx=" + nestedVariant(2) + "\n" << true;
        QTest::newRow("quoted variant")
            << QByteArray("[a]\nb=\"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x1)\"\n") << true;
        QTest::newRow("hex-escaped @") << QByteArray("[a]\nb=\\x40Variant(\\0)\n") << true;
        QTest::newRow("octal-escaped @") << QByteArray("[a]\nb=\\100Variant(\\0)\n") << true;
        QTest::newRow("variant in a list") << QByteArray("[a]\nb=1, @Variant(\\0)\n") << true;
        QTest::newRow("byte array form") << QByteArray("[a]\nb=@ByteArray(x)\n") << true;
        QTest::newRow("deep brackets") << "[stack]\neditorDraft=" + QByteArray(30000, '[') + "\n" << true;
        QTest::newRow("too large") << "[a]\nb=" + QByteArray(SettingsFileCheck::kMaxBytes, 'x') + "\n"
                                   << true;
    }
    void unsafeSettingsTexts() {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        QCOMPARE(!SettingsFileCheck::refusalOf(text).isEmpty(), refused);
    }

    // Either file, refused, is moved aside under a dated name before Qt reads it; the program starts
    // with the defaults and says where the old file went. A sound file stays.
    void anUnsafeSettingsFileIsMovedAside_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("application settings") << 0;
        QTest::newRow("native settings") << 1;
    }
    void anUnsafeSettingsFileIsMovedAside() {
        QFETCH(int, which);
        const QStringList files = SettingsFileCheck::settingsFiles();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0), QSettings().fileName());
        QCOMPARE(files.at(1), NativeStore().fileName());
        for (const QString& file : files)
            for (const QString& old : setAsideBeside(file))
                QFile::remove(QFileInfo(file).absolutePath() + "/" + old);
        QSettings().setValue("ui/units", "imperial");
        NativeStore().setValue("deform/twistTurns", 7.5);
        QSettings().sync();
        NativeStore().sync();
        const QString bad = files.at(which);
        const QByteArray text = "[ui]\nlanguage=en\nunits=imperial\n[deform]\ntwistTurns=7.5\n[viewer]\n"
                                "orthographic=" +
                                nestedVariant(30000) + "\n";
        writeFile(bad, text);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings: moved aside"));
        AppController c;
        QVERIFY(!QFileInfo::exists(bad));
        const QStringList moved = setAsideBeside(bad);
        QCOMPARE(moved.size(), 1);
        const QString movedTo = QFileInfo(bad).absolutePath() + "/" + moved.first();
        QCOMPARE(fileBytes(movedTo), text);
        QCOMPARE(c.setAsideSettingsFiles(), (QVariantList{QVariantMap{{"file", bad}, {"movedTo", movedTo}}}));
        if (which == 0) {
            QCOMPARE(c.units(), QStringLiteral("metric"));
            QCOMPARE(c.twistTurns(), 7.5);
        } else {
            QCOMPARE(c.units(), QStringLiteral("imperial"));
            QCOMPARE(c.twistTurns(), 2.0);
        }
        // Told once: the next start finds a sound file or none.
        AppController next;
        QCOMPARE(next.setAsideSettingsFiles(), QVariantList());
        QCOMPARE(setAsideBeside(bad).size(), 1);
    }

    void editorDraft() {
        AppController c;
        QVERIFY(c.saveStackEditorDraft(QStringLiteral(R"({"cols":2})")));
        QVERIFY(!c.saveStackEditorDraft(QStringLiteral("  \n ")));
        QCOMPARE(c.loadStackEditorDraft(), QStringLiteral(R"({"cols":2})"));
        // A save of the other keys leaves the draft alone.
        c.setTwistTurns(3.0);
        QCOMPARE(c.loadStackEditorDraft(), QStringLiteral(R"({"cols":2})"));
        c.clearStackEditorDraft();
        QCOMPARE(c.loadStackEditorDraft(), QString());
    }
};

QTEST_GUILESS_MAIN(ControllerSettings)
#include "tst_controller_settings.moc"
