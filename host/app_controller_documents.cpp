/*
 * Saves and opens project documents. Saving walks the engine's whole history so that each step's
 * preview is cached. The engine then writes the document, and the host rereads that JSON and adds
 * a "ui" object holding the step labels, descriptions, current index and a render-state folder.
 * Files the old description named are pruned only after the rewrite succeeds. Opening builds the
 * document in a fresh engine that is swapped in for the current one, then rebuilds history
 * records, the matrix and the lists from the file's JSON. If the preview cannot be rendered, the
 * old engine and an OpenRollback snapshot bring back the earlier state.
 */
#include "app_controller.h"
#include "json_numbers.h"
#include "operation_kinds.h"
#include "text_files.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>

// Trimmed; a lower-case "file://" text is a URL (percent escapes decoded), anything else a path.
static QString documentPathOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QStringLiteral("file://")))
        return QUrl(trimmed, QUrl::TolerantMode).toLocalFile();
    return trimmed;
}

// A name already ending in .kelm or .stack, in any letter case, is kept as is. For example,
// "a.STACK" stays unchanged and "a" becomes "a.kelm".
static QString withDocumentSuffix(const QString& path) {
    if (path.endsWith(QStringLiteral(".kelm"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".stack"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".kelm");
}

// A missing file, an unreadable file and JSON that is not an object all give nothing, so callers
// cannot tell these cases apart.
static std::optional<QJsonObject> readJsonObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The tag is trimmed and lower-cased before any lookup, so " Twist " and "twist" give the same
// tag.
static QString opType(const QJsonObject& op) {
    return op.value(QStringLiteral("type")).toString().trimmed().toLower();
}

// The saved texts, or nothing as soon as one is empty or not a text.
static QStringList savedTexts(const QJsonValue& value) {
    QStringList texts;
    // A value that is not an array reads as empty and gives an empty list. Callers compare against
    // lists that always hold the seed step, so an empty result never matches.
    for (const QJsonValue& item : value.toArray()) {
        const QString text = item.toString().trimmed();
        if (text.isEmpty())
            return {};
        texts.append(text);
    }
    return texts;
}

// An unknown tag falls back to the generic operation label.
QString AppController::opLabel(const QString& type) const {
    if (const OperationKind* kind = operationKindOfDocumentTag(type))
        return tr(kind->labelKey);
    return tr(QStringLiteral("hist.operation"));
}

// Starts from the kind's default record, overlays the op's own fields, then formats the arguments
// with the document's length decimals.
QString AppController::opDescription(const QJsonObject& op) const {
    if (const OperationKind* kind = operationKindOfDocumentTag(opType(op))) {
        HistoryStepRecord record = operationRecord(*kind);
        kind->readDocumentOp(op, record);
        return trf(kind->documentDescriptionKey,
                   kind->descriptionArguments(record, kDocumentLengthDecimals, lengthText()));
    }
    return trf(QStringLiteral("desc.default"), {});
}

// Label index equals step index: entry 0 is the seed and op k is step k+1. step is read before the
// append, so a third op that is not an object is labelled as step 3.
QStringList AppController::defaultLabels(const QJsonArray& ops) const {
    QStringList labels{tr(QStringLiteral("desc.seed"))};
    for (const QJsonValue& value : ops) {
        const int step = static_cast<int>(labels.size());
        QString label = value.isObject() ? opLabel(opType(value.toObject())) : QString();
        if (label.isEmpty())
            label = trf(QStringLiteral("desc.step_n"), {step});
        labels.append(label);
    }
    return labels;
}

// Height is layers times layer thickness, with negative layer counts treated as zero; for example,
// 12 layers of 0.8 mm give 9.6 mm. Ops that are not objects still get the default description, so
// these entries line up with defaultLabels.
QStringList AppController::defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const {
    const int layers = stack.value(QStringLiteral("layers")).toInt();
    const double height = std::max(layers, 0) * stack.value(QStringLiteral("layer_thickness_mm")).toDouble();
    QStringList descriptions{
        trf(QStringLiteral("desc.stack_seed"),
            {formatLength(stack.value(QStringLiteral("width_mm")).toDouble(), 1), formatLength(height, 1),
             formatLength(stack.value(QStringLiteral("length_mm")).toDouble(), 1), layers})};
    for (const QJsonValue& value : ops)
        descriptions.append(value.isObject() ? opDescription(value.toObject())
                                             : trf(QStringLiteral("desc.default"), {}));
    return descriptions;
}

// An empty key means there is no state to show, so nothing is rendered. Otherwise the cache is
// tried first, and rendering happens only on a miss.
bool AppController::ensurePreview() {
    const QString key = stateKey();
    if (key.isEmpty())
        return false;
    return restoreFromCache(key) || renderPreview();
}

bool AppController::cacheHistoryRenderStates(QStringList* stepKeys) {
    QElapsedTimer timer;
    timer.start();
    uint32_t cursor = 0;
    uint32_t count = 0;
    // A missing engine, an unreadable cursor or an empty history all fail here, before any step is
    // walked.
    if (!engine_ || !engine_history_cursor(engine_.get(), &cursor, &count) || count == 0)
        return false;
    const int start = static_cast<int>(cursor);
    const int n = static_cast<int>(count);
    // keys[k] will hold the cache key whose preview showed history step k. Steps never reached
    // keep an empty text.
    QStringList keys(n);
    int generated = 0;
    int i = start;

    // Shows step i from the cache or renders it, and notes under which key its preview is cached.
    const auto cacheCurrent = [&]() {
        const QString key = stateKey();
        if (key.isEmpty())
            return false;
        const bool wasCached = previewCache_.contains(key);
        // A non-empty result is the key whose entry was shown, and that key is recorded instead of
        // key.
        QString shown = restoreKeyFromCache(key);
        if (shown.isEmpty()) {
            if (!renderPreview())
                return false;
            // After a render, key is recorded only if renderPreview left it in the cache;
            // otherwise the step keeps an empty key.
            shown = previewCache_.contains(key) ? key : QString();
        }
        // generated counts states that were not cached before this walk and is used only for the
        // log.
        if (!wasCached)
            ++generated;
        keys[i] = shown;
        return true;
    };

    // Example: count 3 with cursor 1 visits step 1, undoes to 0, redoes through 1 to 2, then
    // undoes back to 1.
    bool ok = cacheCurrent();
    // First leg: undo down to step 0, caching each step on the way.
    while (ok && i > 0) {
        if (!engine_undo(engine_.get())) {
            reportError(QStringLiteral("op.rs_save_undo"));
            ok = false;
            break;
        }
        --i;
        ok = cacheCurrent();
    }
    // Second leg: redo up to the last step. Steps between 0 and start are visited a second time.
    while (ok && i < n - 1) {
        if (!engine_redo(engine_.get())) {
            reportError(QStringLiteral("op.rs_save_redo"));
            ok = false;
            break;
        }
        ++i;
        ok = cacheCurrent();
    }
    // Return to the starting cursor even after a failed leg, so the engine stands where the caller
    // left it. A failed step stops the return and is reported.
    bool back = true;
    while (back && i > start) {
        back = engine_undo(engine_.get());
        if (!back)
            reportError(QStringLiteral("op.rs_restore_undo"));
        else
            --i;
    }
    while (back && i < start) {
        back = engine_redo(engine_.get());
        if (!back)
            reportError(QStringLiteral("op.rs_restore_redo"));
        else
            ++i;
    }
    // Whatever happened, the view and the lists show the step the engine now stands on.
    const bool shown = ensurePreview();
    syncHistory(QString(), QString());
    if (!ok || !back || !shown)
        return false;
    qInfo() << "[Native] renderState history cached"
            << "steps" << n << "generated" << generated << "elapsedMs" << timer.elapsed();
    // The keys are handed out only when every leg, the return and the final preview succeeded.
    if (stepKeys != nullptr)
        *stepKeys = keys;
    return true;
}

// Rereads the file the engine just wrote and merges the host's labels, descriptions and render
// state into it.
bool AppController::saveRecipeUiMetadata(const QString& path, const QStringList& stepKeys) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[Native] recipe ui metadata: no se pudo leer" << path;
        return false;
    }
    const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!parsed.isObject()) {
        qWarning() << "[Native] recipe ui metadata: json invalido" << path;
        return false;
    }
    QJsonObject document = parsed.object();
    const QJsonObject stack = document.value(QStringLiteral("stack")).toObject();
    const QJsonArray ops = document.value(QStringLiteral("ops")).toArray();
    QStringList labels = defaultLabels(ops);
    QStringList descriptions = defaultDescriptions(stack, ops);
    // A non-empty label from the current lists replaces the default at the same index. Current
    // lists longer than the document's steps are cut to its length.
    for (qsizetype i = 0; i < std::min(labels.size(), historyStepLabels_.size()); ++i) {
        const QString label = historyStepLabels_.at(i).trimmed();
        if (!label.isEmpty())
            labels[i] = label;
    }
    for (qsizetype i = 0; i < std::min(descriptions.size(), historyStepDescriptions_.size()); ++i) {
        const QString description = historyStepDescriptions_.at(i).trimmed();
        if (!description.isEmpty())
            descriptions[i] = description;
    }

    QJsonObject ui = document.value(QStringLiteral("ui")).toObject();
    QJsonObject featureTree = ui.value(QStringLiteral("featureTree")).toObject();
    featureTree.insert(QStringLiteral("labels"), QJsonArray::fromStringList(labels));
    featureTree.insert(QStringLiteral("details"), QJsonArray::fromStringList(descriptions));
    // Clamped into the label range; for example, index 5 with 3 labels stores 2, and a negative
    // index stores 0.
    featureTree.insert(QStringLiteral("currentIndex"),
                       std::max(0, std::min(historyCurrentIndex_, static_cast<int>(labels.size()) - 1)));
    ui.insert(QStringLiteral("featureTree"), featureTree);
    // Only the saved steps (the engine saves up to the cursor) take their previews along.
    if (!saveRenderState(path, ui, stepKeys.mid(0, labels.size()))) {
        qWarning() << "[Native] renderState: no se pudo actualizar metadata en" << path;
        setSaveWarningText(tr(QStringLiteral("notice.saved_without_previews")));
    }
    // savedAt is written after saveRenderState, so a failed render-state step still produces a
    // timestamped document.
    ui.insert(QStringLiteral("savedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    document.insert(QStringLiteral("ui"), ui);

    // Through a temporary name the file system accepts for any legal document name.
    if (!replaceFileContents(path, QJsonDocument(document).toJson(QJsonDocument::Indented))) {
        qWarning() << "[Native] recipe ui metadata: no se pudo escribir" << path;
        return false;
    }
    // Only once the new description is on disk may the files the old one named go.
    pruneRenderState(path, ui);
    return true;
}

// The order matters: checks, then the history walk, the engine's save, the ui merge and finally
// remembering the path. Only a failure up to the engine's save returns false.
bool AppController::saveRecipeAsPath(const QString& path) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    QString local = documentPathOf(path);
    if (local.isEmpty())
        return failWith(QStringLiteral("error.no_path"));
    // Cleared before any writing, so a warning from an earlier save does not linger into this one.
    setSaveWarningText(QString());
    local = withDocumentSuffix(local);
    QStringList stepKeys;
    // A walk that could not show every state, or could not come back, leaves nothing sound to save.
    if (!cacheHistoryRenderStates(&stepKeys)) {
        qWarning() << "[Native] renderState: no se pudo completar cache de history antes de guardar";
        // The walk may already have reported an engine error. A generic reason is set only when no
        // error text exists yet.
        return lastErrorText_.isEmpty() ? failWith(QStringLiteral("error.history_walk")) : false;
    }
    if (!engine_save_recipe(engine_.get(), local.toUtf8().constData())) {
        reportError(QStringLiteral("op.save_stack"));
        return false;
    }
    // The engine's form is a whole document; only the labels and previews are missing from it.
    if (!saveRecipeUiMetadata(local, stepKeys))
        setSaveWarningText(tr(QStringLiteral("notice.saved_without_ui")));
    // The path is remembered and persisted only after the engine has written a document there.
    if (defaultRecipePath_ != local) {
        defaultRecipePath_ = local;
        emit defaultRecipePathChanged();
        saveSettings();
    }
    return true;
}

