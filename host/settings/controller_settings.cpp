/*
 * Reads and writes the controller's stored settings in the native settings store: stack defaults,
 * recipe path, resolution, GPU use, operation parameters, the material matrix, the bar size and
 * numbered stack editor drafts. load starts from the given current values and takes each stored
 * value that is present, bringing it into its limits or flooring it at zero. save writes back only
 * keys whose text changed and then syncs once. Each draft write lets EditorDraftRoom make room and
 * keep its bookkeeping, and ends in a sync.
 */
#include "settings/controller_settings.h"

#include "operations/json_numbers.h"
#include "operations/parameter_limits.h"
#include "platform/settings_write_failures.h"
#include "settings/editor_draft_room.h"
#include "settings/native_settings.h"
#include "settings/settings_keys.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

// NaN and negatives become zero, e.g. -2.5 gives 0.0 while 3.0 stays 3.0.
static double nonNegative(double value) {
    return std::isnan(value) || value < 0.0 ? 0.0 : value;
}

QString ControllerSettings::defaultRecipePath() {
    return QDir::homePath() + QStringLiteral("/tarsquell-project.stack");
}

// Blank or whitespace text gives the default path, and a ".json" ending in any case becomes
// ".stack", e.g. "/a/b.JSON" gives "/a/b.stack".
static QString defaultRecipePathFrom(const QString& stored) {
    QString path = stored.trimmed();
    if (path.isEmpty())
        return ControllerSettings::defaultRecipePath();
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path = path.left(path.size() - 5) + QStringLiteral(".stack");
    return path;
}

// cellsRead must not be null; it ends true only when a full cell array was read.
StoredSettings ControllerSettings::load(const StoredSettings& current, bool* cellsRead) {
    NativeSettings s;
    StoredSettings v = current;
    StackDefaults& d = v.defaults;
    // The stack defaults fall back to fixed values (40, 200, 12, 0.8) when their keys are missing,
    // while the other fields below fall back to the current values.
    d.widthMm = clampedTo(s.value(native_keys::defaultWidthMm, 40.0).toDouble(), limits::stackWidthMm);
    d.lengthMm = clampedTo(s.value(native_keys::defaultLengthMm, 200.0).toDouble(), limits::stackLengthMm);
    d.layers = clampedTo(s.value(native_keys::defaultLayers, 12).toInt(), limits::stackLayers);
    d.layerThicknessMm =
        clampedTo(s.value(native_keys::defaultLayerThicknessMm, 0.8).toDouble(), limits::layerThicknessMm);

    v.defaultRecipePath =
        defaultRecipePathFrom(s.value(native_keys::defaultRecipePath, current.defaultRecipePath).toString());

    v.resolution =
        clampedTo(s.value(native_keys::resolution, current.resolution).toInt(), limits::resolution);
    v.useGpu = s.value(native_keys::useGpu, current.useGpu).toBool();
    OperationParameters::Values& p = v.parameters;
    p.twistTurns = clampedTo(s.value(native_keys::twistTurns, p.twistTurns).toDouble(), limits::twistTurns);
    p.sandCoreX = nonNegative(s.value(native_keys::sandCoreX, p.sandCoreX).toDouble());
    p.sandCoreY = nonNegative(s.value(native_keys::sandCoreY, p.sandCoreY).toDouble());
    p.bevelAxis = clampedTo(s.value(native_keys::bevelAxis, p.bevelAxis).toInt(), limits::bevelAxis);
    p.bevelSideAThicknessMm =
        nonNegative(s.value(native_keys::bevelSideAThicknessMm, p.bevelSideAThicknessMm).toDouble());
    p.bevelSideBThicknessMm =
        nonNegative(s.value(native_keys::bevelSideBThicknessMm, p.bevelSideBThicknessMm).toDouble());
    // Keeps side A no thicker than side B, e.g. A 3.0 and B 1.0 become A 1.0 and B 3.0.
    if (p.bevelSideBThicknessMm < p.bevelSideAThicknessMm)
        std::swap(p.bevelSideAThicknessMm, p.bevelSideBThicknessMm);

    *cellsRead = false;
    const int storedCols = s.value(native_keys::matrixCols, 0).toInt();
    const int storedRows = s.value(native_keys::matrixRows, 0).toInt();
    // A matrix is read only when both sides are above 1; otherwise the current matrix stays as it
    // is.
    if (storedCols > 1 && storedRows > 1) {
        MatrixConfig& m = v.matrix;
        m.cols = std::min(storedCols, limits::matrixSide.high);
        m.rows = std::min(storedRows, limits::matrixSide.high);
        m.cellThicknessMm = s.value(native_keys::cellThicknessMm, 1.0).toDouble();
        const QJsonDocument doc =
            QJsonDocument::fromJson(s.value(native_keys::cellsJson).toString().toUtf8());
        const QJsonArray stored = doc.array();
        // The array must hold exactly storedCols × storedRows cells, e.g. 12 for 4 × 3. Otherwise
        // the cells stay as they were and cellsRead stays false.
        if (doc.isArray() && stored.size() == qsizetype(storedCols) * storedRows) {
            m.cells.clear();
            m.cells.reserve(qsizetype(m.cols) * m.rows);
            // A stored matrix wider than the limit keeps the first cells of each stored row.
            for (int row = 0; row < m.rows; ++row)
                for (int col = 0; col < m.cols; ++col)
                    m.cells.append(materialIdOf(stored.at(qsizetype(row) * storedCols + col)));
            *cellsRead = true;
        }
    }
    // The bar defaults to the default width and length; a stored bar size is taken only together
    // with stored cells and only when both of its keys exist.
    v.bar = {d.widthMm, d.lengthMm};
    if (*cellsRead && s.contains(native_keys::matrixWidthMm) && s.contains(native_keys::matrixLengthMm))
        v.bar = {clampedTo(s.value(native_keys::matrixWidthMm).toDouble(), limits::stackWidthMm),
                 clampedTo(s.value(native_keys::matrixLengthMm).toDouble(), limits::stackLengthMm)};
    return v;
}

