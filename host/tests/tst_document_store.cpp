/*
 * Tests DocumentStore and StepPreviewWalk on their own: a real engine handle, language, units,
 * error report, step texts and history lists are wired to fake preview, stack, reaches and GPU
 * objects that count or remember what the store does to them. One case writes a small document
 * with a separate engine, then checks that opening it changes every piece of state only when the
 * preview shows, and none of it otherwise. The other case builds four engine states and walks them
 * with StepPreviewWalk. It checks which steps were rendered, the keys reported, how often the
 * caller's callback ran, and that the cursor ends where it began. Each case builds its own Store,
 * after init has called clearStores.
 */
#include "counting_settings.h"
#include "documents/document_step_texts.h"
#include "documents/document_store.h"
#include "documents/render_state/step_preview_walk.h"
#include "engine/engine_gpu_choice.h"
#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/history_step_lists.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "operations/parameter_reaches.h"
#include "operations/stack_matrix.h"
#include "settings/application_settings.h"
#include "test_environment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <brakmor_engine.h>

#include <algorithm>
#include <array>

namespace {
// A preview that shows or not as the case says; what is on show is only remembered.
struct FakePreview final : DocumentPreview {
    PreviewCache cache;
    PreviewShown onShow;
    // This one switch drives cacheCurrentState, renderPreview and ensurePreview alike, so a case
    // can make every preview request fail at once.
    bool shows = true;
    const PreviewCache& previewCache() const override { return cache; }
    PreviewCache& previewCache() override { return cache; }
    QString stateKey() const override { return {}; }
    QString cachedKey(const QString&) override { return {}; }
    bool cacheCurrentState() override { return shows; }
    bool renderPreview() override { return shows; }
    bool ensurePreview() override { return shows; }
    PreviewShown shown() const override { return onShow; }
    // The saved value is stored as given, so a case can see whether a failed open put the earlier
    // shown state back.
    void restoreShown(const PreviewShown& saved) override { onShow = saved; }
};

struct FakeStack final : StackMatrix {
    MatrixConfig current;
    // Starts at 40 by 200; the open case overwrites it with 25 by 60, so the matrix document's own
    // 40 by 100 can be told apart from both.
    BarSize bar{40.0, 200.0};
    // Counts announceLayers calls: one after a kept open, none after a refused one.
    int announced = 0;
    const MatrixConfig& matrix() const override { return current; }
    void setMatrix(const MatrixConfig& matrix) override { current = matrix; }
    void restoreMatrix(const MatrixConfig& matrix) override { current = matrix; }
    BarSize barSize() const override { return bar; }
    void takeBarSize(const BarSize& size) override { bar = size; }
    void announceLayers() override { ++announced; }
};

struct FakeReaches final : ParameterReaches {
    OperationValues current;
    const OperationValues& values() const override { return current; }
    void restoreReaches(const OperationValues& saved) override { current = saved; }
};

struct FakeGpu final : EngineGpuChoice {
    // Counts followEngine calls, so a case can see whether the store handed the new engine on;
    // gpuForVoxelsEnabled is fixed at false.
    int followed = 0;
    bool gpuForVoxelsEnabled() const override { return false; }
    void followEngine() override { ++followed; }
    void adoptFreshEngine() override {}
};

// The store alone: a real engine, lists and texts; the preview, the stack, the values and the GPU
// switch are fakes that tell what the store did to them.
struct Store {
    // Language and units are loaded from the stored application settings, so step texts come out
    // in whatever language the environment stored.
    Store() {
        const ApplicationSettings stored;
        language.loadStored(stored.value(InterfaceLanguage::settingsKey).toString());
        units.loadStored(stored.value(LengthUnits::settingsKey).toString());
    }
    EngineHandle engine;
    InterfaceLanguage language;
    LengthUnits units;
    // Members are built in declaration order, so engine, language and units exist before the error
    // report, texts and history that take references to them; documents is declared last because
    // it takes all of them.
    ErrorReport errors{engine, language};
    DocumentStepTexts texts{language, units};
    HistoryStepLists history{engine, language, units};
    FakePreview preview;
    FakeStack stack;
    FakeReaches reaches;
    FakeGpu gpu;
    CountingSettings settings;
    DocumentStore documents{engine, errors, language, texts, preview, history, stack, reaches, gpu, settings};
};

// A preview keyed by the engine's state id; rendering fills the cache unless the step is the one the
// case refuses.
struct WalkPreview final : DocumentPreview {
    // Holds a reference to the store's engine handle, so stateKey follows each undo and twist the
    // case makes on that engine.
    explicit WalkPreview(const EngineHandle& engine) : engine(engine) {}
    const EngineHandle& engine;
    PreviewCache cache;
    QStringList rendered;
    QString refused;
    const PreviewCache& previewCache() const override { return cache; }
    PreviewCache& previewCache() override { return cache; }
    QString stateKey() const override {
        uint64_t id = 0;
        // The key is built from the engine's current state id with 0 as the second part; the
        // result is an empty string when the engine gives no id.
        return engine_state_id(engine.get(), &id) ? previewCacheKey(id, 0) : QString();
    }
    // A key counts as cached only after cacheCurrentState has inserted it.
    QString cachedKey(const QString& key) override { return cache.contains(key) ? key : QString(); }
    bool cacheCurrentState() override {
        const QString key = stateKey();
        // Only the one key set in refused fails, so a case can make a single chosen step
        // impossible to render.
        if (key == refused)
            return false;
        // Rendered keys are kept in the order the walk asked for them; the case sorts them before
        // comparing.
        rendered.append(key);
        cache.insert(key, {});
        return true;
    }
    // Only the step the walk comes back to is put on show.
    bool renderPreview() override {
        ++shownTimes;
        return cacheCurrentState();
    }
    bool ensurePreview() override {
        ++shownTimes;
        // Succeeds whenever the engine has a state id and leaves the cache alone.
        return !stateKey().isEmpty();
    }
    // Counts renderPreview and ensurePreview calls together; the walk case expects exactly one.
    int shownTimes = 0;
    PreviewShown shown() const override { return {}; }
    void restoreShown(const PreviewShown&) override {}
};

int cursorOf(const EngineHandle& engine) {
    uint32_t cursor = 0;
    uint32_t count = 0;
    // Gives -1 when the engine cannot report its cursor, so a failed query never matches a real
    // step.
    return engine_history_cursor(engine.get(), &cursor, &count) ? static_cast<int>(cursor) : -1;
}

// A stack and one twist on the smallest grid, as the engine writes them.
bool writeDocument(const QString& path, bool matrix) {
    // A separate engine writes the file, so the Store under test starts from its own empty engine.
    const EngineHandle source;
    // The same four values serve as the 2 by 2 matrix's cells or as the ids of the two layers.
    const std::array<uint8_t, 4> cells{1, 2, 2, 1};
    const std::array<double, 2> thicknesses{2.0, 2.0};
    const bool created =
        matrix ? engine_create_stack_matrix(source.get(), 40.0, 100.0, 2, 2, 2.0, cells.data(), 4, 4, 8)
               : engine_create_stack_layers(source.get(), 40.0, 100.0, 2, thicknesses.data(), cells.data(), 4,
                                            4, 8);
    // The result is true only when creation, the twist and the save all succeed; && stops at the
    // first call that fails.
    return created && engine_apply_twist(source.get(), 1.0, 4, 4, 8) &&
           engine_save_recipe(source.get(), path.toUtf8().constData());
}
} // namespace

class DocumentStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    void init() { clearStores(); }

    // A document the engine takes is on show only when its preview is: else the engine, the history
    // records, the matrix and its bar's size, the values' reaches, the view and the cache stay as they
    // were. A matrix on show brings its bar's size along.
    void anOpenIsKeptOnlyWhenShown_data() {
        QTest::addColumn<bool>("matrix");
        QTest::addColumn<bool>("shows");
        QTest::newRow("layers shown") << false << true;
        QTest::newRow("matrix shown") << true << true;
        QTest::newRow("layers not shown") << false << false;
        QTest::newRow("matrix not shown") << true << false;
    }
    void anOpenIsKeptOnlyWhenShown() {
        QFETCH(bool, matrix);
        QFETCH(bool, shows);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        QVERIFY(writeDocument(path, matrix));

        Store s;
        s.preview.shows = shows;
        // A 3 by 3 matrix of nine cells, so a kept matrix open shows up as 2 columns while a kept
        // layered open leaves 3.
        const MatrixConfig before{3, 3, 1.0, QList<qint32>(9, 4)};
        s.stack.current = before;
        s.stack.bar = {25.0, 60.0};
        s.reaches.current.sandCoreX = 1.25;
        s.preview.onShow.previewPath = QStringLiteral("before.png");
        // A cache entry under a key no engine state made: a kept open must drop it, a refused one
        // must keep it.
        s.preview.cache.insert(QStringLiteral("9|0"), {});
        HistoryStepRecord twist;
        twist.kind = QStringLiteral("twist");
        // One history record of kind twist; a kept open replaces it with the document's two
        // records, seed and twist.
        s.history.storeHistoryRecord(0, twist);
        const Engine* engineBefore = s.engine.get();
        const QString pathBefore = s.documents.defaultRecipePath();

        QCOMPARE(s.documents.loadRecipeFromPath(path), shows);
        if (shows) {
            // A kept open puts a new engine object in the handle, so the raw pointer differs.
            QVERIFY(s.engine.get() != engineBefore);
            QCOMPARE(s.stack.current.cols, matrix ? 2 : 3);
            QCOMPARE(s.stack.bar.widthMm, matrix ? 40.0 : 25.0);
            QCOMPARE(s.stack.bar.lengthMm, matrix ? 100.0 : 60.0);
            QCOMPARE(s.stack.announced, 1);
            QCOMPARE(s.gpu.followed, 1);
            QCOMPARE(s.documents.defaultRecipePath(), path);
            QCOMPARE(s.settings.saves, 1);
            QCOMPARE(s.history.historyRecords().size(), 2);
            QCOMPARE(s.history.historyStepLabels(), (QStringList{"Semilla", "Torsión"}));
            QVERIFY(!s.preview.cache.contains(QStringLiteral("9|0")));
            return;
        }
        // On a refused open the handle still holds the very same engine object.
        QCOMPARE(s.engine.get(), engineBefore);
        QCOMPARE(s.stack.current, before);
        QCOMPARE(s.stack.bar.widthMm, 25.0);
        QCOMPARE(s.stack.bar.lengthMm, 60.0);
        QCOMPARE(s.stack.announced, 0);
        QCOMPARE(s.gpu.followed, 0);
        QCOMPARE(s.reaches.current.sandCoreX, 1.25);
        QCOMPARE(s.preview.onShow.previewPath, QStringLiteral("before.png"));
        QVERIFY(s.preview.cache.contains(QStringLiteral("9|0")));
        QCOMPARE(s.history.historyRecords().size(), 1);
        QCOMPARE(s.history.historyRecords().first().kind, QStringLiteral("twist"));
        QCOMPARE(s.documents.defaultRecipePath(), pathBefore);
        QCOMPARE(s.settings.saves, 0);
    }

    // The steps the document keeps (up to the cursor) rendered once each and noted under their keys,
    // the later ones left alone; when a kept step cannot be rendered, nothing. Either way the engine
    // ends on the step it stood on.
    void theSaveWalkRendersOnlyTheKeptStepsAndComesBack_data() {
        QTest::addColumn<int>("start");
        // start is where the cursor stands once the later steps are undone; refusedStep indexes
        // the key the preview refuses.
        QTest::addColumn<int>("refusedStep"); // -1: none
        QTest::newRow("from the last") << 3 << -1;
        QTest::newRow("from the middle") << 1 << -1;
        // With the cursor on step 3 and step 0 refused, a kept step cannot be rendered, so the
        // walk gives nothing; with the cursor on 1 and step 3 refused, the refused step lies past
        // the cursor and the walk succeeds.
        QTest::newRow("an earlier step refused") << 3 << 0;
        QTest::newRow("a later step refused") << 1 << 3;
    }
    void theSaveWalkRendersOnlyTheKeptStepsAndComesBack() {
        QFETCH(int, start);
        QFETCH(int, refusedStep);
        Store s;
        const std::array<uint8_t, 2> ids{1, 2};
        const std::array<double, 2> thicknesses{2.0, 2.0};
        QVERIFY(engine_create_stack_layers(s.engine.get(), 40.0, 100.0, 2, thicknesses.data(), ids.data(), 4,
                                           4, 8));
        WalkPreview preview(s.engine);
        QStringList keys;
        // Step 0 is the new stack and steps 1 to 3 are three twists; each step's key is taken
        // right after it is made.
        for (int step = 0; step < 4; ++step) {
            if (step > 0)
                QVERIFY(engine_apply_twist(s.engine.get(), 1.0, 4, 4, 8));
            keys.append(preview.stateKey());
        }
        // Undoes 3 - start times: from step 3 to start 1 that is two undos.
        for (int step = 3; step > start; --step)
            QVERIFY(engine_undo(s.engine.get()));
        if (refusedStep >= 0)
            preview.refused = keys.at(refusedStep);

        int betweenSteps = 0;
        const std::optional<StepPreviewWalk::Walked> walked =
            StepPreviewWalk(s.engine, s.errors, preview, s.history)
                .walk(DocumentStore::kPreviewBudgetBytes, [&] { ++betweenSteps; });
        QCOMPARE(cursorOf(s.engine), start);
        QCOMPARE(s.history.historyCurrentIndex(), start);
        // The walk gives a result unless the refused step is one the document keeps, that is
        // unless refusedStep lies between 0 and start.
        QCOMPARE(walked.has_value(), refusedStep < 0 || refusedStep > start);
        if (!walked)
            return;
        QStringList kept = keys.mid(0, start + 1);
        // stepKeys has one entry per step: the kept keys, then null strings for the later steps;
        // for start 1 that is key 0, key 1 and two nulls.
        kept.resize(keys.size());
        QCOMPARE(walked->stepKeys, kept);
        QCOMPARE(walked->skippedPreviews, 0);
        std::sort(preview.rendered.begin(), preview.rendered.end());
        // Cut back to the kept keys only, since the later steps must not be rendered at all.
        kept.resize(start + 1);
        std::sort(kept.begin(), kept.end());
        QCOMPARE(preview.rendered, kept);
        QCOMPARE(preview.shownTimes, 1);
        // Down to the first step and back up, the caller's turn after every step.
        QCOMPARE(betweenSteps, 2 * start);
    }
};

QTEST_GUILESS_MAIN(DocumentStoreTest)
#include "tst_document_store.moc"
