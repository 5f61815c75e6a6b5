/*
 * Reads and writes the controller's stored choices in a platform-native QSettings store: stack
 * defaults, the default project path, voxel resolution, GPU use, deformation and machining
 * parameters, and an optional cell matrix kept as JSON text. loadSettings bounds most values it
 * reads, copies the defaults into the live stack fields and ends by rebuilding the per-layer lists
 * from them. saveSettings writes the same keys back. The layer and matrix getters turn the
 * in-memory state into compact JSON strings for the interface. The draft helpers keep one
 * free-text editor draft under its own key in the same store.
 */
#include "app_controller.h"

#include "json_numbers.h"
#include "parameter_limits.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>

#include <brakmor_version.h>

#include <algorithm>
#include <cmath>

// One key shared by the save, load and clear draft methods below, so all three address the same
// entry.
static constexpr QLatin1String kEditorDraftKey("stack/editorDraft");

namespace {
// The second store keeps Qt's native format for the platform, whatever the INI default says.
class NativeSettings : public QSettings {
  public:
    // The organization name and the fixed application name choose where the store lives, so every
    // NativeSettings built in this file reads and writes the same store.
    NativeSettings() : QSettings(QStringLiteral(BRAKMOR_ORGANIZATION_NAME), QStringLiteral("Native")) {}
};
} // namespace

// NaN and negatives become 0.0, so a bad stored number cannot give a negative distance: -3.5 gives
// 0.0 and 2.0 stays 2.0. Positive infinity is not caught and passes through unchanged.
static double nonNegative(double value) {
    return std::isnan(value) || value < 0.0 ? 0.0 : value;
}

// A stored path has its blanks trimmed. An empty value falls back to a file in the home folder. A
// path ending in .json (in any case) has its last five characters replaced, so /a/b.JSON becomes
// /a/b.stack.
static QString defaultRecipePathFrom(const QString& stored) {
    QString path = stored.trimmed();
    if (path.isEmpty())
        return QDir::homePath() + QStringLiteral("/tarsquell-project.stack");
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path = path.left(path.size() - 5) + QStringLiteral(".stack");
    return path;
}

