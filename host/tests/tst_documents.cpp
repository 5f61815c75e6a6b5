/*
 * Drives AppController through saving and opening documents: file names, the saved JSON's layout
 * and ui metadata, the render-state preview folder and its byte budget, the count of commas the
 * window's reader accepts, refusals with their reasons, and rollback when an open or a save fails.
 * Helpers build a five-state history, write raw bytes, cap file sizes through RLIMIT_FSIZE, and
 * make long twist documents by repeating one engine-written operation. savedValuesOfTwists and
 * kTwistsAtTheBound give the number of commas a host save holds, and a static_assert makes the
 * bound land exactly. DocumentStepTexts and readDocumentStack are also checked directly. init
 * calls startAtResolutionZero before each case.
 */
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "documents/document_stack.h"
#include "documents/document_step_texts.h"
#include "documents/document_values.h"
#include "documents/render_state/render_state_folder.h"
#include "engine/engine_handle.h"
#include "log_capture.h"
#include "platform/log_quote.h"
#include "test_environment.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <brakmor_engine.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Builds five states and leaves the cursor on the given step.
void fiveStates(AppController& c, int cursor) {
    // The seed plus twists of 1, 2, 3 and 4 turns make five steps, numbered 0 to 4; a failed
    // QVERIFY returns from this helper only, with the failure recorded.
    QVERIFY(createSmallStack(c));
    for (int turns = 1; turns <= 4; ++turns)
        QVERIFY(c.operations().applyTwistWith(turns));
    QVERIFY(c.jumpToHistoryIndex(cursor));
}

void writeText(const QString& path, const QByteArray& bytes) {
    // Opening WriteOnly empties an existing file, so the file holds exactly the given bytes; the
    // result of write is not checked.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// While it lives, no file of this process may grow past the given size (writes fail with EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(qint64 bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered; the hard limit stays as it was, which lets the
        // destructor raise the soft limit back.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Copying is deleted so the earlier limit is put back only once, by the one object that set
    // it.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
};

