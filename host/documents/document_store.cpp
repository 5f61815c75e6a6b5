// Saving and opening a document: the engine's part, the host's "ui" object and the rollback of an open.
#include "documents/document_store.h"

#include "documents/document_lock.h"
#include "documents/document_stack.h"
#include "documents/document_step_texts.h"
#include "documents/document_values.h"
#include "documents/event_loop_turns.h"
#include "documents/render_state/render_state_store.h"
#include "documents/render_state/seed_layer_runs.h"
#include "documents/render_state/step_preview_walk.h"
#include "documents/save_target.h"
#include "engine/engine_gpu_choice.h"
#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/document_history.h"
#include "language/interface_language.h"
#include "operations/operation_kinds.h"
#include "operations/stack_matrix.h"
#include "platform/bounded_read.h"
#include "platform/file_names.h"
#include "platform/regular_file_open.h"
#include "platform/text_files.h"
#include "settings/controller_settings.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <brakmor_engine.h>

#include <algorithm>
#include <climits>

// A lower-case "file://" text is a URL (percent escapes decoded), anything else a path. Blanks around
// the text are part of the name the person chose, as in the file system; blanks alone name nothing.
static QString documentPathOf(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    if (text.startsWith(QStringLiteral("file://")))
        return QUrl(text, QUrl::TolerantMode).toLocalFile();
    return text;
}