void AppController::loadSettings() {
    NativeSettings s;
    // A missing key falls back to the literal default; each value is then passed through clampedTo
    // with its limits range before use.
    defaultWidthMm_ =
        clampedTo(s.value(QStringLiteral("stack/defaultWidthMm"), 40.0).toDouble(), limits::stackWidthMm);
    defaultLengthMm_ =
        clampedTo(s.value(QStringLiteral("stack/defaultLengthMm"), 200.0).toDouble(), limits::stackLengthMm);
    defaultLayers_ =
        clampedTo(s.value(QStringLiteral("stack/defaultLayers"), 12).toInt(), limits::stackLayers);
    defaultLayerThicknessMm_ = clampedTo(
        s.value(QStringLiteral("stack/defaultLayerThicknessMm"), 0.8).toDouble(), limits::layerThicknessMm);

    // The member's current value is the fallback, so the path set before loading stays when the
    // key is absent.
    defaultRecipePath_ = defaultRecipePathFrom(
        s.value(QStringLiteral("project/defaultRecipePath"), defaultRecipePath_).toString());

    resolution_ =
        clampedTo(s.value(QStringLiteral("compute/resolution"), resolution_).toInt(), limits::resolution);
    // A stored true counts only when a GPU was found. Without one the flag ends false whatever the
    // store holds, and the next save writes that false back.
    gpuForVoxelsEnabled_ =
        s.value(QStringLiteral("compute/useGpu"), gpuForVoxelsEnabled_).toBool() && gpuAvailable_;
    twistTurns_ =
        clampedTo(s.value(QStringLiteral("deform/twistTurns"), twistTurns_).toDouble(), limits::twistTurns);
    sandCoreX_ = nonNegative(s.value(QStringLiteral("machining/sandCoreX"), sandCoreX_).toDouble());
    sandCoreY_ = nonNegative(s.value(QStringLiteral("machining/sandCoreY"), sandCoreY_).toDouble());
    bevelAxis_ =
        clampedTo(s.value(QStringLiteral("machining/bevelAxis"), bevelAxis_).toInt(), limits::bevelAxis);
    bevelSideAThicknessMm_ = nonNegative(
        s.value(QStringLiteral("machining/bevelSideAThicknessMm"), bevelSideAThicknessMm_).toDouble());
    bevelSideBThicknessMm_ = nonNegative(
        s.value(QStringLiteral("machining/bevelSideBThicknessMm"), bevelSideBThicknessMm_).toDouble());
    // Side A is kept the thinner one: stored A=3.0, B=1.5 are swapped to A=1.5, B=3.0.
    if (bevelSideBThicknessMm_ < bevelSideAThicknessMm_)
        std::swap(bevelSideAThicknessMm_, bevelSideBThicknessMm_);

    // The live stack starts from the defaults just read; rebuildLayerLists at the end reads
    // stackLayers_ and stackLayerThicknessMm_ as set here.
    stackWidthMm_ = defaultWidthMm_;
    stackLengthMm_ = defaultLengthMm_;
    stackLayers_ = defaultLayers_;
    stackLayerThicknessMm_ = defaultLayerThicknessMm_;

    // A missing key reads as 0. The test below needs both sides above 1, so a saved empty or
    // one-wide matrix leaves the current matrix as it is.
    const int storedCols = s.value(QStringLiteral("stack/matrixCols"), 0).toInt();
    const int storedRows = s.value(QStringLiteral("stack/matrixRows"), 0).toInt();
    if (storedCols > 1 && storedRows > 1) {
        // Only the upper bound of limits::matrixSide is applied here.
        matrixCols_ = std::min(storedCols, limits::matrixSide.high);
        matrixRows_ = std::min(storedRows, limits::matrixSide.high);
        cellThicknessMm_ = s.value(QStringLiteral("stack/cellThicknessMm"), 1.0).toDouble();
        const QJsonDocument doc =
            QJsonDocument::fromJson(s.value(QStringLiteral("stack/cellsJson")).toString().toUtf8());
        const QJsonArray stored = doc.array();
        // The stored array must hold exactly storedCols*storedRows entries. The product is taken
        // in qsizetype, so large stored sides cannot overflow int.
        if (doc.isArray() && stored.size() == qsizetype(storedCols) * storedRows) {
            cells_.clear();
            cells_.reserve(qsizetype(matrixCols_) * matrixRows_);
            // A stored matrix wider than the limit keeps the first cells of each stored row.
            for (int row = 0; row < matrixRows_; ++row)
                for (int col = 0; col < matrixCols_; ++col)
                    cells_.append(cellMaterial(stored.at(qsizetype(row) * storedCols + col)));
            // Emitted only when cells_ was actually replaced.
            emit stackMatrixJsonChanged();
        }
    }
    // Runs whether or not a matrix was restored, so the layer lists always match the defaults
    // copied above.
    rebuildLayerLists();
}

// Writes every key loadSettings reads except the editor draft. An empty matrix is written too (0
// columns, 0 rows, []), and loadSettings skips it through its greater-than-1 test.
void AppController::saveSettings() {
    NativeSettings s;
    s.setValue(QStringLiteral("stack/defaultWidthMm"), defaultWidthMm_);
    s.setValue(QStringLiteral("stack/defaultLengthMm"), defaultLengthMm_);
    s.setValue(QStringLiteral("stack/defaultLayers"), defaultLayers_);
    s.setValue(QStringLiteral("stack/defaultLayerThicknessMm"), defaultLayerThicknessMm_);
    s.setValue(QStringLiteral("project/defaultRecipePath"), defaultRecipePath_);
    s.setValue(QStringLiteral("compute/resolution"), resolution_);
    s.setValue(QStringLiteral("compute/useGpu"), gpuForVoxelsEnabled_);
    s.setValue(QStringLiteral("deform/twistTurns"), twistTurns_);
    s.setValue(QStringLiteral("machining/sandCoreX"), sandCoreX_);
    s.setValue(QStringLiteral("machining/sandCoreY"), sandCoreY_);
    s.setValue(QStringLiteral("machining/bevelAxis"), bevelAxis_);
    s.setValue(QStringLiteral("machining/bevelSideAThicknessMm"), bevelSideAThicknessMm_);
    s.setValue(QStringLiteral("machining/bevelSideBThicknessMm"), bevelSideBThicknessMm_);
    s.setValue(QStringLiteral("stack/matrixCols"), matrixCols_);
    s.setValue(QStringLiteral("stack/matrixRows"), matrixRows_);
    s.setValue(QStringLiteral("stack/cellThicknessMm"), cellThicknessMm_);
    // Cells go out as JSON array text, not as a QSettings list, which is the form loadSettings
    // parses back with QJsonDocument::fromJson.
    QJsonArray cells;
    for (qint32 cell : cells_)
        cells.append(cell);
    s.setValue(QStringLiteral("stack/cellsJson"),
               QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)));
}