// A document of twists of a stack of alternating layers, all on 2 x 2 x 2: the engine's document of
// one twist with that twist repeated, which is quicker than twisting so many times.
void saveTwistedDocument(const QString& path, int layers, int twists) {
    {
        // The inner block ends the engine before the file is read back.
        const EngineHandle engine;
        const std::vector<double> thicknesses(static_cast<size_t>(layers), 2.0);
        std::vector<uint8_t> ids(static_cast<size_t>(layers));
        for (size_t k = 0; k < ids.size(); ++k)
            ids[k] = uint8_t(1 + k % 2);
        QVERIFY(engine_create_stack_layers(engine.get(), 40.0, 100.0, uint32_t(layers), thicknesses.data(),
                                           ids.data(), 2, 2, 2));
        QVERIFY(engine_apply_twist(engine.get(), 1.0, 2, 2, 2));
        QVERIFY(engine_save_recipe(engine.get(), path.toUtf8().constData()));
    }
    QJsonObject document = documentAt(path);
    // The engine's one twist is taken as it wrote it and repeated twists times, so the long
    // document never needs that many twists to be computed.
    const QJsonValue twist = document.value("ops").toArray().first();
    QVERIFY(twist.isObject());
    QJsonArray ops;
    for (int k = 0; k < twists; ++k)
        ops.append(twist);
    document.insert("ops", ops);
    // Written compact; only the comma count matters to the cases that use it, not the layout.
    writeText(path, QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// The values such a document of at least one twist holds once the host saves it without previews:
// the engine's text takes 11, two a layer and five a twist; the host's "ui" object four, and a label
// and a description a step.
constexpr qsizetype savedValuesOfTwists(int layers, int twists) {
    // That is 15 + 2 × layers + 7 × twists: 7 layers and 1 twist give 11 + 14 + 5 + 4 + 2 = 36.
    return 11 + 2 * layers + 5 * twists + 4 + 2 * twists;
}
// The most twists of a seven-layer stack, whose save then holds exactly as many values as the window
// reads.
constexpr int kTwistsAtTheBound = int((kMaxDocumentCommas - savedValuesOfTwists(7, 1)) / 7) + 1;
static_assert(savedValuesOfTwists(7, kTwistsAtTheBound) == kMaxDocumentCommas);

int generatedOf(const LogCapture& log) {
    // Only a single such line counts; none or several give -1.
    const QStringList lines = log.linesStartingWith(QStringLiteral("[Native] renderState history cached"));
    if (lines.size() != 1)
        return -1;
    // Takes the eighth space-separated word as the number of generated previews; toInt gives 0
    // when that word is not a number.
    return lines.first().section(QLatin1Char(' '), 7, 7).toInt();
}
} // namespace

class Documents : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    void init() { startAtResolutionZero(); }

    void documentNamesGetTheirSuffix_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("saved");
        // A bare name gets .kelm; a name ending in .json gets .kelm added after it; names ending
        // in .STACK or .Kelm are kept as given.
        QTest::newRow("bare") << "bar"
                              << "bar.kelm";
        QTest::newRow("json") << "bar.json"
                              << "bar.json.kelm";
        QTest::newRow("STACK") << "bar.STACK"
                               << "bar.STACK";
        QTest::newRow("Kelm") << "bar.Kelm"
                              << "bar.Kelm";
        // A file URL is saved as its local path, with %20 read as a space.
        QTest::newRow("url") << "file://%1/my%20work.kelm"
                             << "my work.kelm";
    }
    void documentNamesGetTheirSuffix() {
        QFETCH(QString, given);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString text =
            given.contains(QLatin1String("%1")) ? given.arg(dir.path()) : dir.filePath(given);
        // Blanks around a name are the name's (aNameWithBlanksAroundItIsTheOneNameOfTheRoad).
        QVERIFY(c.saveRecipeAsPath(text));
        // The default recipe path becomes the name with its suffix, as stored on disk.
        QCOMPARE(c.defaultRecipePath(), dir.filePath(saved));
        QVERIFY(QFileInfo::exists(dir.filePath(saved)));
    }

    // The save renders the steps it keeps without putting them on show: the view stays on its step.
    void theSaveLeavesTheViewOnItsStep() {
        QTemporaryDir dir;
        AppController c;
        fiveStates(c, 2);
        QStringList shown;
        QObject::connect(&c, &AppController::materialMeshesJsonChanged,
                         [&] { shown.append(c.materialMeshesJson()); });
        QStringList stepMeshes;
        // Visiting each step collects its mesh JSON and puts every step on show once before the
        // save.
        for (int step = 0; step < 5; ++step) {
            QVERIFY(c.jumpToHistoryIndex(step));
            stepMeshes.append(c.materialMeshesJson());
        }
        QVERIFY(c.jumpToHistoryIndex(2));
        // Cleared after the return to step 2, so only what the save itself emits is counted.
        shown.clear();
        LogCapture log;
        QVERIFY(c.saveRecipeAsPath(dir.filePath("bar.kelm")));
        QCOMPARE(shown, QStringList());
        QCOMPARE(c.materialMeshesJson(), stepMeshes.at(2));
        // No preview is generated by the save, since each kept step was already shown above.
        QCOMPARE(generatedOf(log), 0);
        QCOMPARE(c.historyCurrentIndex(), 2);

        const QJsonObject document = documentAt(dir.filePath("bar.kelm"));
        // Steps 0 to 2 are kept: the seed plus two twists, so two ops, three labels, three details
        // and a current index of 2.
        QCOMPARE(document.value("ops").toArray().size(), 2);
        const QJsonObject tree = document.value("ui").toObject().value("featureTree").toObject();
        QCOMPARE(tree.value("labels").toArray().size(), 3);
        QCOMPARE(tree.value("details").toArray().size(), 3);
        QCOMPARE(tree.value("currentIndex").toInt(), 2);
    }

    void theSavedFileIsQtIndentedJsonWithUi() {
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.operations().applyTwistWith(1.5));
        const QString path = dir.filePath("bar.kelm");
        QVERIFY(c.saveRecipeAsPath(path));
        const QByteArray bytes = fileBytes(path);
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        // Sorted keys, four blanks, final line feed: the file is its own Qt indented form.
        QCOMPARE(bytes, document.toJson(QJsonDocument::Indented));
        // Sorted keys put ops first, with its first object indented by eight blanks.
        QVERIFY(bytes.startsWith("{\n    \"ops\": [\n        {\n"));
        QCOMPARE(document.object().keys(), (QStringList{"ops", "stack", "ui", "version"}));
        const QJsonObject ui = document.object().value("ui").toObject();
        // Exactly these three keys under ui; savedAt must parse as an ISO date with milliseconds.
        QCOMPARE(ui.keys(), (QStringList{"featureTree", "renderState", "savedAt"}));
        QVERIFY(QDateTime::fromString(ui.value("savedAt").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(ui.value("featureTree").toObject().value("labels").toArray(),
                 QJsonArray({"Semilla", "Torsión"}));
        QCOMPARE(ui.value("featureTree").toObject().value("details").toArray(),
                 QJsonArray({"Paquete 40.0 mm x 4.0 mm x 100.0 mm · matriz 2x2", "Torsión · 1.50 vueltas"}));
        const QJsonObject renderState = ui.value("renderState").toObject();
        // The folder is named from the document's name with .renderstate, and holds one entry per
        // step, here two.
        QCOMPARE(renderState.value("cacheDir").toString(), QStringLiteral("bar.renderstate"));
        QCOMPARE(renderState.value("entries").toArray().size(), 2);
    }

    // The reopened engine numbers the steps 1..n: each step must still get its own picture.
    void everyStepReopensWithItsOwnPreview() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        QList<QByteArray> savedMeshes;
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            // The twist is undone and then replaced by a sand core, so the saved history is the
            // seed and the sand core only.
            QVERIFY(c.operations().applyTwistWith(1.0));
            QVERIFY(c.undo());
            QVERIFY(c.operations().applySandCoreWith(5.0, 1.0));
            QVERIFY(c.undo());
            // The seed's mesh bytes are read while it is on show; then the redo shows the sand
            // core, whose bytes are read before the save, so the document is saved with its cursor
            // on step 1.
            savedMeshes.append(fileBytes(meshFilesOf(c.materialMeshesJson()).first()));
            QVERIFY(c.redo());
            savedMeshes.append(fileBytes(meshFilesOf(c.materialMeshesJson()).first()));
            QVERIFY(c.saveRecipeAsPath(path));
        }
        AppController c;
        QVERIFY(createSmallStack(c));
        // The counter is read after the stack is made; an unchanged counter after the open means
        // the open rendered nothing and took its previews from the document's folder.
        const quint64 counter = c.preview().previewCounter();
        QSignalSpy history(&c, &AppController::historyChanged);
        QVERIFY(c.loadRecipeFromPath(QUrl::fromLocalFile(path).toString()));
        QVERIFY(history.count() >= 1);
        QCOMPARE(c.defaultRecipePath(), path);
        QCOMPARE(c.historyStepLabels(), (QStringList{"Semilla", "Mecanizado"}));
        QCOMPARE(c.historyCurrentIndex(), 1);
        QCOMPARE(c.preview().previewCounter(), counter);
        // The preview on show lies inside the document's render-state folder.
        QVERIFY(QUrl(c.previewPath()).toLocalFile().startsWith(renderStatePath(path)));
        QCOMPARE(fileBytes(meshFilesOf(c.materialMeshesJson()).first()), savedMeshes.at(1));
        QVERIFY(c.undo());
        // Undoing shows the seed's own stored mesh, still without rendering.
        QCOMPARE(fileBytes(meshFilesOf(c.materialMeshesJson()).first()), savedMeshes.at(0));
        QCOMPARE(c.preview().previewCounter(), counter);

        // Saving again finds every copy in place.
        QVERIFY(c.redo());
        const QDateTime stamp = QFileInfo(QUrl(c.previewPath()).toLocalFile()).lastModified();
        QVERIFY(c.saveRecipeAsPath(path));
        // An unchanged modification time shows that the second save left the existing copy alone.
        QCOMPARE(QFileInfo(QUrl(c.previewPath()).toLocalFile()).lastModified(), stamp);
        QCOMPARE(QDir(renderStatePath(path)).entryList(QDir::Files).size(), 6);
    }

    // 500 steps once wrote 3 GB of previews in the temporary folder and 3 GB beside the document: the
    // walk stops rendering at the document's budget, and the save says which steps went without.
    void aDocumentsPreviewsAreHeldToABudget() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        fiveStates(c, 4);
        // The size of one step's preview; a budget of one byte more lets one step fit and not two.
        const qint64 oneStep = previewFileBytes(c.preview().previewCache().value(c.preview().stateKey()));
        QVERIFY(oneStep > 0);
        // Emptying the cache makes the save render every step it keeps.
        c.preview().previewCache().clear();
        c.documents().setPreviewBudgetBytes(oneStep + 1);
        const quint64 before = c.preview().previewCounter();
        QVERIFY(c.saveRecipeAsPath(path));
        // The step shown is kept; the one before it passes the budget and ends the rendering.
        QCOMPARE(c.preview().previewCounter(), before + 2);
        QCOMPARE(c.saveWarningText(), c.trf(QStringLiteral("notice.saved_without_some_previews"),
                                            {4, 5, (oneStep + 1) / (1024 * 1024)}));
        const QJsonObject renderState = QJsonDocument::fromJson(fileBytes(path))
                                            .object()
                                            .value("ui")
                                            .toObject()
                                            .value("renderState")
                                            .toObject();
        QCOMPARE(renderState.value("entries").toArray().size(), 1);
        qint64 stored = 0;
        for (const QFileInfo& file : QDir(renderStatePath(path)).entryInfoList(QDir::Files))
            stored += file.size();
        // What is stored beside the document stays within the budget.
        QVERIFY(stored <= oneStep + 1);

        // The document opens whole; the steps left out are rendered when shown.
        AppController other;
        QVERIFY(other.loadRecipeFromPath(path));
        QCOMPARE(other.historyStepCount(), 5);
        // A fresh controller opens without rendering; jumping to step 0, which has no stored
        // preview, renders once.
        QCOMPARE(other.preview().previewCounter(), quint64(0));
        QVERIFY(other.jumpToHistoryIndex(0));
        QCOMPARE(other.preview().previewCounter(), quint64(1));

        // Within the budget, nothing is left out and nothing is said.
        c.documents().setPreviewBudgetBytes(DocumentStore::kPreviewBudgetBytes);
        QVERIFY(c.saveRecipeAsPath(path));
        // An empty warning shows the notice is cleared by a save that skips nothing.
        QCOMPARE(c.saveWarningText(), QString());
    }

    void anOpenedDocumentWithoutItsFolderRendersOnlyWhatItShows() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        {
            AppController c;
            fiveStates(c, 4);
            QVERIFY(c.saveRecipeAsPath(path));
        }
        // Without the folder no step has a stored preview.
        QVERIFY(QDir(renderStatePath(path)).removeRecursively());
        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        // Opening renders only the step put on show, step 4.
        QCOMPARE(c.preview().previewCounter(), quint64(1));
        QCOMPARE(c.historyStepCount(), 5);
        {
            LogCapture log;
            QVERIFY(c.saveRecipeAsPath(path));
            // The save renders the four other steps; step 4 is already cached from the open.
            QCOMPARE(generatedOf(log), 4);
        }
        LogCapture log;
        QVERIFY(c.saveRecipeAsPath(path));
        // Everything is now cached, so a further save generates none and leaves the cursor on 4.
        QCOMPARE(generatedOf(log), 0);
        QCOMPARE(c.historyCurrentIndex(), 4);
    }

    // The save's walk lets the event loop turn; what runs meanwhile may not move or replace the engine.
    void duringASaveTheEngineTakesNoOtherCall() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        fiveStates(c, 4);
        QList<bool> results;
        QString reason;
        // A zero-delay timer fires only when the event loop turns, which happens inside the save's
        // walk, so every call in it meets the held engine.
        QTimer::singleShot(0, &c, [&] {
            results = {c.undo(), c.jumpToHistoryIndex(0), c.operations().applyTwistWith(1.0),
                       c.discardCurrentStack(), c.saveRecipeAsPath(dir.filePath("other.kelm"))};
            reason = c.lastErrorText();
        });
        QVERIFY(c.saveRecipeAsPath(path));
        // All five calls are refused: undo, jump, twist, discard and a second save.
        QCOMPARE(results, (QList<bool>{false, false, false, false, false}));
        QCOMPARE(reason, c.tr(QStringLiteral("error.engine_busy")));
        QCOMPARE(c.historyStepCount(), 5);
        QCOMPARE(c.historyCurrentIndex(), 4);
        // The save still writes all four ops from the history as it stood, and the nested save
        // wrote no file.
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 4);
        QVERIFY(!QFileInfo::exists(dir.filePath("other.kelm")));
        // Afterwards the engine is free again.
        QVERIFY(c.undo());
    }

    // The name a replace question was about is checked again once the save's walk is over: a link
    // put in its place, or other bytes written there, while the walk lets the window answer, are not
    // saved over, and the file the link leads to keeps its bytes.
    void aNameChangedDuringTheSaveWalkIsNotReplaced_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a link to another file in its place") << "link";
        QTest::newRow("rewritten") << "rewritten";
    }
    void aNameChangedDuringTheSaveWalkIsNotReplaced() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        const QString other = dir.filePath("other.kelm");
        writeText(other, R"({"mine": true})");
        AppController c;
        fiveStates(c, 4);
        // The first save creates the file; the undo makes the next save differ from it.
        QVERIFY(c.saveRecipeAsPath(path));
        QVERIFY(c.undo());
        // The stamp stands for a replace question answered now, before the walk.
        const QString asked = c.fileStamp(path);
        const QByteArray rewritten = R"({"someone": "else"})";
        bool changedDuringTheWalk = false;
        QTimer::singleShot(0, &c, [&] {
            // Records that the engine was held when the timer ran, which proves the change came
            // during the save's walk.
            changedDuringTheWalk = c.engine().held();
            if (change == "link") {
                QVERIFY(QFile::rename(path, dir.filePath("bar.old")));
                // The old document is moved aside and a symbolic link to other.kelm, relative to
                // the folder, takes its name.
                QVERIFY(QFile::link("other.kelm", path));
            } else {
                writeText(path, rewritten);
            }
        });
        // The stamp no longer matches, so the save is refused.
        QVERIFY(!c.saveRecipeAsPath(path, asked));
        QVERIFY(changedDuringTheWalk);
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.changed_since_replace_question")));
        // The file the link leads to keeps its bytes.
        QCOMPARE(fileBytes(other), QByteArray(R"({"mine": true})"));
        if (change == "rewritten")
            QCOMPARE(fileBytes(path), rewritten);
        else
            QCOMPARE(documentAt(dir.filePath("bar.old")).value("ops").toArray().size(), 4);
    }

    // A document the host saves is one the window opens again: no more values than the window reads.
    // A history whose previews would pass that is saved without them, and says so; one too long even
    // without them (grown after it was opened) is refused before anything is written.
    void aSavedDocumentHoldsNoMoreValuesThanTheWindowReads_data() {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("twists");
        QTest::addColumn<int>("grown");
        QTest::addColumn<bool>("saved");
        // 2 layers and 20000 twists fit only without previews: 15 + 4 + 140000 = 140019 values.
        QTest::newRow("without its previews") << 2 << 20000 << 0 << true;
        // Opened exactly at the bound, then one twist more is added: 7 values over, so the save is
        // refused.
        QTest::newRow("too long") << 7 << kTwistsAtTheBound << 1 << false;
    }
    void aSavedDocumentHoldsNoMoreValuesThanTheWindowReads() {
        QFETCH(int, layers);
        QFETCH(int, twists);
        QFETCH(int, grown);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString source = dir.filePath("long.kelm");
        const QString path = dir.filePath("saved.kelm");
        saveTwistedDocument(source, layers, twists);
        AppController c;
        QVERIFY(c.loadRecipeFromPath(source));
        for (int k = 0; k < grown; ++k)
            QVERIFY(c.operations().applyTwistWith(1.0));
        // The target is filled with {} first, so a refused save can be seen to leave it as it was.
        writeText(path, "{}");
        QCOMPARE(c.saveRecipeAsPath(path), saved);
        // Either way no render-state folder is made: previews are dropped or nothing is written.
        QVERIFY(!QFileInfo::exists(renderStatePath(path)));
        const QByteArray text = fileBytes(path);
        if (!saved) {
            QCOMPARE(text, QByteArray("{}"));
            QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.history_too_long")));
            return;
        }
        QVERIFY(text.count(',') <= kMaxDocumentCommas);
        // The saved ui holds no renderState entry at all.
        QVERIFY(!QJsonDocument::fromJson(text).object().value("ui").toObject().contains("renderState"));
        QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_previews_values")));
        AppController other;
        QVERIFY(other.loadRecipeFromPath(path));
        // The twists plus the seed.
        QCOMPARE(other.historyStepCount(), twists + 1);
    }

    // What the program opens it saves again, at worst without its previews: a document whose save
    // would hold more values than the window reads, once each step has its label and description,
    // is refused at opening with the reason, and the history on show stays.
    void whatOpensIsSavedAgain_data() {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("twists");
        // At the bound the save fits exactly; a layer more adds 2 values and a step more adds 7,
        // so both rows are over.
        QTest::newRow("at the bound") << 7 << kTwistsAtTheBound;
        QTest::newRow("a layer more") << 8 << kTwistsAtTheBound;
        QTest::newRow("a step more") << 7 << kTwistsAtTheBound + 1;
    }
    void whatOpensIsSavedAgain() {
        QFETCH(int, layers);
        QFETCH(int, twists);
        QTemporaryDir dir;
        const QString source = dir.filePath("long.kelm");
        saveTwistedDocument(source, layers, twists);
        // The window reads every one of them.
        QVERIFY(documentCommaCount(fileBytes(source)) <= kMaxDocumentCommas);
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString before = c.defaultRecipePath();
        // Whether the open may succeed is worked out from the same formula the host save follows.
        const bool fits = savedValuesOfTwists(layers, twists) <= kMaxDocumentCommas;
        QCOMPARE(c.loadRecipeFromPath(source), fits);
        if (!fits) {
            QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.history_too_long_to_save")));
            // The refused open leaves the one-step history made by createSmallStack and the
            // earlier default path.
            QCOMPARE(c.historyStepCount(), 1);
            QCOMPARE(c.defaultRecipePath(), before);
            return;
        }
        const QString path = dir.filePath("saved.kelm");
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_previews_values")));
        // The comma count matches the formula exactly, not just the bound.
        QCOMPARE(qsizetype(fileBytes(path).count(',')), savedValuesOfTwists(layers, twists));
        // And what it saved opens again.
        AppController other;
        QVERIFY(other.loadRecipeFromPath(path));
        QCOMPARE(other.historyStepCount(), twists + 1);
    }

    // The window's reader takes as many values as the save may write.
    void theWindowReadsWhatTheSaveWrites() {
        // The reader's source path comes from a build-time macro; its MAX_JSON_COMMAS value must
        // equal kMaxDocumentCommas.
        QFile reader(QStringLiteral(BRAKMOR_WINDOW_JSON_READER));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch bound = QRegularExpression(QStringLiteral(R"(MAX_JSON_COMMAS = (\d+))"))
                                                  .match(QString::fromUtf8(reader.readAll()));
        QVERIFY(bound.hasMatch());
        QCOMPARE(bound.captured(1).toLongLong(), qlonglong(kMaxDocumentCommas));
    }

    void failedSavesReportFalse() {
        QTemporaryDir dir;
        AppController c;
        // With no stack there is nothing to save, and no file is made.
        QVERIFY(!c.saveRecipeAsPath(dir.filePath("none.kelm")));
        QVERIFY(!QFileInfo::exists(dir.filePath("none.kelm")));
        QVERIFY(createSmallStack(c));
        const QString before = c.defaultRecipePath();
        QVERIFY(!c.saveRecipeAsPath(dir.filePath("missing/folder/bar.kelm")));
        // A name of blanks alone is refused, like a path whose folder is missing; neither changes
        // the default path.
        QVERIFY(!c.saveRecipeAsPath(QStringLiteral("   ")));
        QCOMPARE(c.defaultRecipePath(), before);

        // A state whose preview cannot be made stops the save: nothing is written.
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(dir.filePath("bar.kelm")));
        // The bytes of a good save at two steps, to compare with after the refused one.
        const QByteArray saved = fileBytes(dir.filePath("bar.kelm"));
        // A third step needs a new preview, which the blocked temporary folder prevents.
        QVERIFY(c.applyTwist());
        {
            BlockedTempFolder blocked(c.tempFolder());
            QVERIFY(!c.saveRecipeAsPath(dir.filePath("bar.kelm")));
        }
        QCOMPARE(fileBytes(dir.filePath("bar.kelm")), saved);
        // The refused save leaves the file's bytes and the cursor on step 2.
        QCOMPARE(c.historyCurrentIndex(), 2);
    }

    void defaultTextsOfADocument_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("es") << "es"
                            << QStringList{"Semilla", "Torsión", "Mecanizado", "Bisel", "Operación", "Paso 5"}
                            << QStringList{"Paquete 40.0 mm x 9.6 mm x 200.0 mm · 12 capas",
                                           "Torsión · 2.50 vueltas",
                                           "Lateral X 3.0 mm · arriba/abajo 0.0 mm",
                                           "Eje Y · lado A 1.0 mm · lado B 2.0 mm",
                                           "Sin detalles",
                                           "Sin detalles"};
        QTest::newRow("en") << "en"
                            << QStringList{"Seed", "Twist", "Sand Core", "Bevel", "Operation", "Step 5"}
                            << QStringList{};
    }
    void defaultTextsOfADocument() {
        QFETCH(QString, language);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, descriptions);
        InterfaceLanguage interfaceLanguage;
        // Starts from no stored choice, then sets the language of the row.
        interfaceLanguage.loadStored(QString());
        interfaceLanguage.setLanguage(language);
        const LengthUnits units;
        const DocumentStepTexts texts(interfaceLanguage, units);
        const QJsonObject stack{
            {"width_mm", 40}, {"length_mm", 200}, {"layers", 12}, {"layer_thickness_mm", 0.8}};
        const QJsonArray ops{
            QJsonObject{{"type", "twist"}, {"turns", 2.5}},
            QJsonObject{{"type", " SandCore "}, {"core_x_mm", 3}},
            QJsonObject{
                {"type", "bevel"}, {"axis", 1}, {"side_a_thickness_mm", 1}, {"side_b_thickness_mm", 2}},
            QJsonObject{{"type", "weld"}}, QJsonValue(7)};
        QCOMPARE(texts.defaultLabels(ops), labels);
        if (!descriptions.isEmpty())
            QCOMPARE(texts.defaultDescriptions(stack, ops), descriptions);
    }

    void stackFieldsOfADocument_data() {
        QTest::addColumn<QJsonObject>("stack");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<double>("heightMm");
        const QJsonObject size{{"width_mm", 30}, {"length_mm", 90}};
        const auto with = [&](const QJsonObject& more) {
            QJsonObject stack = size;
            for (auto it = more.begin(); it != more.end(); ++it)
                stack.insert(it.key(), it.value());
            return stack;
        };
        // The raw cells 1, 0, 300 and 2.5 are read as 1, 1, 255 and 1, as the matrix rows expect.
        const QJsonArray four{1, 0, 300, 2.5};
        // Layered height: 12 × 0.8 = 9.6 mm; negative layers give 0.
        QTest::newRow("layers") << with({{"layers", 12}, {"layer_thickness_mm", 0.8}}) << 0 << QList<int>{}
                                << 12 * 0.8;
        QTest::newRow("negative layers")
            << with({{"layers", -3}, {"layer_thickness_mm", 0.8}}) << 0 << QList<int>{} << 0.0;
        QTest::newRow("engine matrix")
            << with({{"matrix_cols", 2}, {"matrix_rows", 2}, {"cell_thickness_mm", 1.5}, {"cells", four}})
            << 2 << QList<int>{1, 1, 255, 1} << 3.0;
        // The engine builds no matrix from the interface's spelling, so neither does the host.
        QTest::newRow("interface matrix")
            << with({{"matrixCols", 2}, {"matrixRows", 2}, {"cellThicknessMm", 1.5}, {"cells", four}}) << 0
            << QList<int>{} << 0.0;
        QTest::newRow("interface matrix beside layers") << with({{"layers", 12},
                                                                 {"layer_thickness_mm", 0.8},
                                                                 {"matrixCols", 2},
                                                                 {"matrixRows", 2},
                                                                 {"cellThicknessMm", 1.5},
                                                                 {"cells", four}})
                                                        << 0 << QList<int>{} << 12 * 0.8;
        QTest::newRow("engine counts, interface thickness")
            << with({{"matrix_cols", 2}, {"matrix_rows", 2}, {"cellThicknessMm", 1.5}, {"cells", four}}) << 2
            << QList<int>{1, 1, 255, 1} << 0.0;
        QTest::newRow("engine spelling first") << with({{"matrix_cols", 2},
                                                        {"matrixCols", 4},
                                                        {"matrix_rows", 2},
                                                        {"cell_thickness_mm", 1.0},
                                                        {"cellThicknessMm", 9.0},
                                                        {"cells", four}})
                                               << 2 << QList<int>{1, 1, 255, 1} << 2.0;
        QTest::newRow("cells missing") << with({{"matrix_cols", 2},
                                                {"matrix_rows", 3},
                                                {"layers", 2},
                                                {"layer_thickness_mm", 1.0},
                                                {"cells", four}})
                                       << 0 << QList<int>{} << 2.0;
        // A single column is not read as a matrix, and with no layers the height is 0.
        QTest::newRow("one column") << with({{"matrix_cols", 1}, {"matrix_rows", 4}, {"cells", four}}) << 0
                                    << QList<int>{} << 0.0;
    }
    void stackFieldsOfADocument() {
        QFETCH(QJsonObject, stack);
        QFETCH(int, cols);
        QFETCH(QList<int>, cells);
        QFETCH(double, heightMm);
        const DocumentStack read = readDocumentStack(stack);
        QCOMPARE(read.widthMm, 30.0);
        QCOMPARE(read.lengthMm, 90.0);
        QCOMPARE(read.isMatrix(), cols > 0);
        QCOMPARE(read.matrix.cols, cols);
        QCOMPARE(read.matrix.cells, cells);
        QCOMPARE(read.heightMm(), heightMm);
    }

    // A layered document that also holds a matrix in the interface's spelling: the engine builds the
    // layers, and the host takes neither the matrix nor a matrix seed from it.
    void aMatrixTheEngineDoesNotBuildIsNotTaken() {
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.kelm");
        const QString both = dir.filePath("both.kelm");
        {
            AppController c;
            // A stack built from the configuration, which the case treats as the layered one.
            QVERIFY(c.createStackFromConfig());
            QVERIFY(c.operations().applyTwistWith(1.0));
            QVERIFY(c.saveRecipeAsPath(plain));
        }
        QJsonObject document = documentAt(plain);
        // Removing ui keeps saved labels and previews from shaping the open.
        document.remove("ui");
        QJsonObject stack = document.value("stack").toObject();
        // The matrix fields in the engine's spelling are removed, and a 4 by 4 matrix in the
        // interface's spelling is put in their place.
        for (const char* engineField : {"matrix_cols", "matrix_rows", "cell_thickness_mm"})
            stack.remove(QLatin1String(engineField));
        stack.insert("matrixCols", 4);
        stack.insert("matrixRows", 4);
        stack.insert("cellThicknessMm", 1.0);
        stack.insert("cells", QJsonArray{1, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1, 1, 2});
        document.insert("stack", stack);
        writeText(both, QJsonDocument(document).toJson());

        AppController layered;
        // The same document without the extra matrix, opened as the reference.
        QVERIFY(layered.loadRecipeFromPath(plain));
        AppController c;
        const QString matrixBefore = c.stackMatrixJson();
        QVERIFY(c.loadRecipeFromPath(both));
        QCOMPARE(c.stackMatrixJson(), matrixBefore);
        // The first record holds no matrix columns and the same layers as the reference.
        QCOMPARE(c.history().historyRecords().first().matrixCols, 0);
        QCOMPARE(c.history().historyRecords().first().layers,
                 layered.history().historyRecords().first().layers);
        QCOMPARE(c.historyStepDescriptions(), layered.historyStepDescriptions());
    }

    void savedLabelsAreUsedOnlyWhenComplete() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            QVERIFY(c.operations().applyTwistWith(1.0));
            QVERIFY(c.saveRecipeAsPath(path));
        }
        QJsonObject document = documentAt(path);
        QJsonObject ui = document.value("ui").toObject();
        QJsonObject tree = ui.value("featureTree").toObject();
        // Custom labels for both steps.
        tree.insert("labels", QJsonArray{"Base", "Mi torsión"});
        ui.insert("featureTree", tree);
        document.insert("ui", ui);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson());
        file.close();

        AppController c;
        // The language is set before the open, so relabelling uses it.
        c.setLanguage(QStringLiteral("en"));
        QVERIFY(c.loadRecipeFromPath(path));
        // Steps with a record are relabelled in the current language.
        QCOMPARE(c.historyStepLabels(), (QStringList{"Seed", "Twist"}));
        const auto [labels, details] = c.documents().loadRecipeUiMetadata(path);
        // The stored metadata still gives the custom labels, since every one of them has text.
        QCOMPARE(labels, (QStringList{"Base", "Mi torsión"}));
        // A label of one blank makes the set incomplete, so the default labels in the current
        // language come back.
        tree.insert("labels", QJsonArray{"Base", " "});
        ui.insert("featureTree", tree);
        document.insert("ui", ui);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson());
        file.close();
        QCOMPARE(c.documents().loadRecipeUiMetadata(path).first, (QStringList{"Seed", "Twist"}));
        QCOMPARE(
            c.stackMatrixJson(),
            QStringLiteral("{\"cellThicknessMm\":2,\"cells\":[1,2,2,1],\"matrixCols\":2,\"matrixRows\":2}"));
    }

    void theFirstStepReopensWithItsOwnStack_data() {
        QTest::addColumn<bool>("matrix");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("description");
        QTest::newRow("matrix es") << true << "es"
                                   << "Paquete 40.0 mm x 4.0 mm x 100.0 mm · matriz 2x2";
        QTest::newRow("matrix en") << true << "en"
                                   << "Stack 40.0 mm x 4.0 mm x 100.0 mm · matrix 2x2";
        // A layered stack reopens with the description it was created with.
        QTest::newRow("layers es") << false << "es" << QString();
        QTest::newRow("layers en") << false << "en" << QString();
    }
    void theFirstStepReopensWithItsOwnStack() {
        QFETCH(bool, matrix);
        QFETCH(QString, language);
        QFETCH(QString, description);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        {
            AppController c;
            c.setLanguage(language);
            QVERIFY(matrix ? createSmallStack(c) : c.createStackFromConfig());
            // For a layered stack the expected description is whatever creation wrote.
            if (description.isEmpty())
                description = c.historyStepDescriptions().value(0);
            QCOMPARE(c.historyStepDescriptions().value(0), description);
            QVERIFY(c.operations().applyTwistWith(1.0));
            QVERIFY(c.saveRecipeAsPath(path));
        }
        // Opened in the other language and then switched back, so every step is translated again.
        AppController c;
        // Opened in the other language and switched back, so the description is made again rather
        // than kept.
        c.setLanguage(language == QLatin1String("es") ? QStringLiteral("en") : QStringLiteral("es"));
        QVERIFY(c.loadRecipeFromPath(path));
        c.setLanguage(language);
        QCOMPARE(c.historyStepDescriptions().value(0), description);
        QCOMPARE(c.historyStepDescriptions().size(), 2);
    }

    // Width and length typed in inches reach the document to a hundredth of a millimetre; whole
    // millimetres are written as whole numbers, as before.
    void matrixStackSizesKeepHundredths_data() {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("lengthMm");
        QTest::addColumn<QByteArray>("widthText");
        QTest::addColumn<QByteArray>("lengthText");
        QTest::newRow("1 in x 2.75 in") << 25.4 << 69.85 << QByteArray("25.4") << QByteArray("69.85");
        // Values finer than a hundredth are rounded: 25.4254 to 25.43 and 69.8449 to 69.84.
        QTest::newRow("finer than 0.01 mm")
            << 25.4254 << 69.8449 << QByteArray("25.43") << QByteArray("69.84");
        // Whole millimetres are written without decimals: 40 and 200.
        QTest::newRow("whole mm") << 40.0 << 200.0 << QByteArray("40") << QByteArray("200");
    }
    void matrixStackSizesKeepHundredths() {
        QFETCH(double, widthMm);
        QFETCH(double, lengthMm);
        QFETCH(QByteArray, widthText);
        QFETCH(QByteArray, lengthText);
        QTemporaryDir dir;
        const QString path = dir.filePath("inches.kelm");
        AppController c;
        QVERIFY(c.createStackFromMatrix(2, 2, 1.0, QStringLiteral("[1,2,2,1]"), widthMm, lengthMm));
        // The controller already holds the rounded sizes before any save.
        QCOMPARE(c.stackWidthMm(), widthText.toDouble());
        QCOMPARE(c.stackLengthMm(), lengthText.toDouble());
        QCOMPARE(c.currentWidthMm(), widthText.toDouble());
        QVERIFY(c.saveRecipeAsPath(path));
        const QString text = QString::fromUtf8(fileBytes(path));
        const auto written = [&](const char* key, const QByteArray& number) {
            // The number must be followed by a comma or a line feed, so 25.4 does not match the
            // start of 25.43; the number's dot is escaped.
            const QString pattern =
                QStringLiteral("\"%1\": %2[,\n]")
                    .arg(QLatin1String(key), QRegularExpression::escape(QString::fromLatin1(number)));
            return text.contains(QRegularExpression(pattern));
        };
        QVERIFY2(written("width_mm", widthText), qPrintable(text));
        QVERIFY2(written("length_mm", lengthText), qPrintable(text));

        AppController opened;
        QVERIFY(opened.loadRecipeFromPath(path));
        // The reopened stack has the rounded sizes.
        QCOMPARE(opened.stackWidthMm(), widthText.toDouble());
        QCOMPARE(opened.stackLengthMm(), lengthText.toDouble());
    }

    // A document the engine accepts but whose first preview fails once left the engine with its steps
    // and the editor with its matrix while the open reported failure.
    void aRebuildAppliesWholeOrNotAtAll() {
        QTemporaryDir dir;
        const QString path = dir.filePath("other.kelm");
        {
            AppController source;
            // A 3 by 2 matrix of 60 by 150 mm with two twists: three steps, unlike the two steps
            // on show below.
            QVERIFY(source.createStackFromMatrix(3, 2, 4.0, QStringLiteral("[2,1,2,1,2,1]"), 60, 150));
            QVERIFY(source.operations().applyTwistWith(1.0));
            QVERIFY(source.operations().applyTwistWith(2.0));
            QVERIFY(source.saveRecipeAsPath(path));
        }
        // Without its stored previews the opened state must be rendered.
        QVERIFY(QDir(renderStatePath(path)).removeRecursively());

        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.operations().applyTwistWith(3.0));
        // A snapshot of engine state, matrix, labels, path, cache keys, width and meshes, to be
        // compared after the refused open.
        uint64_t stateBefore = 0;
        QVERIFY(engine_state_id(c.engine().get(), &stateBefore));
        const QString matrix = c.stackMatrixJson();
        const QStringList labels = c.historyStepLabels();
        const QString recipePath = c.defaultRecipePath();
        const QStringList cacheKeys = c.preview().previewCache().keys();
        const double width = c.currentWidthMm();
        const QString meshes = c.materialMeshesJson();
        QSignalSpy history(&c, &AppController::historyChanged);
        QSignalSpy matrixSignal(&c, &AppController::stackMatrixJsonChanged);
        {
            // Blocking the temporary folder makes the opened state's first preview fail.
            BlockedTempFolder blocked(c.tempFolder());
            QVERIFY(blocked.blocked());
            QVERIFY(!c.loadRecipeFromPath(path));
        }
        QVERIFY(!c.lastErrorText().isEmpty());
        uint32_t cursor = 0, count = 0;
        QVERIFY(engine_history_cursor(c.engine().get(), &cursor, &count));
        // The engine still has the two steps it had before.
        QCOMPARE(count, 2u);
        uint64_t stateAfter = 0;
        QVERIFY(engine_state_id(c.engine().get(), &stateAfter));
        QCOMPARE(stateAfter, stateBefore);
        QCOMPARE(c.historyStepCount(), 2);
        QCOMPARE(c.historyStepLabels(), labels);
        // A refused open emits no history change.
        QCOMPARE(history.count(), 0);
        QCOMPARE(c.stackMatrixJson(), matrix);
        QCOMPARE(c.defaultRecipePath(), recipePath);
        QCOMPARE(c.currentWidthMm(), width);
        QCOMPARE(c.materialMeshesJson(), meshes);
        auto keys = c.preview().previewCache().keys();
        // The cache keys are compared sorted, so their order does not matter.
        std::sort(keys.begin(), keys.end());
        auto expectedKeys = cacheKeys;
        std::sort(expectedKeys.begin(), expectedKeys.end());
        QCOMPARE(keys, expectedKeys);
        // The history is the one that was on show: undo leads to its own first step.
        QVERIFY(c.undo());
        QCOMPARE(c.historyCurrentIndex(), 0);
        // Once the previews can be made again, the same document opens whole.
        QVERIFY(c.loadRecipeFromPath(path));
        QCOMPARE(c.historyStepCount(), 3);
        QCOMPARE(c.defaultRecipePath(), path);
        QCOMPARE(c.lastErrorText(), QString());
        // The open that succeeds emits a matrix change, unlike the refused one.
        QVERIFY(matrixSignal.count() > 0);
    }

    // The document is saved in the engine's form when the host's rewrite fails, and says so.
    void aSaveWithoutItsUiIsTold() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path)); // every state cached: the next save renders nothing
        // The engine's own form is saved beside the document to measure its size.
        QVERIFY(engine_save_recipe(c.engine().get(), dir.filePath("engine.kelm").toUtf8().constData()));
        const qint64 engineForm = QFileInfo(dir.filePath("engine.kelm")).size();
        QSignalSpy warning(&c, &AppController::saveWarningTextChanged);
        {
            // No file may grow past the engine's form: the host's longer form cannot be written.
            FileSizeLimit limit(engineForm + 16);
            // The host logs a warning for the failed rewrite; the case expects it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recipe ui metadata: no se pudo escribir"));
            QVERIFY(c.saveRecipeAsPath(path));
        }
        QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_ui")));
        // The warning text changed once.
        QCOMPARE(warning.count(), 1);
        QVERIFY(!documentAt(path).contains("ui"));
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        // Only the document and the engine's copy remain: no temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"bar.kelm", "engine.kelm"}));
        QVERIFY(c.saveRecipeAsPath(path));
        // A save without the limit writes ui again and clears the warning.
        QCOMPARE(c.saveWarningText(), QString());
        QVERIFY(documentAt(path).contains("ui"));
    }

    // Names of 241 to 255 bytes are legal; the temporary names and the render-state folder made from
    // them must stay legal too. A killed save's leftovers of the same naming go with the next save.
    void longNamesAreSavedWhole_data() {
        QTest::addColumn<QString>("name");
        // 236 + 5 = 241 bytes and 250 + 5 = 255 bytes.
        QTest::newRow("241 bytes") << QString(236, 'a') + ".kelm";
        QTest::newRow("255 bytes") << QString(250, 'b') + ".kelm";
        // U+00F1 takes two bytes in UTF-8: 125 × 2 + 5 = 255 bytes.
        QTest::newRow("255 bytes, accented") << QString(125, QChar(0xF1)) + ".kelm";
    }
    void longNamesAreSavedWhole() {
        QFETCH(QString, name);
        QCOMPARE(name.toUtf8().size() <= 255, true);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        const QString leftover = path + ".saving-999999999-0";
        if (name.toUtf8().size() + 21 <= 255)
            QVERIFY(QFile(leftover).open(QIODevice::WriteOnly));
        // A file whose name merely looks like a backup must survive the save.
        writeText(dir.filePath("keep.kelm.backup"), "{}");
        QVERIFY(c.saveRecipeAsPath(path));
        const QJsonObject ui = documentAt(path).value("ui").toObject();
        QVERIFY(ui.contains("featureTree"));
        QVERIFY(ui.contains("renderState"));
        QVERIFY(!QFileInfo::exists(leftover));
        QStringList expected{"keep.kelm.backup", name};
        expected.sort();
        // The folder holds only that file and the saved document.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(isPlainFolder(renderStatePath(path)));
        AppController reopened;
        QVERIFY(reopened.loadRecipeFromPath(path));
        // The reopened document finds a preview for each of its two steps.
        QCOMPARE(reopened.preview().previewCache().size(), 2);
    }

    // What the failure notice shows: the operation and the engine's reason, naming the field.
    void refusedOpensSayWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("width -30")
            << "width"
            << "recipe inválida: `width_mm` del stack fuera de los límites: -30.0 (de 1.0 a 2000.0)";
        QTest::newRow("1.5e9 voxel row")
            << "row"
            << "recipe inválida: `nx` de la operación 1 fuera de los límites: 1500000000 (de 1 a 512)";
        QTest::newRow("named pipe") << "fifo"
                                    << "error leyendo recipe: no es un archivo regular";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "error leyendo recipe: no es un archivo regular";
        QTest::newRow("missing") << "missing"
                                 << "error leyendo recipe: No such file or directory";
    }
    void refusedOpensSayWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // /dev/zero is opened as it is; the other rows name a file in the temporary folder, which
        // the missing row never creates.
        const QString path = kind.startsWith('/') ? kind : dir.filePath(kind + ".kelm");
        const auto document = [](const char* width, const char* ops) {
            return QByteArray(R"({"version": 1, "stack": {"width_mm": )") + width +
                   R"(, "length_mm": 100, "layers": 2, "layer_thickness_mm": 1, "nx": 4, "ny": 4, "nz": 4},
                       "ops": [)" +
                   ops + "]}";
        };
        if (kind == "width")
            writeText(path, document("-30", ""));
        else if (kind == "row")
            writeText(path,
                      document("40", R"({"type": "twist", "turns": 2, "nx": 1500000000, "ny": 1, "nz": 1})"));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(!c.loadRecipeFromPath(path));
        // The window names the file and what failed; the host gives the reason alone.
        QCOMPARE(c.lastErrorText(), reason);
        // The refused open keeps the one-step history.
        QCOMPARE(c.historyStepCount(), 1);
    }

    // The engine's reason quotes the document (here a 5 MB operation name); the log line holds its
    // first characters only.
    void aRefusalQuotesTheDocumentInPart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.kelm");
        writeText(path, R"({"version": 1, "stack": {"width_mm": 40, "length_mm": 100, "layers": 2,
                           "layer_thickness_mm": 1, "nx": 4, "ny": 4, "nz": 4}, "ops": [{"type": ")" +
                            QByteArray(5 * 1024 * 1024, 't') + R"("}]})");
        AppController c;
        LogCapture log;
        QVERIFY(!c.loadRecipeFromPath(path));
        const QStringList lines = log.linesStartingWith("[TQ] error");
        QCOMPARE(lines.size(), 1);
        // The log line stays under twice the quote limit plus 100 characters; on failure its first
        // 300 characters are shown.
        QVERIFY2(lines.first().size() < 2 * kLogQuoteChars + 100, qPrintable(lines.first().left(300)));
        QVERIFY(lines.first().contains(" caracteres)"));
    }

    void aRefusedOpenChangesNothing() {
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        const QString meshes = c.materialMeshesJson();
        const QString before = c.defaultRecipePath();
        LogCapture log;
        QVERIFY(!c.loadRecipeFromPath(dir.filePath("nothing.kelm")));
        // For a missing file the log reports no existence, -1 bytes and no modification time.
        QVERIFY(log.linesStartingWith("[Native] load stack file")
                    .first()
                    .endsWith("exists false bytes -1 lastModified \"n/a\""));
        QCOMPARE(c.historyStepCount(), 2);
        QCOMPARE(c.materialMeshesJson(), meshes);
        // Both steps' previews stay in the cache, with the meshes and the default path as they
        // were.
        QCOMPARE(c.preview().previewCache().size(), 2);
        QCOMPARE(c.defaultRecipePath(), before);
    }
};

QTEST_GUILESS_MAIN(Documents)
#include "tst_documents.moc"