bool AppController::saveRecipe() {
    return saveRecipeAsPath(defaultRecipePath_);
}

// Returns the step labels and descriptions, either saved or default. Along the way it refills the
// history records and the matrix fields from the document. An unreadable document gives two empty
// lists.
std::pair<QStringList, QStringList> AppController::loadRecipeUiMetadata(const QString& path) {
    const std::optional<QJsonObject> document = readJsonObject(path);
    if (!document) {
        // The records of the previous history would relabel steps of another one.
        historyRecords_.clear();
        return {};
    }
    const QJsonObject stack = document->value(QStringLiteral("stack")).toObject();
    const QJsonArray ops = document->value(QStringLiteral("ops")).toArray();

    // Takes the snake_case key when it holds a number; otherwise it uses the camelCase key.
    const auto number = [&](const char* key, const char* otherKey) {
        const QJsonValue value = stack.value(QLatin1String(key));
        return value.isDouble() ? value : stack.value(QLatin1String(otherKey));
    };
    const int cols = number("matrix_cols", "matrixCols").toInt();
    const int rows = number("matrix_rows", "matrixRows").toInt();
    const QJsonArray cells = stack.value(QStringLiteral("cells")).toArray();
    // A matrix needs at least 2×2 cells and exactly cols×rows cell entries; for example, 3×4 needs
    // 12. Otherwise the current matrix fields are left untouched.
    const bool matrix = cols >= 2 && rows >= 2 && cells.size() == qsizetype(cols) * rows;
    const double cellThickness = stack.contains(QStringLiteral("cell_thickness_mm"))
                                     ? stack.value(QStringLiteral("cell_thickness_mm")).toDouble()
                                     : stack.value(QStringLiteral("cellThicknessMm")).toDouble();
    if (matrix) {
        matrixCols_ = cols;
        matrixRows_ = rows;
        cellThicknessMm_ = cellThickness;
        cells_.clear();
        for (const QJsonValue& cell : cells)
            cells_.append(cellMaterial(cell));
        emit stackMatrixJsonChanged();
    }

    // Records are rebuilt by step: the seed at 0 and op k at k+1. Ops that are not objects, or
    // have unknown tags, store no record at their step.
    historyRecords_.clear();
    HistoryStepRecord seed;
    seed.kind = QStringLiteral("seed");
    seed.widthMm = stack.value(QStringLiteral("width_mm")).toDouble();
    seed.lengthMm = stack.value(QStringLiteral("length_mm")).toDouble();
    if (matrix) {
        // A matrix stack has no layers: its height is its rows of cells.
        seed.matrixCols = cols;
        seed.matrixRows = rows;
        // For example, 4 rows with 0.5 mm cells give a height of 2 mm.
        seed.heightMm = rows * cellThickness;
    } else {
        seed.layers = stack.value(QStringLiteral("layers")).toInt();
        seed.heightMm =
            std::max(seed.layers, 0) * stack.value(QStringLiteral("layer_thickness_mm")).toDouble();
    }
    storeHistoryRecord(0, seed);
    for (qsizetype k = 0; k < ops.size(); ++k) {
        if (!ops.at(k).isObject())
            continue;
        const QJsonObject op = ops.at(k).toObject();
        const OperationKind* kind = operationKindOfDocumentTag(opType(op));
        if (kind == nullptr)
            continue;
        HistoryStepRecord record = operationRecord(*kind);
        kind->readDocumentOp(op, record);
        storeHistoryRecord(static_cast<int>(k) + 1, record);
    }

    const QJsonObject ui = document->value(QStringLiteral("ui")).toObject();
    // The step count includes the seed, so a document with 3 ops has 4 steps.
    loadRenderState(path, ui, static_cast<int>(ops.size()) + 1);

    const QStringList labels = defaultLabels(ops);
    const QStringList descriptions = defaultDescriptions(stack, ops);
    const QJsonObject featureTree = ui.value(QStringLiteral("featureTree")).toObject();
    const QStringList savedLabels = savedTexts(featureTree.value(QStringLiteral("labels")));
    const QStringList savedDescriptions = savedTexts(featureTree.value(QStringLiteral("details")));
    // Each saved list is used only if every entry was a non-empty text and its count matches the
    // document's steps. Otherwise the defaults are used.
    return {savedLabels.size() == labels.size() ? savedLabels : labels,
            savedDescriptions.size() == descriptions.size() ? savedDescriptions : descriptions};
}