// Every layer gets the same thickness, and material ids alternate starting with 2: for 5 layers
// the ids are 2,1,2,1,2. A zero or negative stackLayers_ leaves both lists empty.
void AppController::rebuildLayerLists() {
    layerThicknessesMm_.clear();
    layerMaterialIds_.clear();
    for (int i = 0; i < stackLayers_; ++i) {
        layerThicknessesMm_.append(stackLayerThicknessMm_);
        layerMaterialIds_.append(i % 2 == 0 ? 2 : 1);
    }
}

QString AppController::stackLayersJson() const {
    QJsonArray layers;
    // Only the shorter list's length is used, so neither list is indexed past its end if the
    // lengths differ.
    const qsizetype count = std::min(layerThicknessesMm_.size(), layerMaterialIds_.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Keys come out sorted by QJsonObject, for example
        // {"index":0,"materialId":2,"thicknessMm":0.8}.
        layers.append(QJsonObject{{QStringLiteral("index"), qint64(i)},
                                  {QStringLiteral("thicknessMm"), layerThicknessesMm_.at(i)},
                                  {QStringLiteral("materialId"), layerMaterialIds_.at(i)}});
    }
    return QString::fromUtf8(QJsonDocument(layers).toJson(QJsonDocument::Compact));
}

// The same values the settings keep, as one object. After resetStackMatrixConfig it reads
// {"cellThicknessMm":1,"cells":[],"matrixCols":0,"matrixRows":0}.
QString AppController::stackMatrixJson() const {
    QJsonArray cells;
    for (qint32 cell : cells_)
        cells.append(cell);
    const QJsonObject matrix{{QStringLiteral("matrixCols"), matrixCols_},
                             {QStringLiteral("matrixRows"), matrixRows_},
                             {QStringLiteral("cellThicknessMm"), cellThicknessMm_},
                             {QStringLiteral("cells"), cells}};
    return QString::fromUtf8(QJsonDocument(matrix).toJson(QJsonDocument::Compact));
}

// Returns to the state the settings loader treats as no matrix (sides below 2); nothing is written
// to the store here.
void AppController::resetStackMatrixConfig() {
    matrixCols_ = 0;
    matrixRows_ = 0;
    cellThicknessMm_ = 1.0;
    cells_.clear();
    emit stackMatrixJsonChanged();
}

// The layer lists are rebuilt before either signal fires, so listeners read the new JSON.
void AppController::restoreDefaultStackConfig() {
    stackWidthMm_ = defaultWidthMm_;
    stackLengthMm_ = defaultLengthMm_;
    stackLayers_ = defaultLayers_;
    stackLayerThicknessMm_ = defaultLayerThicknessMm_;
    rebuildLayerLists();
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

// Whitespace-only text is refused with false and leaves any earlier draft in place; other text is
// stored as given, untrimmed.
bool AppController::saveStackEditorDraft(const QString& json) {
    if (json.trimmed().isEmpty())
        return false;
    NativeSettings().setValue(kEditorDraftKey, json);
    return true;
}

QString AppController::loadStackEditorDraft() const {
    // Returns an empty string when no draft is stored.
    return NativeSettings().value(kEditorDraftKey).toString();
}

void AppController::clearStackEditorDraft() {
    NativeSettings().remove(kEditorDraftKey);
}
