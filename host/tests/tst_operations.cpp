/*
 * Drives AppController end to end through stack creation, operations, history moves, preview
 * caching, discarding and error reporting, checking the lists, signals, files and counters each
 * call leaves behind. Most tests build a controller, create the small stack with createSmallStack,
 * apply steps through the controller or its operations worker, and compare history labels,
 * descriptions and material mesh JSON. The preview counter is read before and after history moves
 * to tell a cache hit from a render. TightAddressSpace and BlockedTempFolder provoke memory and
 * temp-folder failures for the span of a scope, and the checks after that scope run with them
 * lifted.
 */
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "log_capture.h"
#include "preview/preview_cache.h"
#include "test_environment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <brakmor_engine.h>

#include <functional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// Lowers the process's address-space limit to what it maps now and a little more, while it lives.
class TightAddressSpace {
  public:
    // Reads the first field of /proc/self/statm, the program size in pages, and sets the soft
    // address-space limit to that many bytes plus 100 MiB; for example 50000 pages of 4096 bytes
    // give 204800000 + 104857600 = 309657600 bytes. A failing QVERIFY returns from the constructor
    // early with set_ still false.
    TightAddressSpace() {
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        const quint64 pages = statm.readAll().split(' ').value(0).toULongLong();
        QVERIFY(pages > 0);
        QVERIFY(getrlimit(RLIMIT_AS, &saved_) == 0);
        rlimit tight = saved_;
        tight.rlim_cur = pages * static_cast<quint64>(sysconf(_SC_PAGE_SIZE)) + (100ull << 20);
        QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
        set_ = true;
    }
    // Puts the saved limit back only when the tight one was applied, so a failed constructor
    // leaves the limit untouched.
    ~TightAddressSpace() {
        if (set_)
            setrlimit(RLIMIT_AS, &saved_);
    }
    // Not copyable, so the saved limit is restored by one object only.
    TightAddressSpace(const TightAddressSpace&) = delete;
    TightAddressSpace& operator=(const TightAddressSpace&) = delete;

  private:
    rlimit saved_{};
    bool set_ = false;
};