// Aggregate initialization by position: these values must stay in the same order as OpenRollback's
// fields.
AppController::OpenRollback AppController::openRollback() const {
    return {previewCache_,
            historyRecords_,
            matrixCols_,
            matrixRows_,
            cellThicknessMm_,
            cells_,
            previewPath_,
            lightMeshPath_,
            darkMeshPath_,
            materialMeshesJson_,
            currentWidthMm_,
            currentHeightMm_,
            currentLengthMm_,
            currentMaterialVolumeMm3_,
            currentMaterialFillRatio_,
            sandCoreX_,
            sandCoreY_,
            bevelSideAThicknessMm_,
            bevelSideBThicknessMm_};
}

// Each group is written back and signalled only when it differs from the current value, so an open
// that changed nothing emits nothing.
void AppController::rollBackOpen(const OpenRollback& saved) {
    previewCache_ = saved.previewCache;
    historyRecords_ = saved.historyRecords;
    if (matrixCols_ != saved.matrixCols || matrixRows_ != saved.matrixRows ||
        cellThicknessMm_ != saved.cellThicknessMm || cells_ != saved.cells) {
        matrixCols_ = saved.matrixCols;
        matrixRows_ = saved.matrixRows;
        cellThicknessMm_ = saved.cellThicknessMm;
        cells_ = saved.cells;
        emit stackMatrixJsonChanged();
    }
    setPreviewPath(saved.previewPath);
    setSingleMeshPaths(saved.lightMeshPath, saved.darkMeshPath);
    setMaterialMeshesJson(saved.materialMeshesJson);
    // Set as they were, without the re-limiting that new dimensions bring.
    if (currentWidthMm_ != saved.widthMm || currentHeightMm_ != saved.heightMm ||
        currentLengthMm_ != saved.lengthMm) {
        currentWidthMm_ = saved.widthMm;
        currentHeightMm_ = saved.heightMm;
        currentLengthMm_ = saved.lengthMm;
        emit currentDimensionsChanged();
    }
    if (currentMaterialVolumeMm3_ != saved.volumeMm3 || currentMaterialFillRatio_ != saved.fillRatio) {
        currentMaterialVolumeMm3_ = saved.volumeMm3;
        currentMaterialFillRatio_ = saved.fillRatio;
        emit currentMaterialStatsChanged();
    }
    // written makes the four values share a single saveSettings call, and only when at least one
    // of them changed.
    bool written = false;
    const auto restore = [&](double& member, double value, void (AppController::*changed)()) {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
        written = true;
    };
    restore(sandCoreX_, saved.sandCoreX, &AppController::sandCoreXChanged);
    restore(sandCoreY_, saved.sandCoreY, &AppController::sandCoreYChanged);
    restore(bevelSideAThicknessMm_, saved.bevelSideA, &AppController::bevelSideAThicknessMmChanged);
    restore(bevelSideBThicknessMm_, saved.bevelSideB, &AppController::bevelSideBThicknessMmChanged);
    if (written)
        saveSettings();
}

