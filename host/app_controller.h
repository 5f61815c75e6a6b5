#pragma once

#include "history_step_record.h"
#include "operation_kinds.h"
#include "preview_cache.h"
#include "translation_table.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <brakmor_version.h>

#include <memory>
#include <utility>

struct Engine;

// The object QML sees as `appController`. Its members are implemented in files named after their
// concern: properties, settings, translations, history lists, text files, engine operations, previews,
// documents and their render-state folders.
class AppController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewPathChanged)
    Q_PROPERTY(QString lightMeshPath READ lightMeshPath NOTIFY lightMeshPathChanged)
    Q_PROPERTY(QString darkMeshPath READ darkMeshPath NOTIFY darkMeshPathChanged)
    Q_PROPERTY(QString materialMeshesJson READ materialMeshesJson NOTIFY materialMeshesJsonChanged)
    Q_PROPERTY(QString defaultRecipePath READ defaultRecipePath NOTIFY defaultRecipePathChanged)
    Q_PROPERTY(QString softwareVersion READ softwareVersion CONSTANT)
    Q_PROPERTY(double stackWidthMm READ stackWidthMm WRITE setStackWidthMm NOTIFY stackConfigChanged)
    Q_PROPERTY(double stackLengthMm READ stackLengthMm WRITE setStackLengthMm NOTIFY stackConfigChanged)
    Q_PROPERTY(int stackLayers READ stackLayers WRITE setStackLayers NOTIFY stackConfigChanged)
    Q_PROPERTY(double stackLayerThicknessMm READ stackLayerThicknessMm WRITE setStackLayerThicknessMm NOTIFY
                   stackConfigChanged)
    Q_PROPERTY(double stackHeightMm READ stackHeightMm NOTIFY stackConfigChanged)
    Q_PROPERTY(double currentWidthMm READ currentWidthMm NOTIFY currentDimensionsChanged)
    Q_PROPERTY(double currentHeightMm READ currentHeightMm NOTIFY currentDimensionsChanged)
    Q_PROPERTY(double currentLengthMm READ currentLengthMm NOTIFY currentDimensionsChanged)
    Q_PROPERTY(
        double currentMaterialVolumeMm3 READ currentMaterialVolumeMm3 NOTIFY currentMaterialStatsChanged)
    Q_PROPERTY(
        double currentMaterialFillRatio READ currentMaterialFillRatio NOTIFY currentMaterialStatsChanged)
    Q_PROPERTY(QString stackLayersJson READ stackLayersJson NOTIFY stackLayersJsonChanged)
    Q_PROPERTY(QString stackMatrixJson READ stackMatrixJson NOTIFY stackMatrixJsonChanged)
    Q_PROPERTY(int resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel NOTIFY resolutionChanged)
    Q_PROPERTY(bool gpuAvailable READ gpuAvailable NOTIFY gpuInfoChanged)
    Q_PROPERTY(QString gpuAdapter READ gpuAdapter NOTIFY gpuInfoChanged)
    Q_PROPERTY(bool gpuForVoxelsEnabled READ gpuForVoxelsEnabled WRITE setGpuForVoxelsEnabled NOTIFY
                   gpuForVoxelsEnabledChanged)
    Q_PROPERTY(double twistTurns READ twistTurns WRITE setTwistTurns NOTIFY twistTurnsChanged)
    Q_PROPERTY(double sandCoreX READ sandCoreX WRITE setSandCoreX NOTIFY sandCoreXChanged)
    Q_PROPERTY(double sandCoreY READ sandCoreY WRITE setSandCoreY NOTIFY sandCoreYChanged)
    Q_PROPERTY(int bevelAxis READ bevelAxis WRITE setBevelAxis NOTIFY bevelAxisChanged)
    Q_PROPERTY(double bevelSideAThicknessMm READ bevelSideAThicknessMm WRITE setBevelSideAThicknessMm NOTIFY
                   bevelSideAThicknessMmChanged)
    Q_PROPERTY(double bevelSideBThicknessMm READ bevelSideBThicknessMm WRITE setBevelSideBThicknessMm NOTIFY
                   bevelSideBThicknessMmChanged)
    Q_PROPERTY(int historyCurrentIndex READ historyCurrentIndex NOTIFY historyChanged)
    Q_PROPERTY(int historyStepCount READ historyStepCount NOTIFY historyChanged)
    Q_PROPERTY(QStringList historyStepLabels READ historyStepLabels NOTIFY historyChanged)
    Q_PROPERTY(QStringList historyStepDescriptions READ historyStepDescriptions NOTIFY historyChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString units READ units WRITE setUnits NOTIFY unitsChanged)
    Q_PROPERTY(QString devVersion READ devVersion CONSTANT)
    Q_PROPERTY(bool releaseBuild READ releaseBuild CONSTANT)
    // Why the last failed open, save, rebuild, operation or file read failed, in the interface's
    // language; empty when the last such call succeeded. The failure notice shows it.
    Q_PROPERTY(QString lastErrorText READ lastErrorText NOTIFY lastErrorTextChanged)
    // Set when a save wrote the document but not its history labels or previews; empty when a save
    // starts.
    Q_PROPERTY(QString saveWarningText READ saveWarningText NOTIFY saveWarningTextChanged)
    // The ranges the stack and its operations are held to, by name: {"min": low, "max": high}.
    Q_PROPERTY(QVariantMap limits READ limits CONSTANT)
    // One row per operation: its "kind" (the history record's and the interface's name), its
    // "documentTag" and its "labelKey".
    Q_PROPERTY(QVariantList operationKinds READ operationKinds CONSTANT)
    // The most a sand core may reach on X and Y, and a bevel side on axis 0 and 1, for the current
    // dimensions.
    Q_PROPERTY(QVariantList sandCoreLimitsMm READ sandCoreLimitsMm NOTIFY currentDimensionsChanged)
    Q_PROPERTY(QVariantList bevelLimitsMm READ bevelLimitsMm NOTIFY currentDimensionsChanged)

  public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    QString previewPath() const { return previewPath_; }
    QString lightMeshPath() const { return lightMeshPath_; }
    QString darkMeshPath() const { return darkMeshPath_; }
    QString materialMeshesJson() const { return materialMeshesJson_; }
    QString defaultRecipePath() const { return defaultRecipePath_; }
    QString softwareVersion() const;
    double stackWidthMm() const { return stackWidthMm_; }
    double stackLengthMm() const { return stackLengthMm_; }
    int stackLayers() const { return stackLayers_; }
    double stackLayerThicknessMm() const { return stackLayerThicknessMm_; }
    double stackHeightMm() const;
    double currentWidthMm() const { return currentWidthMm_; }
    double currentHeightMm() const { return currentHeightMm_; }
    double currentLengthMm() const { return currentLengthMm_; }
    double currentMaterialVolumeMm3() const { return currentMaterialVolumeMm3_; }
    double currentMaterialFillRatio() const { return currentMaterialFillRatio_; }
    QString stackLayersJson() const;
    QString stackMatrixJson() const;
    int resolution() const { return resolution_; }
    QString resolutionLabel() const;
    bool gpuAvailable() const { return gpuAvailable_; }
    QString gpuAdapter() const { return gpuAdapter_; }
    bool gpuForVoxelsEnabled() const { return gpuForVoxelsEnabled_; }
    double twistTurns() const { return twistTurns_; }
    double sandCoreX() const { return sandCoreX_; }
    double sandCoreY() const { return sandCoreY_; }
    int bevelAxis() const { return bevelAxis_; }
    double bevelSideAThicknessMm() const { return bevelSideAThicknessMm_; }
    double bevelSideBThicknessMm() const { return bevelSideBThicknessMm_; }
    int historyCurrentIndex() const { return historyCurrentIndex_; }
    int historyStepCount() const { return historyStepCount_; }
    QStringList historyStepLabels() const { return historyStepLabels_; }
    QStringList historyStepDescriptions() const { return historyStepDescriptions_; }
    QString language() const { return language_; }
    QString units() const { return units_; }
    QString devVersion() const { return QStringLiteral(BRAKMOR_DEV_VERSION); }
    bool releaseBuild() const { return true; }
    QString lastErrorText() const { return lastErrorText_; }
    QString saveWarningText() const { return saveWarningText_; }
    QVariantMap limits() const;
    QVariantList operationKinds() const;
    QVariantList sandCoreLimitsMm() const;
    QVariantList bevelLimitsMm() const;

    void setStackWidthMm(double value);
    void setStackLengthMm(double value);
    void setStackLayers(int value);
    void setStackLayerThicknessMm(double value);
    void setResolution(int value);
    void setGpuForVoxelsEnabled(bool value);
    void setTwistTurns(double value);
    void setSandCoreX(double value);
    void setSandCoreY(double value);
    void setBevelAxis(int value);
    void setBevelSideAThicknessMm(double value);
    void setBevelSideBThicknessMm(double value);
    void setLanguage(const QString& value);
    void setUnits(const QString& value);

    Q_INVOKABLE bool unitsImperial() const;
    Q_INVOKABLE QString lengthUnitSuffix() const;
    Q_INVOKABLE QString formatLength(double mm, int decimals) const;
    Q_INVOKABLE QString formatLength(double mm) const { return formatLength(mm, 1); }
    Q_INVOKABLE QString tr(const QString& key) const;
    Q_INVOKABLE QString trf(const QString& key, const QVariantList& args) const;
    Q_INVOKABLE bool writeTextFile(const QString& path, const QString& content);
    Q_INVOKABLE QString readTextFile(const QString& path);
    // "folder", "file", or "" when nothing is there; a path or a file:// URL, as the file dialogs give.
    Q_INVOKABLE QString pathKind(const QString& path) const;
    Q_INVOKABLE void setResolutionForNewStack(int value);
    Q_INVOKABLE void diagLog(const QString& message);
    Q_INVOKABLE void restoreDefaultStackConfig();
    Q_INVOKABLE bool saveStackEditorDraft(const QString& json);
    Q_INVOKABLE QString loadStackEditorDraft() const;
    Q_INVOKABLE void clearStackEditorDraft();
    Q_INVOKABLE void resetStackMatrixConfig();
    Q_INVOKABLE void retranslateHistoryLabels();
    Q_INVOKABLE QString helpHtmlUrl(const QString& language) const;
    Q_INVOKABLE QString licenseHtmlUrl(const QString& language) const;

    // Engine operations: each returns whether the engine took it and its preview is on show.
    Q_INVOKABLE bool createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                                           const QString& cellsJson, int widthMm, int lengthMm);
    Q_INVOKABLE bool createStackFromConfig();
    Q_INVOKABLE bool applyTwist();
    Q_INVOKABLE bool applySandCore();
    Q_INVOKABLE bool applyBevel();
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();
    Q_INVOKABLE bool jumpToHistoryIndex(int index);
    Q_INVOKABLE bool discardCurrentStack();

    // Project documents.
    Q_INVOKABLE bool saveRecipeAsPath(const QString& path);
    Q_INVOKABLE bool saveRecipe();
    Q_INVOKABLE bool loadRecipeFromPath(const QString& path);
    Q_INVOKABLE bool loadRecipe();

    bool applyTwistWith(double turns);
    bool applySandCoreWith(double coreX, double coreY);
    bool applyBevelWith(int axis, double sideA, double sideB);
    bool createStackFromConfigValues(double widthMm, double lengthMm, int layers, double layerThicknessMm);
    bool createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                           const QList<int>& materialIds, const QString& label);
    QString backendName(int execMode) const;

    // Preview refresh and its cache, keyed "<state id>|<resolution>".
    bool renderPreview();
    bool export3DPreview();
    int previewMaxDim() const;
    bool syncMaterialStats();
    void setCurrentDimensions(double width, double height, double length);
    void setMaterialStats(double volumeMm3, double fillRatio);
    QString stateKey() const;
    bool restoreFromCache(const QString& key);
    bool applyCacheEntry(const QString& key, PreviewCacheEntry entry);
    void storeCacheEntry(const QString& key);
    const PreviewCache& previewCache() const { return previewCache_; }
    quint64 previewCounter() const { return previewCounter_; }

    // Documents: the history walk (stepKeys: per step, the cache key whose preview showed it), the
    // host's "ui" object and the default texts of a document's steps.
    bool cacheHistoryRenderStates(QStringList* stepKeys = nullptr);
    bool ensurePreview();
    bool saveRecipeUiMetadata(const QString& path, const QStringList& stepKeys);
    std::pair<QStringList, QStringList> loadRecipeUiMetadata(const QString& path);
    QStringList defaultLabels(const QJsonArray& ops) const;
    QStringList defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const;
    QString opLabel(const QString& type) const;
    QString opDescription(const QJsonObject& op) const;

    // Render-state folder beside a document.
    bool saveRenderState(const QString& documentPath, QJsonObject& ui, const QStringList& stepKeys);
    void pruneRenderState(const QString& documentPath, const QJsonObject& ui);
    void loadRenderState(const QString& documentPath, const QJsonObject& ui, int stepCount);

    // Used by the engine operations, previews and documents built on top of this class.
    Engine* engineHandle() const { return engine_.get(); }
    void loadSettings();
    void saveSettings();
    void rebuildLayerLists();
    // Logs the engine's error for the operation and keeps it as the last error text.
    void reportError(const QString& operationKey);
    // The reason of a failure the host finds itself (translation key); returns false.
    bool failWith(const QString& reasonKey);
    // A fallible call begins: the error text of an earlier one no longer applies.
    void clearLastError();
    void setLastErrorText(const QString& text);
    void syncHistory(const QString& label, const QString& description);
    void resetHistoryLabels(const QString& label, const QString& description);
    void storeHistoryRecord(int index, const HistoryStepRecord& record);
    QString recordLabel(const HistoryStepRecord& record) const;
    QString recordDescription(const HistoryStepRecord& record) const;
    LengthText lengthText() const;
    // The history lists and the record of a step an operation has just added.
    void addOperationStep(const HistoryStepRecord& record);
    // The lists and records of a new stack: its seed step and its stack step, both described by seed.
    void startHistory(const QString& label, const QString& description, HistoryStepRecord seed);
    // Undo (false) or redo (true) one step, then the preview and the lists.
    bool stepHistory(bool forward);
    // Per-user folder inside the system temporary folder for the log, previews and mesh sets.
    QString tempFolder() const { return tempFolder_; }
    QString diagLogPath() const;

  signals:
    void previewPathChanged();
    void lightMeshPathChanged();
    void darkMeshPathChanged();
    void materialMeshesJsonChanged();
    void defaultRecipePathChanged();
    void stackConfigChanged();
    void currentDimensionsChanged();
    void currentMaterialStatsChanged();
    void resolutionChanged();
    void gpuInfoChanged();
    void gpuForVoxelsEnabledChanged();
    void twistTurnsChanged();
    void sandCoreXChanged();
    void sandCoreYChanged();
    void bevelAxisChanged();
    void bevelSideAThicknessMmChanged();
    void bevelSideBThicknessMmChanged();
    void historyChanged();
    void stackLayersJsonChanged();
    void stackMatrixJsonChanged();
    void languageChanged();
    void unitsChanged();
    void lastErrorTextChanged();
    void saveWarningTextChanged();

  private:
    struct EngineDeleter {
        void operator()(Engine* engine) const;
    };
    // What opening a document changes before it knows whether the document can be shown.
    struct OpenRollback {
        PreviewCache previewCache;
        QList<HistoryStepRecord> historyRecords;
        int matrixCols = 0;
        int matrixRows = 0;
        double cellThicknessMm = 0.0;
        QList<qint32> cells;
        QString previewPath, lightMeshPath, darkMeshPath, materialMeshesJson;
        double widthMm = 0.0, heightMm = 0.0, lengthMm = 0.0, volumeMm3 = 0.0, fillRatio = 0.0;
        double sandCoreX = 0.0, sandCoreY = 0.0, bevelSideA = 0.0, bevelSideB = 0.0;
    };
    OpenRollback openRollback() const;
    void rollBackOpen(const OpenRollback& saved);

    void readGpuInfo();
    void switchGpuOnWhenAvailable();
    void applyBevelRule(double sideA, double sideB);
    void applyResolution(int value);
    void loadTranslations(const QString& code);
    void logOperationMetrics(const char* computeLine) const;
    QString restoreKeyFromCache(const QString& key);
    void setPreviewPath(const QString& value);
    void setMaterialMeshesJson(const QString& value);
    void setSingleMeshPaths(const QString& light, const QString& dark);
    void withdrawPreview();
    void setSaveWarningText(const QString& text);

    std::unique_ptr<Engine, EngineDeleter> engine_;
    QString previewPath_;
    QString lightMeshPath_;
    QString darkMeshPath_;
    QString materialMeshesJson_ = QStringLiteral("[]");
    double stackWidthMm_ = 40.0;
    double stackLengthMm_ = 200.0;
    int stackLayers_ = 12;
    double stackLayerThicknessMm_ = 0.8;
    double currentWidthMm_ = 40.0;
    double currentHeightMm_ = 9.6;
    double currentLengthMm_ = 200.0;
    double currentMaterialVolumeMm3_ = 76800.0;
    double currentMaterialFillRatio_ = 1.0;
    double defaultWidthMm_ = 40.0;
    double defaultLengthMm_ = 200.0;
    int defaultLayers_ = 12;
    double defaultLayerThicknessMm_ = 0.8;
    int resolution_ = 55;
    bool gpuAvailable_ = false;
    QString gpuBackend_;
    QString gpuAdapter_;
    bool gpuForVoxelsEnabled_ = false;
    double twistTurns_ = 2.0;
    double sandCoreX_ = 6.0;
    double sandCoreY_ = 0.0;
    int bevelAxis_ = 0;
    double bevelSideAThicknessMm_ = 8.0;
    double bevelSideBThicknessMm_ = 4.0;
    quint64 previewCounter_ = 0;
    PreviewCache previewCache_;
    int historyCurrentIndex_ = 0;
    int historyStepCount_ = 0;
    QStringList historyStepLabels_;
    QStringList historyStepDescriptions_;
    QList<HistoryStepRecord> historyRecords_;
    QList<double> layerThicknessesMm_;
    QList<qint32> layerMaterialIds_;
    int matrixCols_ = 0;
    int matrixRows_ = 0;
    double cellThicknessMm_ = 0.0;
    QList<qint32> cells_;
    QString defaultRecipePath_;
    QString language_ = QStringLiteral("es");
    QString units_ = QStringLiteral("metric");
    TranslationTable translations_;
    QString tempFolder_;
    QString lastErrorText_;
    QString saveWarningText_;
};