class Operations : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    // QtTest calls init before every test function, so each one starts from startAtResolutionZero.
    void init() { startAtResolutionZero(); }

    void exportSizesFollowTheRequestedResolution_data() {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QList<int>>("sizes");
        // After the first size, each row shares one descending ladder that ends at 36; resolution
        // 0 gives only its lowest rungs.
        QTest::newRow("0") << 0 << QList<int>{96, 96, 80, 64, 48, 36};
        QTest::newRow("55") << 55 << QList<int>{303, 280, 224, 192, 160, 132, 112, 96, 80, 64, 48, 36};
        QTest::newRow("200") << 200 << QList<int>{1280, 1024, 896, 768, 640, 512, 448, 384, 320, 280,
                                                  224,  192,  160, 132, 112, 96,  80,  64,  48,  36};
    }
    void exportSizesFollowTheRequestedResolution() {
        QFETCH(int, resolution);
        QFETCH(QList<int>, sizes);
        AppController c;
        c.setResolution(resolution);
        QCOMPARE(meshExportSizes(c.preview().previewMaxDim()), sizes);
    }

    void createTwistUndoRedoKeepListsAndCache() {
        AppController c;
        QCOMPARE(c.resolution(), 0);
        QSignalSpy history(&c, &AppController::historyChanged);
        QSignalSpy config(&c, &AppController::stackConfigChanged);
        QVERIFY(createSmallStack(c));
        // Creating the seed emits one config and one history change and records a single step
        // whose description gives width, height, length and matrix.
        QCOMPARE(config.count(), 1);
        QCOMPARE(history.count(), 1);
        QCOMPARE(c.historyStepCount(), 1);
        QCOMPARE(c.historyStepLabels(), QStringList{"Semilla"});
        QCOMPARE(c.historyStepDescriptions(),
                 QStringList{"Paquete 40.0 mm x 4.0 mm x 100.0 mm · matriz 2x2"});
        QCOMPARE(c.currentHeightMm(), 4.0);
        const QString seedMeshes = c.materialMeshesJson();
        QCOMPARE(meshFilesOf(seedMeshes).size(), 2);
        for (const QString& file : meshFilesOf(seedMeshes))
            QVERIFY(QFileInfo(file).isFile());
        QVERIFY(QFileInfo(QUrl(c.previewPath()).toLocalFile()).isFile());
        QVERIFY(seedMeshes.startsWith(QStringLiteral("[{\"materialId\":1,\"meshPath\":\"file:///")));

        // Even a twist of zero turns adds a step with its own meshes and a second preview cache
        // entry.
        c.setTwistTurns(0.0);
        QVERIFY(c.applyTwist());
        QCOMPARE(c.historyStepCount(), 2);
        QCOMPARE(c.historyStepLabels().at(1), QStringLiteral("Torsión"));
        QCOMPARE(c.historyStepDescriptions().at(1), QStringLiteral("Torsión · 0.00 vueltas"));
        const QString twistMeshes = c.materialMeshesJson();
        QVERIFY(twistMeshes != seedMeshes);
        QCOMPARE(c.preview().previewCache().size(), 2);

        // Going back and forth shows the cached states again without rendering.
        const quint64 counter = c.preview().previewCounter();
        history.clear();
        QVERIFY(c.undo());
        QCOMPARE(c.materialMeshesJson(), seedMeshes);
        QCOMPARE(c.historyCurrentIndex(), 0);
        // Each undo emits historyChanged once.
        QCOMPARE(history.count(), 1);
        QVERIFY(c.redo());
        QCOMPARE(c.materialMeshesJson(), twistMeshes);
        QCOMPARE(c.preview().previewCounter(), counter);
        // At the last step redo returns false and leaves the index at 1.
        QVERIFY(!c.redo());
        QCOMPARE(c.historyCurrentIndex(), 1);
    }

    void jumpsClampAndRefreshOnce() {
        AppController c;
        QVERIFY(createSmallStack(c));
        // Three twists on the seed give four steps, indices 0 to 3.
        for (int i = 0; i < 3; ++i)
            QVERIFY(c.applyTwist());
        QVERIFY(c.jumpToHistoryIndex(1));
        QCOMPARE(c.historyCurrentIndex(), 1);

        QSignalSpy history(&c, &AppController::historyChanged);
        QSignalSpy meshes(&c, &AppController::materialMeshesJsonChanged);
        // An index past the end clamps to the last step, 3, and refreshes with one history and one
        // mesh signal.
        QVERIFY(c.jumpToHistoryIndex(99));
        QCOMPARE(c.historyCurrentIndex(), 3);
        QCOMPARE(history.count(), 1);
        QCOMPARE(meshes.count(), 1);

        history.clear();
        meshes.clear();
        // Jumping to the current index succeeds but emits nothing; -1 clamps to 0 and the later
        // steps stay in the list.
        QVERIFY(c.jumpToHistoryIndex(3));
        QCOMPARE(history.count(), 0);
        QCOMPARE(meshes.count(), 0);
        QVERIFY(c.jumpToHistoryIndex(-1));
        QCOMPARE(c.historyCurrentIndex(), 0);
        QCOMPARE(c.historyStepLabels().size(), 4);
    }

    void aDeletedCachedImageIsRenderedAgain() {
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString seedImage = QUrl(c.previewPath()).toLocalFile();
        QVERIFY(c.applyTwist());
        // Removing the seed's cached image makes the undo render once more, to a new file.
        QVERIFY(QFile::remove(seedImage));
        const quint64 counter = c.preview().previewCounter();
        QVERIFY(c.undo());
        QCOMPARE(c.preview().previewCounter(), counter + 1);
        QVERIFY(QUrl(c.previewPath()).toLocalFile() != seedImage);
        QVERIFY(QFileInfo::exists(QUrl(c.previewPath()).toLocalFile()));
    }

    void anotherResolutionTakesTheNearestCachedOne() {
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString key = c.preview().stateKey();
        // The state key ends with the resolution it was rendered at, here 0.
        QVERIFY(key.endsWith(QStringLiteral("|0")));
        const QString meshes = c.materialMeshesJson();
        const quint64 counter = c.preview().previewCounter();
        // At resolution 5 the render reuses the resolution-0 entry: no counter increase, the same
        // meshes, and no new key in the cache.
        c.setResolutionForNewStack(5);
        QVERIFY(c.preview().renderPreview());
        QCOMPARE(c.preview().previewCounter(), counter);
        QCOMPARE(c.materialMeshesJson(), meshes);
        QCOMPARE(c.preview().previewCache().keys(), QStringList{key});
    }

    void workersClampTheirValuesAndLogTheirSteps() {
        AppController c;
        QVERIFY(createSmallStack(c));
        LogCapture log;
        // Values read before any re-clamp may exceed the bar; the worker passes the limit.
        QVERIFY(c.operations().applySandCoreWith(30.0, 1.0));
        // On the 40 mm wide bar the requested X of 30 comes out as 20.00, half the width, while
        // top and bottom stay at 1.00.
        QCOMPARE(c.historyStepDescriptions().last(),
                 QStringLiteral("Lateral X 20.00 mm · arriba/abajo 1.00 mm"));
        QVERIFY(c.operations().applyBevelWith(-3, 8.0, 1.0));
        // Axis -3 is described as X, and the values 8 and 1 come out as side A 1.00 and side B
        // 2.00 on this 4 mm high bar.
        QCOMPARE(c.historyStepDescriptions().last(),
                 QStringLiteral("Eje X · lado A 1.00 mm · lado B 2.00 mm"));
        QVERIFY(c.operations().applyTwistWith(1.0));
        // The twist logs one compute line naming the CPU backend and the grid 64 80 256, and one
        // end line with both results true; the earlier sand core logged one end line too.
        const QStringList compute = log.linesStartingWith(QStringLiteral("[Native] twist compute"));
        QCOMPARE(compute.size(), 1);
        QVERIFY(compute.first().startsWith(QStringLiteral("[Native] twist compute backend \"CPU\" opMs ")));
        QVERIFY(compute.first().endsWith(QStringLiteral(" grid 64 80 256")));
        QCOMPARE(log.linesStartingWith(QStringLiteral("[Native] twist end")).size(), 1);
        QVERIFY(log.linesStartingWith(QStringLiteral("[Native] twist end"))
                    .first()
                    .endsWith(QStringLiteral("ok true opOk true")));
        QCOMPARE(log.linesStartingWith(QStringLiteral("[Native] sandCore end")).size(), 1);

        // After the language switch new step labels come out in English; backend code 3 names the
        // fallback and an unrecognised code such as 7 gives Unknown.
        c.setLanguage(QStringLiteral("en"));
        QVERIFY(c.operations().applyTwistWith(0.5));
        QCOMPARE(c.historyStepLabels().last(), QStringLiteral("Twist"));
        QCOMPARE(c.operations().backendName(3), QStringLiteral("GPU->CPU fallback"));
        QCOMPARE(c.operations().backendName(7), QStringLiteral("Unknown"));
    }

    void refusedCreationsChangeNothing() {
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString matrix = c.stackMatrixJson();
        QSignalSpy config(&c, &AppController::stackConfigChanged);
        // Refused in turn: 300 columns, cells that are not a list, a NaN width and a custom stack
        // of one layer; none emits stackConfigChanged or alters the stack.
        QVERIFY(!c.createStackFromMatrix(300, 2, 1.0, QStringLiteral("[1,1,1,1]"), 10, 10));
        QVERIFY(!c.createStackFromMatrix(2, 2, 1.0, QStringLiteral("{}"), 10, 10));
        QVERIFY(!c.stacks().createStackCustom(qQNaN(), 10.0, {1.0, 1.0}, {1, 2}, QStringLiteral("x")));
        QVERIFY(!c.stacks().createStackCustom(10.0, 10.0, {1.0}, {1}, QStringLiteral("x")));
        QCOMPARE(config.count(), 0);
        QCOMPARE(c.stackWidthMm(), 40.0);
        QCOMPARE(c.stackLengthMm(), 100.0);
        QCOMPARE(c.stackMatrixJson(), matrix);
        QCOMPARE(c.historyStepCount(), 1);
    }

    // A stack at Max where memory holds no more: the engine refuses it before it runs, the window tells
    // what it needs and what is free in its language, and a lower resolution can be chosen.
    void aStepMemoryCannotHoldIsToldInTheWindowsLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("es") << QStringLiteral("es")
                            << QStringLiteral(
                                   "^no hay memoria suficiente para otro paso a esta resolución: necesita "
                                   "unos 889 MB y hay [0-9]+ MB libres; grabá el proyecto o elegí "
                                   "una resolución más baja$");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral(
                                   "^not enough memory for another step at this resolution: it needs "
                                   "about 889 MB and [0-9]+ MB are free; save the project, or "
                                   "choose a lower resolution$");
    }
    void aStepMemoryCannotHoldIsToldInTheWindowsLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, pattern);
        AppController c;
        c.setLanguage(language);
        c.setResolution(200);
        bool done = true;
        {
            // The limit holds only for this creation; it is lifted when the scope ends, before the
            // checks and the retry at resolution 0.
            const TightAddressSpace tight;
            done = createSmallStack(c);
        }
        QVERIFY(!done);
        // The free amount depends on the machine, so the pattern accepts any number there, while
        // the 889 MB need is fixed by resolution 200 and the small stack.
        QVERIFY2(QRegularExpression(pattern).match(c.lastErrorText()).hasMatch(),
                 qPrintable(c.lastErrorText()));
        // The refused creation leaves no step and no meshes.
        QCOMPARE(c.historyStepCount(), 0);
        QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
        c.setResolution(0);
        QVERIFY(createSmallStack(c));
        QCOMPARE(c.historyStepCount(), 1);
    }

    void matrixCellsAreClampedToMaterials() {
        AppController c;
        // Cells "a", 2.5 and 0 come out as 1 and 300 as 255; thickness 60 is capped to 50, width
        // 5000 to 2000 and length 9000 to 5000.
        QVERIFY(c.createStackFromMatrix(2, 2, 60.0, QStringLiteral("[\"a\", 2.5, 0, 300]"), 5000, 9000));
        QCOMPARE(c.stackMatrixJson(),
                 QStringLiteral(
                     "{\"cellThicknessMm\":50,\"cells\":[1,1,1,255],\"matrixCols\":2,\"matrixRows\":2}"));
        QCOMPARE(c.stackWidthMm(), 2000.0);
        QCOMPARE(c.stackLengthMm(), 5000.0);
        QCOMPARE(c.stackLayerThicknessMm(), 50.0);
    }

    void anEmptiedBarIsAStateOfItsOwn() {
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString before = c.materialMeshesJson();
        // A core of a hair's width removes every voxel of this grid.
        QVERIFY(c.operations().applySandCoreWith(0.01, 0.01));
        // The emptied bar has no volume and no meshes, yet keeps its 40 mm width and is a history
        // step of its own.
        QCOMPARE(c.currentMaterialVolumeMm3(), 0.0);
        QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
        QCOMPARE(c.currentWidthMm(), 40.0);
        QCOMPARE(c.historyStepCount(), 2);
        QVERIFY(c.undo());
        QCOMPARE(c.materialMeshesJson(), before);
        const quint64 counter = c.preview().previewCounter();
        // Redo to the empty state renders nothing, as the unchanged counter shows.
        QVERIFY(c.redo());
        QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
        QCOMPARE(c.preview().previewCounter(), counter);
    }

    void aFailedPreviewShowsNothingOfThePreviousState() {
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        {
            BlockedTempFolder blocked(c.tempFolder());
            QVERIFY(blocked.blocked());
            // With the temp folder blocked the twist fails, yet its step is recorded and current,
            // and the window shows no meshes and no preview rather than the previous state's.
            QVERIFY(!c.applyTwist());
            QCOMPARE(c.historyStepCount(), 3);
            QCOMPARE(c.historyCurrentIndex(), 2);
            QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
            QCOMPARE(c.previewPath(), QString());

            // The engine holds the new stack, so the lists describe it even without a preview.
            QVERIFY(!c.createStackFromMatrix(3, 2, 1.0, QStringLiteral("[1,2,1,2,1,2]"), 30, 60));
            // The failed creation still replaces the history with the new stack's single step, 2
            // rows of 1.0 mm giving the 2.0 mm height.
            QCOMPARE(c.historyStepCount(), 1);
            QCOMPARE(c.historyStepDescriptions().first(),
                     QStringLiteral("Paquete 30.0 mm x 2.0 mm x 60.0 mm · matriz 3x2"));
            QCOMPARE(c.currentHeightMm(), 2.0);
        }
        // Once the folder is free again rendering succeeds and shows the new stack's two material
        // meshes.
        QVERIFY(c.preview().renderPreview());
        QCOMPARE(meshFilesOf(c.materialMeshesJson()).size(), 2);
    }

    void layerStacksStoreTheirDefaults() {
        AppController c;
        QVERIFY(
            c.stacks().createStackCustom(30.0, 80.0, {1.0, 50.0, qQNaN()}, {0, 2, 400}, c.tr("hist.stack")));
        QCOMPARE(c.stackLayers(), 3);
        QCOMPARE(c.stackLayersJson(),
                 QStringLiteral("[{\"index\":0,\"materialId\":1,\"thicknessMm\":1},"
                                "{\"index\":1,\"materialId\":2,\"thicknessMm\":20},"
                                "{\"index\":2,\"materialId\":255,\"thicknessMm\":0.1}]"));
        QCOMPARE(c.historyStepDescriptions(), QStringList{"Paquete 30.0 mm x 21.1 mm x 80.0 mm · 3 capas"});
        // The layer count is also stored in the settings as the default.
        QCOMPARE(NativeSettings().value("stack/defaultLayers").toInt(), 3);
    }

    // Each failed open, save, rebuild or operation says why in lastErrorText, in the interface's
    // language; the next call that succeeds clears it.
    void failuresTellWhyAndSuccessClears() {
        AppController c;
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.kelm"));
        QSignalSpy changed(&c, &AppController::lastErrorTextChanged);
        // Marks failures whose text comes from the engine; those are only checked to be non-empty,
        // not to start with a colon, and not to be the generic unknown text.
        const QString engineReason = QStringLiteral("(engine)");
        struct Failure {
            const char* name;
            std::function<bool()> call;
            QString reason;
        };
        // Each entry is a call that must return false; the read counts as failed when it returns
        // empty text.
        const std::vector<Failure> failures{
            {"undo without a stack", [&] { return c.undo(); }, engineReason},
            {"jump without a stack", [&] { return c.jumpToHistoryIndex(1); }, engineReason},
            {"cells not a list",
             [&] { return c.createStackFromMatrix(2, 2, 1.0, QStringLiteral("{}"), 40, 100); },
             c.tr(QStringLiteral("error.cells_invalid"))},
            {"cells too few",
             [&] { return c.createStackFromMatrix(2, 2, 1.0, QStringLiteral("[1,2]"), 40, 100); },
             c.tr(QStringLiteral("error.cells_invalid"))},
            {"rebuild a missing document", [&] { return c.loadRecipeFromPath(missing); }, engineReason},
            {"document with no path", [&] { return c.loadRecipeFromPath(QStringLiteral("  ")); },
             c.tr(QStringLiteral("error.no_path"))},
            {"write into a missing folder", [&] { return c.writeTextFile(missing, QStringLiteral("x")); },
             c.tr(QStringLiteral("error.file_write"))},
            {"read a missing file", [&] { return !c.readTextFile(missing).isEmpty(); },
             c.tr(QStringLiteral("error.file_read"))},
        };
        for (const Failure& failure : failures) {
            QVERIFY2(!failure.call(), failure.name);
            const QString text = c.lastErrorText();
            QVERIFY2(!text.isEmpty(), failure.name);
            if (failure.reason == engineReason)
                QVERIFY2(!text.startsWith(QStringLiteral(":")) &&
                             text != c.tr(QStringLiteral("error.unknown")),
                         qPrintable(QStringLiteral("%1: %2").arg(failure.name, text)));
            else
                QCOMPARE(text, failure.reason);
            // A successful creation clears the text, and discarding returns the controller to no
            // stack before the next entry.
            QVERIFY(createSmallStack(c));
            QCOMPARE(c.lastErrorText(), QString());
            QVERIFY(c.discardCurrentStack());
        }
        // Each entry sets and then clears the text, so the signal fires at least twice per entry.
        QVERIFY(changed.count() >= 2 * int(failures.size()));

        QVERIFY(createSmallStack(c));
        // Saving into the missing folder fails too, and a later save to a real path clears the
        // text.
        QVERIFY(!c.saveRecipeAsPath(missing));
        QVERIFY(!c.lastErrorText().isEmpty());
        QVERIFY(c.saveRecipeAsPath(dir.filePath(QStringLiteral("saved.kelm"))));
        QCOMPARE(c.lastErrorText(), QString());
    }

    void discardLeavesAFreshEngine() {
        AppController c;
        QVERIFY(createSmallStack(c));
        QSignalSpy history(&c, &AppController::historyChanged);
        QSignalSpy meshes(&c, &AppController::materialMeshesJsonChanged);
        // Discarding emits one history and one mesh change and empties meshes, preview, history,
        // volume and cache, while the width still reads 40.
        QVERIFY(c.discardCurrentStack());
        QCOMPARE(history.count(), 1);
        QCOMPARE(meshes.count(), 1);
        QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
        QCOMPARE(c.previewPath(), QString());
        QCOMPARE(c.historyStepCount(), 0);
        QCOMPARE(c.currentMaterialVolumeMm3(), 0.0);
        QCOMPARE(c.preview().previewCache().size(), 0);
        QCOMPARE(c.currentWidthMm(), 40.0);
        // A second discard succeeds without another history signal, and with no stack undo, twist
        // and jump all fail.
        QVERIFY(c.discardCurrentStack());
        QCOMPARE(history.count(), 1);
        QVERIFY(!c.undo());
        QVERIFY(!c.applyTwist());
        QVERIFY(!c.jumpToHistoryIndex(0));
    }
};

QTEST_GUILESS_MAIN(Operations)
#include "tst_operations.moc"
