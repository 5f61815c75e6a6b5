#include "settings/controller_settings.h"

#include "operations/json_numbers.h"
#include "operations/parameter_limits.h"
#include "platform/settings_write_failures.h"
#include "settings/native_settings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

static constexpr QLatin1String kEditorDraftGroup("stack");
static constexpr QLatin1String kEditorDraftName("editorDraft");

// Slot 0 keeps the one key earlier versions read; slot n > 0 is "editorDraft<n + 1>" beside it.
static QString editorDraftKey(int slot) {
    const QString name = slot == 0 ? QString(kEditorDraftName) : kEditorDraftName + QString::number(slot + 1);
    return QString(kEditorDraftGroup) + QLatin1Char('/') + name;
}

// The slot a key of the "stack" group names, or -1.
static int editorDraftSlot(const QString& key) {
    if (!key.startsWith(kEditorDraftName))
        return -1;
    const QStringView number = QStringView(key).mid(kEditorDraftName.size());
    if (number.isEmpty())
        return 0;
    bool ok = false;
    const int n = number.toInt(&ok);
    // only the spelling the writer gives: no sign, no leading zero
    return ok && n >= 2 && QString::number(n) == number ? n - 1 : -1;
}

static double nonNegative(double value) {
    return std::isnan(value) || value < 0.0 ? 0.0 : value;
}

QString ControllerSettings::defaultRecipePath() {
    return QDir::homePath() + QStringLiteral("/tarsquell-project.stack");
}

static QString defaultRecipePathFrom(const QString& stored) {
    QString path = stored.trimmed();
    if (path.isEmpty())
        return ControllerSettings::defaultRecipePath();
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path = path.left(path.size() - 5) + QStringLiteral(".stack");
    return path;
}