QString DocumentStore::withDocumentSuffix(const QString& path) {
    if (path.endsWith(QStringLiteral(".kelm"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".stack"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".kelm");
}

// One bound for the host's reads and the engine's documents: no file the host opens is refused there.
static_assert(kMaxTextFileBytes == ENGINE_DOC_FILE_BYTES_MAX);

static std::optional<QJsonObject> readJsonObject(const QString& path) {
    QFile file;
    // As every text file the host reads: a regular file within the bound by the bytes read, whatever
    // the name held before.
    if (!openRegularFile(file, path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readUpTo(file, kMaxTextFileBytes);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

static StepGrid gridOf(const QJsonObject& object) {
    const auto count = [&](const char* key) {
        return static_cast<quint32>(
            std::clamp(object.value(QLatin1String(key)).toDouble(), 0.0, 4294967295.0));
    };
    return {count("nx"), count("ny"), count("nz")};
}

// The grid of each step, the stack's first: what the engine rebuilt, as the document names it. Only
// the stack's step can be drawn as the untouched stack's boxes.
static QList<StepGrid> stepGridsOf(const QJsonObject& stack, const QJsonArray& ops) {
    StepGrid seed = gridOf(stack);
    seed.seedBoxes = mostLayerRunsOfOneMaterial(stack);
    QList<StepGrid> grids{seed};
    for (const QJsonValue& op : ops)
        grids.append(gridOf(op.toObject()));
    return grids;
}

// The saved texts, or nothing as soon as one is empty or not a text.
static QStringList savedTexts(const QJsonValue& value) {
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        const QString text = item.toString().trimmed();
        if (text.isEmpty())
            return {};
        texts.append(text);
    }
    return texts;
}

DocumentStore::DocumentStore(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                             const DocumentStepTexts& texts, DocumentPreview& preview,
                             DocumentHistory& history, StackMatrix& stack, ParameterReaches& parameters,
                             EngineGpuChoice& gpu, SettingsWriter& settings)
    : engine_(engine), errors_(errors), language_(language), texts_(texts), preview_(preview),
      history_(history), stack_(stack), parameters_(parameters), gpu_(gpu), settings_(settings),
      defaultRecipePath_(ControllerSettings::defaultRecipePath()) {}

QString DocumentStore::tr(const QString& key) const {
    return language_.tr(key);
}

QString DocumentStore::trf(const QString& key, const QVariantList& args) const {
    return language_.trf(key, args);
}

void DocumentStore::setDefaultRecipePath(const QString& path) {
    if (defaultRecipePath_ == path)
        return;
    defaultRecipePath_ = path;
    emit defaultRecipePathChanged();
    settings_.saveSettings();
}

void DocumentStore::setSaveWarningText(const QString& text) {
    if (saveWarningText_ == text)
        return;
    saveWarningText_ = text;
    emit saveWarningTextChanged();
}

QJsonObject DocumentStore::treeUi(const QJsonObject& document) const {
    const QJsonObject stack = document.value(QStringLiteral("stack")).toObject();
    const QJsonArray ops = document.value(QStringLiteral("ops")).toArray();
    QStringList labels = texts_.defaultLabels(ops);
    QStringList descriptions = texts_.defaultDescriptions(stack, ops);
    for (qsizetype i = 0; i < std::min(labels.size(), history_.historyStepLabels().size()); ++i) {
        const QString label = history_.historyStepLabels().at(i).trimmed();
        if (!label.isEmpty())
            labels[i] = label;
    }
    for (qsizetype i = 0; i < std::min(descriptions.size(), history_.historyStepDescriptions().size()); ++i) {
        const QString description = history_.historyStepDescriptions().at(i).trimmed();
        if (!description.isEmpty())
            descriptions[i] = description;
    }

    QJsonObject ui = document.value(QStringLiteral("ui")).toObject();
    QJsonObject featureTree = ui.value(QStringLiteral("featureTree")).toObject();
    featureTree.insert(QStringLiteral("labels"), QJsonArray::fromStringList(labels));
    featureTree.insert(QStringLiteral("details"), QJsonArray::fromStringList(descriptions));
    featureTree.insert(
        QStringLiteral("currentIndex"),
        std::max(0, std::min(history_.historyCurrentIndex(), static_cast<int>(labels.size()) - 1)));
    ui.insert(QStringLiteral("featureTree"), featureTree);
    return ui;
}

// The document with ui as its "ui" object, stamped now, as the saved file's bytes.
static QByteArray documentText(QJsonObject document, QJsonObject ui) {
    ui.insert(QStringLiteral("savedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    document.insert(QStringLiteral("ui"), ui);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The engine's text of the current step, or nothing with the engine's reason reported.
static std::optional<QByteArray> engineDocumentText(const EngineHandle& engine) {
    uint64_t length = 0;
    if (!engine_recipe_text(engine.get(), nullptr, 0, &length) || length >= uint64_t(INT_MAX))
        return std::nullopt;
    QByteArray text(qsizetype(length) + 1, Qt::Uninitialized);
    if (!engine_recipe_text(engine.get(), text.data(), uint64_t(text.size()), &length) ||
        length + 1 != uint64_t(text.size()))
        return std::nullopt;
    text.chop(1);
    return text;
}

// Tells why a save to target stopped; false.
bool DocumentStore::failSave(SaveStop why, const SaveTarget& target) {
    errors_.setLastErrorText(saveStopText(why, target, language_));
    return false;
}

bool DocumentStore::refusesSave(const QString& local) {
    errors_.clearLastError();
    const SaveTarget question = SaveTarget::question(local);
    return question.stop() != SaveStop::None && !failSave(question.stop(), question);
}

bool DocumentStore::writeTextFile(const QString& local, const QByteArray& bytes, const QString& replacing) {
    errors_.clearLastError();
    // A matrix file and a project document of one name are one document to another instance.
    SaveTarget target(local, replacing);
    if (target.stop() != SaveStop::None)
        return failSave(target.stop(), target);
    const SaveStop written = writer_->replace(target, bytes);
    return written == SaveStop::None || failSave(written, target);
}

bool DocumentStore::saveRecipeAsPath(const QString& path, const QString& replacing) {
    ErrorReport& errors = errors_;
    if (!errors.beginEngineCall())
        return false;
    QString local = documentPathOf(path);
    if (local.isEmpty())
        return errors.failWith(QStringLiteral("error.no_path"));
    setSaveWarningText(QString());
    local = withDocumentSuffix(local);
    // Through a link, the document and its render-state folder are the final target's; another
    // instance saving the same document would mix its previews with these.
    SaveTarget target(local, replacing);
    if (target.stop() != SaveStop::None)
        return failSave(target.stop(), target);
    const QString& document = target.document();
    const std::optional<QByteArray> engineForm = engineDocumentText(engine_);
    if (!engineForm) {
        errors.reportError(QStringLiteral("op.save_stack"));
        return false;
    }
    // The file at the document's name is only ever a whole document the window opens again: the
    // host's form goes there in one replacement, without its previews when with them it would hold
    // more values than the window reads, or, when it cannot be written, the engine's form, which
    // lacks only the labels and previews. A history too long even without previews is refused
    // before anything is written.
    const QJsonDocument parsed = QJsonDocument::fromJson(*engineForm);
    if (!parsed.isObject())
        qWarning() << "[Native] recipe ui metadata: json invalido" << document;
    const QJsonObject engineDocument = parsed.object();
    QJsonObject ui = parsed.isObject() ? treeUi(engineDocument) : QJsonObject();
    QByteArray hostForm = parsed.isObject() ? documentText(engineDocument, ui) : QByteArray();
    const qsizetype bareCommas = documentCommaCount(parsed.isObject() ? hostForm : *engineForm);
    if (bareCommas > kMaxDocumentCommas)
        return errors.failWith(QStringLiteral("error.history_too_long"));
    // Each stored preview adds an entry of at least this many values; when the kept steps' entries
    // cannot all fit, no step is rendered for previews the document could not hold.
    constexpr qsizetype kEntryCommasAtLeast = 11;
    const qsizetype keptSteps =
        ui.value(QStringLiteral("featureTree")).toObject().value(QStringLiteral("labels")).toArray().size();
    bool previewsFit =
        parsed.isObject() && bareCommas + kEntryCommasAtLeast * keptSteps <= kMaxDocumentCommas;

    SavedPreviews previewsSaved{.whole = false};
    QStringList madeCopies;
    if (previewsFit) {
        // The walk and the copies let the event loop turn, so the window draws and answers; nothing
        // else may move the engine meanwhile.
        const EngineHandle::Hold hold(engine_);
        EventLoopTurns turns;
        const auto turnWhenDue = [&turns] { turns.turnWhenDue(); };
        // A walk that could not show every state, or could not come back, leaves nothing sound to save.
        const std::optional<StepPreviewWalk::Walked> walked =
            StepPreviewWalk(engine_, errors_, preview_, history_).walk(previewBudgetBytes_, turnWhenDue);
        if (!walked) {
            qWarning() << "[Native] renderState: no se pudo completar cache de history antes de guardar";
            return errors.lastErrorText().isEmpty() ? errors.failWith(QStringLiteral("error.history_walk"))
                                                    : false;
        }
        if (walked->skippedPreviews > 0)
            setSaveWarningText(trf(QStringLiteral("notice.saved_without_some_previews"),
                                   {walked->skippedPreviews, history_.historyCurrentIndex() + 1,
                                    previewBudgetBytes_ / (1024 * 1024)}));
        // The previews are copied into the render-state folder on the way; only the saved steps (the
        // engine saves up to the cursor) take theirs along.
        QJsonObject withPreviews = ui;
        previewsSaved = saveRenderState(document, withPreviews, walked->stepKeys.mid(0, keptSteps),
                                        stepGridsOf(engineDocument.value(QStringLiteral("stack")).toObject(),
                                                    engineDocument.value(QStringLiteral("ops")).toArray()),
                                        preview_.previewCache(), &madeCopies, turnWhenDue);
        if (!previewsSaved.whole)
            qWarning() << "[Native] renderState: no se pudo actualizar metadata en" << document;
        const QByteArray text = documentText(engineDocument, withPreviews);
        previewsFit = documentCommaCount(text) <= kMaxDocumentCommas;
        if (previewsFit) {
            ui = withPreviews;
            hostForm = text;
        } else {
            dropUnusedCopies(document, madeCopies);
            madeCopies.clear();
        }
    }
    SaveStop written = hostForm.isEmpty() ? SaveStop::WriteFailed : writer_->replace(target, hostForm);
    if (written == SaveStop::None) {
        // Only once the new description is on disk may the files the old one named go.
        pruneRenderState(document, ui);
        if (!previewsFit)
            setSaveWarningText(tr(QStringLiteral("notice.saved_without_previews_values")));
        else if (previewsSaved.diskFull && previewsSaved.keptSteps == 0)
            setSaveWarningText(tr(QStringLiteral("notice.saved_without_previews_disk_full")));
        else if (previewsSaved.diskFull)
            setSaveWarningText(trf(QStringLiteral("notice.saved_some_previews_disk_full"),
                                   {previewsSaved.keptSteps, previewsSaved.steps}));
        else if (!previewsSaved.whole)
            setSaveWarningText(tr(QStringLiteral("notice.saved_without_previews")));
    } else {
        if (!hostForm.isEmpty())
            qWarning() << "[Native] recipe ui metadata: no se pudo escribir" << document;
        // A full disk refuses the smaller form too, and is told by its name. A name that holds
        // something else now is no place for either.
        const SaveStop bare =
            written == SaveStop::ChangedSinceQuestion ? written : writer_->replace(target, *engineForm);
        if (bare != SaveStop::None) {
            // The old document stays, and with it everything its description names.
            dropUnusedCopies(document, madeCopies);
            return failSave(bare != SaveStop::WriteFailed ? bare : written, target);
        }
        // The engine's form names no previews.
        pruneRenderState(document, QJsonObject());
        setSaveWarningText(tr(QStringLiteral("notice.saved_without_ui")));
    }
    setDefaultRecipePath(local);
    return true;
}

std::pair<QStringList, QStringList> DocumentStore::loadRecipeUiMetadata(const QString& path) {
    DocumentHistory& history = history_;
    const std::optional<QJsonObject> document = readJsonObject(path);
    if (!document) {
        // The records of the previous history would relabel steps of another one.
        history.clearRecords();
        return {};
    }
    const QJsonObject stack = document->value(QStringLiteral("stack")).toObject();
    const QJsonArray ops = document->value(QStringLiteral("ops")).toArray();
    const DocumentStack read = readDocumentStack(stack);
    if (read.isMatrix()) {
        stack_.setMatrix(read.matrix);
        stack_.takeBarSize({read.widthMm, read.lengthMm});
    }

    history.clearRecords();
    HistoryStepRecord seed;
    seed.kind = QStringLiteral("seed");
    seed.widthMm = read.widthMm;
    seed.lengthMm = read.lengthMm;
    seed.heightMm = read.heightMm();
    if (read.isMatrix()) {
        seed.matrixCols = read.matrix.cols;
        seed.matrixRows = read.matrix.rows;
    } else {
        seed.layers = read.layers;
    }
    history.storeHistoryRecord(0, seed);
    for (qsizetype k = 0; k < ops.size(); ++k) {
        if (!ops.at(k).isObject())
            continue;
        const QJsonObject op = ops.at(k).toObject();
        const OperationKind* kind = operationKindOfDocumentTag(documentOpType(op));
        if (kind == nullptr)
            continue;
        HistoryStepRecord record = operationRecord(*kind);
        kind->readDocumentOp(op, record);
        history.storeHistoryRecord(static_cast<int>(k) + 1, record);
    }

    const QJsonObject ui = document->value(QStringLiteral("ui")).toObject();
    loadRenderState(path, ui, stepGridsOf(stack, ops), preview_.previewCache(), previewBudgetBytes_);

    const QStringList labels = texts_.defaultLabels(ops);
    const QStringList descriptions = texts_.defaultDescriptions(stack, ops);
    const QJsonObject featureTree = ui.value(QStringLiteral("featureTree")).toObject();
    const QStringList savedLabels = savedTexts(featureTree.value(QStringLiteral("labels")));
    const QStringList savedDescriptions = savedTexts(featureTree.value(QStringLiteral("details")));
    return {savedLabels.size() == labels.size() ? savedLabels : labels,
            savedDescriptions.size() == descriptions.size() ? savedDescriptions : descriptions};
}

bool DocumentStore::savableWithoutPreviews(const QStringList& labels, const QStringList& descriptions) const {
    // The engine's text is all the save takes from the engine; one it cannot give is no save either.
    const std::optional<QByteArray> engineForm = engineDocumentText(engine_);
    return engineForm &&
           documentCommasWithoutPreviews(*engineForm, labels, descriptions) <= kMaxDocumentCommas;
}

DocumentStore::OpenRollback DocumentStore::openRollback() const {
    return {preview_.previewCache(), history_.historyRecords(), stack_.matrix(),
            stack_.barSize(),        preview_.shown(),          parameters_.values()};
}

void DocumentStore::rollBackOpen(const OpenRollback& saved) {
    preview_.previewCache() = saved.previewCache;
    history_.restoreRecords(saved.historyRecords);
    stack_.restoreMatrix(saved.matrix);
    stack_.takeBarSize(saved.bar);
    preview_.restoreShown(saved.shown);
    parameters_.restoreReaches(saved.parameters);
}

bool DocumentStore::loadRecipeFromPath(const QString& path) {
    EngineHandle& engine = engine_;
    ErrorReport& errors = errors_;
    if (!errors.beginEngineCall())
        return false;
    const QString local = documentPathOf(path);
    if (local.isEmpty())
        return errors.failWith(QStringLiteral("error.no_path"));
    const QFileInfo info(local);
    qInfo() << "[Native] load stack file"
            << "path" << local << "exists" << info.exists() << "bytes"
            << (info.exists() ? info.size() : qint64(-1)) << "lastModified"
            << (info.exists() ? info.lastModified().toString(Qt::ISODateWithMs) : QStringLiteral("n/a"));

    // What the name holds now, whatever it held when it was asked about: the engine is handed only a
    // file within the bound of every text file the host reads.
    if (QFileInfo(linkTargetOf(local)).size() > kMaxTextFileBytes) {
        errors.setLastErrorText(
            trf(QStringLiteral("error.file_too_large"), {local, kMaxTextFileBytes / (1024 * 1024)}));
        return false;
    }
    // What a save of it killed on its way left would stay until its next save.
    DocumentLock::removeIfStale(linkTargetOf(local));
    // The document is rebuilt in an engine of its own, which takes the current one's place only once
    // the document is on show: a document the engine accepts but the preview cannot show leaves the
    // history, the lists, the matrix and the view as they were.
    EngineHandle other; // then the current one, kept aside
    engine_set_gpu_enabled(other.get(), gpu_.gpuForVoxelsEnabled());
    engine.swap(other);
    const OpenRollback saved = openRollback();
    if (!engine_load_recipe(engine.get(), local.toUtf8().constData())) {
        errors.reportError(QStringLiteral("op.load_stack"));
        // A save cut short while it wrote the document in place left what it held in a copy.
        if (const QString copy = copyLeftByASave(local);
            !copy.isEmpty() && !errors.lastErrorText().contains(copy))
            errors.setLastErrorText(
                trf(QStringLiteral("error.copy_left_by_a_save"), {errors.lastErrorText(), copy}));
        engine.swap(other);
        return false;
    }
    uint32_t nx = 0, ny = 0, nz = 0;
    qint64 gx = -1, gy = -1, gz = -1;
    if (engine_grid_dims(engine.get(), &nx, &ny, &nz) && nx > 0 && ny > 0 && nz > 0) {
        gx = nx;
        gy = ny;
        gz = nz;
    }
    double w = -1.0, h = -1.0, l = -1.0;
    if (!engine_current_dimensions_mm(engine.get(), &w, &h, &l))
        w = h = l = -1.0;
    qInfo() << "[Native] load stack dims"
            << "path" << local << "grid" << gx << gy << gz << "dimsMm" << w << h << l;
    preview_.previewCache().clear();
    // Through a link, the render-state folder is the one beside the final target.
    const auto [labels, descriptions] = loadRecipeUiMetadata(linkTargetOf(local));
    if (!savableWithoutPreviews(labels, descriptions)) {
        errors.failWith(QStringLiteral("error.history_too_long_to_save"));
        engine.swap(other);
        rollBackOpen(saved);
        return false;
    }
    if (!preview_.renderPreview()) {
        engine.swap(other);
        rollBackOpen(saved);
        return false;
    }
    gpu_.followEngine();
    // The opened matrix and its bar are what the next start shows, also when this document's path
    // was already the stored one.
    const bool samePath = defaultRecipePath_ == local;
    setDefaultRecipePath(local);
    if (samePath)
        settings_.saveSettings();
    stack_.announceLayers();
    history_.replaceLists(labels, descriptions);
    history_.retranslateHistoryLabels();
    history_.syncHistory(QString(), QString());
    return true;
}