bool AppController::loadRecipeFromPath(const QString& path) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    const QString local = documentPathOf(path);
    if (local.isEmpty())
        return failWith(QStringLiteral("error.no_path"));
    const QFileInfo info(local);
    qInfo() << "[Native] load stack file"
            << "path" << local << "exists" << info.exists() << "bytes"
            << (info.exists() ? info.size() : qint64(-1)) << "lastModified"
            << (info.exists() ? info.lastModified().toString(Qt::ISODateWithMs) : QStringLiteral("n/a"));

    // The document is rebuilt in an engine of its own, which takes the current one's place only once
    // the document is on show: a document the engine accepts but the preview cannot show leaves the
    // history, the lists, the matrix and the view as they were.
    std::unique_ptr<Engine, EngineDeleter> other(engine_new()); // then the current one, kept aside
    // The new engine is given the current GPU choice before it loads anything.
    engine_set_gpu_enabled(other.get(), gpuForVoxelsEnabled_);
    // From here, other holds the previous engine.
    std::swap(engine_, other);
    // The snapshot is taken before anything in the controller changes.
    const OpenRollback saved = openRollback();
    if (!engine_load_recipe(engine_.get(), local.toUtf8().constData())) {
        reportError(QStringLiteral("op.load_stack"));
        // The rejected engine, now in other, is freed when the function returns.
        std::swap(engine_, other);
        return false;
    }
    // Grid sizes and dimensions are read only for the log; -1 marks a value the engine did not
    // give.
    uint32_t nx = 0, ny = 0, nz = 0;
    qint64 gx = -1, gy = -1, gz = -1;
    if (engine_grid_dims(engine_.get(), &nx, &ny, &nz) && nx > 0 && ny > 0 && nz > 0) {
        gx = nx;
        gy = ny;
        gz = nz;
    }
    double w = -1.0, h = -1.0, l = -1.0;
    if (!engine_current_dimensions_mm(engine_.get(), &w, &h, &l))
        w = h = l = -1.0;
    qInfo() << "[Native] load stack dims"
            << "path" << local << "grid" << gx << gy << gz << "dimsMm" << w << h << l;
    // The cached previews belong to the previous engine's states. If the render below fails,
    // rollBackOpen restores them.
    previewCache_.clear();
    const auto [labels, descriptions] = loadRecipeUiMetadata(local);
    if (!renderPreview()) {
        // The old engine returns first, then the host state the metadata load changed is put back.
        std::swap(engine_, other);
        rollBackOpen(saved);
        return false;
    }
    // The new engine may not have enabled the GPU, so the property follows what the engine
    // reports.
    if (gpuForVoxelsEnabled_ && !engine_gpu_enabled(engine_.get())) {
        gpuForVoxelsEnabled_ = false;
        emit gpuForVoxelsEnabledChanged();
    }
    if (defaultRecipePath_ != local) {
        defaultRecipePath_ = local;
        emit defaultRecipePathChanged();
        saveSettings();
    }
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
    // Labels are empty only when the document could not be reread, and then the descriptions are
    // dropped with them.
    const QStringList newDescriptions = labels.isEmpty() ? QStringList() : descriptions;
    const bool listsChanged = historyStepLabels_ != labels || historyStepDescriptions_ != newDescriptions;
    historyStepLabels_ = labels;
    historyStepDescriptions_ = newDescriptions;
    if (listsChanged)
        emit historyChanged();
    retranslateHistoryLabels();
    syncHistory(QString(), QString());
    return true;
}

// Opens the document at the remembered path, the same one saveRecipe writes to.
bool AppController::loadRecipe() {
    return loadRecipeFromPath(defaultRecipePath_);
}