StoredSettings ControllerSettings::load(const StoredSettings& current, bool* cellsRead) {
    NativeSettings s;
    StoredSettings v = current;
    StackDefaults& d = v.defaults;
    d.widthMm =
        clampedTo(s.value(QStringLiteral("stack/defaultWidthMm"), 40.0).toDouble(), limits::stackWidthMm);
    d.lengthMm =
        clampedTo(s.value(QStringLiteral("stack/defaultLengthMm"), 200.0).toDouble(), limits::stackLengthMm);
    d.layers = clampedTo(s.value(QStringLiteral("stack/defaultLayers"), 12).toInt(), limits::stackLayers);
    d.layerThicknessMm = clampedTo(s.value(QStringLiteral("stack/defaultLayerThicknessMm"), 0.8).toDouble(),
                                   limits::layerThicknessMm);

    v.defaultRecipePath = defaultRecipePathFrom(
        s.value(QStringLiteral("project/defaultRecipePath"), current.defaultRecipePath).toString());

    v.resolution = clampedTo(s.value(QStringLiteral("compute/resolution"), current.resolution).toInt(),
                             limits::resolution);
    v.useGpu = s.value(QStringLiteral("compute/useGpu"), current.useGpu).toBool();
    OperationParameters::Values& p = v.parameters;
    p.twistTurns =
        clampedTo(s.value(QStringLiteral("deform/twistTurns"), p.twistTurns).toDouble(), limits::twistTurns);
    p.sandCoreX = nonNegative(s.value(QStringLiteral("machining/sandCoreX"), p.sandCoreX).toDouble());
    p.sandCoreY = nonNegative(s.value(QStringLiteral("machining/sandCoreY"), p.sandCoreY).toDouble());
    p.bevelAxis =
        clampedTo(s.value(QStringLiteral("machining/bevelAxis"), p.bevelAxis).toInt(), limits::bevelAxis);
    p.bevelSideAThicknessMm = nonNegative(
        s.value(QStringLiteral("machining/bevelSideAThicknessMm"), p.bevelSideAThicknessMm).toDouble());
    p.bevelSideBThicknessMm = nonNegative(
        s.value(QStringLiteral("machining/bevelSideBThicknessMm"), p.bevelSideBThicknessMm).toDouble());
    if (p.bevelSideBThicknessMm < p.bevelSideAThicknessMm)
        std::swap(p.bevelSideAThicknessMm, p.bevelSideBThicknessMm);

    *cellsRead = false;
    const int storedCols = s.value(QStringLiteral("stack/matrixCols"), 0).toInt();
    const int storedRows = s.value(QStringLiteral("stack/matrixRows"), 0).toInt();
    if (storedCols > 1 && storedRows > 1) {
        MatrixConfig& m = v.matrix;
        m.cols = std::min(storedCols, limits::matrixSide.high);
        m.rows = std::min(storedRows, limits::matrixSide.high);
        m.cellThicknessMm = s.value(QStringLiteral("stack/cellThicknessMm"), 1.0).toDouble();
        const QJsonDocument doc =
            QJsonDocument::fromJson(s.value(QStringLiteral("stack/cellsJson")).toString().toUtf8());
        const QJsonArray stored = doc.array();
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
    return v;
}

void ControllerSettings::save(const StoredSettings& v) {
    NativeSettings store;
    // Only values whose stored text changes are written: every operation saves, and a write of the
    // store rewrites and flushes the whole file to disk even when nothing in it changed.
    const auto set = [&store](const QString& key, const QVariant& value) {
        if (!store.contains(key) || store.value(key).toString() != value.toString())
            store.setValue(key, value);
    };
    set(QStringLiteral("stack/defaultWidthMm"), v.defaults.widthMm);
    set(QStringLiteral("stack/defaultLengthMm"), v.defaults.lengthMm);
    set(QStringLiteral("stack/defaultLayers"), v.defaults.layers);
    set(QStringLiteral("stack/defaultLayerThicknessMm"), v.defaults.layerThicknessMm);
    set(QStringLiteral("project/defaultRecipePath"), v.defaultRecipePath);
    set(QStringLiteral("compute/resolution"), v.resolution);
    set(QStringLiteral("compute/useGpu"), v.useGpu);
    set(QStringLiteral("deform/twistTurns"), v.parameters.twistTurns);
    set(QStringLiteral("machining/sandCoreX"), v.parameters.sandCoreX);
    set(QStringLiteral("machining/sandCoreY"), v.parameters.sandCoreY);
    set(QStringLiteral("machining/bevelAxis"), v.parameters.bevelAxis);
    set(QStringLiteral("machining/bevelSideAThicknessMm"), v.parameters.bevelSideAThicknessMm);
    set(QStringLiteral("machining/bevelSideBThicknessMm"), v.parameters.bevelSideBThicknessMm);
    set(QStringLiteral("stack/matrixCols"), v.matrix.cols);
    set(QStringLiteral("stack/matrixRows"), v.matrix.rows);
    set(QStringLiteral("stack/cellThicknessMm"), v.matrix.cellThicknessMm);
    QJsonArray cells;
    for (qint32 cell : v.matrix.cells)
        cells.append(cell);
    set(QStringLiteral("stack/cellsJson"),
        QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)));
    SettingsWriteFailures::sync(store);
}

bool ControllerSettings::saveStackEditorDraft(const QString& json, int slot) {
    if (slot < 0 || json.trimmed().isEmpty())
        return false;
    NativeSettings store;
    store.setValue(editorDraftKey(slot), json);
    SettingsWriteFailures::sync(store);
    return true;
}

QString ControllerSettings::loadStackEditorDraft(int slot) {
    if (slot < 0)
        return {};
    return NativeSettings().value(editorDraftKey(slot)).toString();
}

void ControllerSettings::clearStackEditorDraft(int slot) {
    if (slot < 0)
        return;
    NativeSettings store;
    store.remove(editorDraftKey(slot));
    SettingsWriteFailures::sync(store);
}

QList<int> ControllerSettings::storedEditorDraftSlots() {
    NativeSettings store;
    store.beginGroup(kEditorDraftGroup);
    QList<int> found;
    const QStringList keys = store.childKeys();
    for (const QString& key : keys) {
        const int slot = editorDraftSlot(key);
        if (slot >= 0 && !store.value(key).toString().isEmpty())
            found.append(slot);
    }
    std::sort(found.begin(), found.end());
    return found;
}