void ControllerSettings::save(const StoredSettings& v) {
    NativeSettings store;
    // Only values whose stored text changes are written: every operation saves, and a write of the
    // store rewrites and flushes the whole file to disk even when nothing in it changed.
    const auto set = [&store](QLatin1String key, const QVariant& value) {
        // A missing key is always written. A stored "40" against the value 40.0 compares equal as
        // text and is skipped.
        if (!store.contains(key) || store.value(key).toString() != value.toString())
            store.setValue(key, value);
    };
    set(native_keys::defaultWidthMm, v.defaults.widthMm);
    set(native_keys::defaultLengthMm, v.defaults.lengthMm);
    set(native_keys::defaultLayers, v.defaults.layers);
    set(native_keys::defaultLayerThicknessMm, v.defaults.layerThicknessMm);
    set(native_keys::defaultRecipePath, v.defaultRecipePath);
    set(native_keys::resolution, v.resolution);
    set(native_keys::useGpu, v.useGpu);
    set(native_keys::twistTurns, v.parameters.twistTurns);
    set(native_keys::sandCoreX, v.parameters.sandCoreX);
    set(native_keys::sandCoreY, v.parameters.sandCoreY);
    set(native_keys::bevelAxis, v.parameters.bevelAxis);
    set(native_keys::bevelSideAThicknessMm, v.parameters.bevelSideAThicknessMm);
    set(native_keys::bevelSideBThicknessMm, v.parameters.bevelSideBThicknessMm);
    set(native_keys::matrixCols, v.matrix.cols);
    set(native_keys::matrixRows, v.matrix.rows);
    set(native_keys::cellThicknessMm, v.matrix.cellThicknessMm);
    // The cells are stored as one compact JSON array text, e.g. "[1,2,3]".
    QJsonArray cells;
    for (qint32 cell : v.matrix.cells)
        cells.append(cell);
    set(native_keys::cellsJson, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)));
    set(native_keys::matrixWidthMm, v.bar.widthMm);
    set(native_keys::matrixLengthMm, v.bar.lengthMm);
    // One sync after all the settings, instead of one per key.
    SettingsWriteFailures::sync(store);
}

bool ControllerSettings::saveStackEditorDraft(const QString& json, int slot) {
    // A negative slot or blank text is refused before the store is opened.
    if (slot < 0 || json.trimmed().isEmpty())
        return false;
    NativeSettings store;
    // When no room can be made, the draft is not written and false is returned.
    if (!EditorDraftRoom::makeRoom(store, slot, json))
        return false;
    store.setValue(native_keys::editorDraftKey(slot), json);
    EditorDraftRoom::noteWritten(store, slot);
    SettingsWriteFailures::sync(store);
    return true;
}

QString ControllerSettings::loadStackEditorDraft(int slot) {
    if (slot < 0)
        return {};
    // A slot without a draft gives an empty string.
    return NativeSettings().value(native_keys::editorDraftKey(slot)).toString();
}

void ControllerSettings::clearStackEditorDraft(int slot) {
    if (slot < 0)
        return;
    NativeSettings store;
    store.remove(native_keys::editorDraftKey(slot));
    EditorDraftRoom::noteCleared(store, slot);
    SettingsWriteFailures::sync(store);
}

int ControllerSettings::takeDroppedEditorDrafts() {
    NativeSettings store;
    // The store is synced only when there was a dropped count to take.
    const int dropped = EditorDraftRoom::takeDroppedCount(store);
    if (dropped > 0)
        SettingsWriteFailures::sync(store);
    return dropped;
}

QList<int> ControllerSettings::storedEditorDraftSlots() {
    NativeSettings store;
    store.beginGroup(QStringLiteral("stack"));
    QList<int> found;
    const QStringList keys = store.childKeys();
    for (const QString& key : keys) {
        // childKeys are relative to the group, so "stack/" is added back before the slot is
        // parsed; keys that are not drafts give a negative slot and are skipped.
        const int slot = native_keys::editorDraftSlot(QStringLiteral("stack/") + key);
        if (slot >= 0 && !store.value(key).toString().isEmpty())
            found.append(slot);
    }
    // Slots come back in ascending order, whatever order the store listed its keys in.
    std::sort(found.begin(), found.end());
    return found;
}
