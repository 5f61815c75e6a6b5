#pragma once

#include "controller/update_request.h"
#include "documents/document_step_texts.h"
#include "documents/document_store.h"
#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "engine/gpu_switch.h"
#include "history/history_step_lists.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "operations/operation_parameters.h"
#include "operations/operation_runner.h"
#include "operations/settings_writer.h"
#include "operations/stack_config.h"
#include "operations/stack_creation.h"
#include "operations/voxel_resolution.h"
#include "platform/session_preview_folder.h"
#include "platform/settings_write_failures.h"
#include "preview/preview_publisher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <brakmor_version.h>

struct StoredSettings;

// The object QML sees as the singleton `Controller`: the face of the parts it owns and wires
// together, each with its own state. It forwards the interface's properties, calls and signals to
// them: the stack configuration, the operation parameters, the GPU switch, the operation runner, the
// stack creation, the preview publisher, the history lists, the document store, the settings, the
// language and the units. Each part is handed only the others it needs, as the small interfaces they
// implement.
class AppController : public QObject, private SettingsWriter {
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
    // The settings files that were no settings text at start and were moved aside:
    // {"file": path, "movedTo": path}.
    Q_PROPERTY(QVariantList setAsideSettingsFiles READ setAsideSettingsFiles CONSTANT)
    // The settings files that could be neither read nor moved aside at start.
    Q_PROPERTY(QStringList unreadSettingsFiles READ unreadSettingsFiles CONSTANT)
    // How many unsaved matrices of other windows were dropped from the settings since the last start,
    // to keep the stored drafts within their room.
    Q_PROPERTY(int droppedEditorDrafts READ droppedEditorDrafts CONSTANT)
    // The folders where the settings cannot be saved: changes made in this run are not kept. Found at
    // start, or grown by the first failed write in a folder (a full disk).
    Q_PROPERTY(
        QStringList unsavedSettingsFolders READ unsavedSettingsFolders NOTIFY unsavedSettingsFoldersChanged)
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

    QString previewPath() const { return preview_.previewPath(); }
    QString lightMeshPath() const { return preview_.lightMeshPath(); }
    QString darkMeshPath() const { return preview_.darkMeshPath(); }
    QString materialMeshesJson() const { return preview_.materialMeshesJson(); }
    QString defaultRecipePath() const { return documents_.defaultRecipePath(); }
    QString softwareVersion() const { return QStringLiteral(BRAKMOR_VERSION); }
    double stackWidthMm() const { return stack_.stackWidthMm(); }
    double stackLengthMm() const { return stack_.stackLengthMm(); }
    int stackLayers() const { return stack_.stackLayers(); }
    double stackLayerThicknessMm() const { return stack_.stackLayerThicknessMm(); }
    double stackHeightMm() const { return stack_.stackHeightMm(); }
    double currentWidthMm() const { return preview_.currentWidthMm(); }
    double currentHeightMm() const { return preview_.currentHeightMm(); }
    double currentLengthMm() const { return preview_.currentLengthMm(); }
    double currentMaterialVolumeMm3() const { return preview_.currentMaterialVolumeMm3(); }
    double currentMaterialFillRatio() const { return preview_.currentMaterialFillRatio(); }
    QString stackLayersJson() const { return stack_.stackLayersJson(); }
    QString stackMatrixJson() const { return stack_.stackMatrixJson(); }
    int resolution() const { return resolution_.value(); }
    QString resolutionLabel() const;
    // The grid a resolution gives and the preview's largest mesh side, as the stack card shows a
    // resolution before the stack exists: {"label": "NXxNYxNZ", "previewMaxDim": n}.
    Q_INVOKABLE QVariantMap gridForResolution(double resolution) const;
    // The path or URL a project document given this one is saved under, blanks around it kept.
    Q_INVOKABLE QString documentSavePath(const QString& path) const {
        return DocumentStore::withDocumentSuffix(path);
    }
    bool gpuAvailable() const { return gpu_.gpuAvailable(); }
    QString gpuAdapter() const { return gpu_.gpuAdapter(); }
    bool gpuForVoxelsEnabled() const { return gpu_.gpuForVoxelsEnabled(); }
    double twistTurns() const { return parameters_.twistTurns(); }
    double sandCoreX() const { return parameters_.sandCoreX(); }
    double sandCoreY() const { return parameters_.sandCoreY(); }
    int bevelAxis() const { return parameters_.bevelAxis(); }
    double bevelSideAThicknessMm() const { return parameters_.bevelSideAThicknessMm(); }
    double bevelSideBThicknessMm() const { return parameters_.bevelSideBThicknessMm(); }
    int historyCurrentIndex() const { return history_.historyCurrentIndex(); }
    int historyStepCount() const { return history_.historyStepCount(); }
    QStringList historyStepLabels() const { return history_.historyStepLabels(); }
    QStringList historyStepDescriptions() const { return history_.historyStepDescriptions(); }
    QString language() const { return language_.language(); }
    QString units() const { return units_.units(); }
    QString devVersion() const { return QStringLiteral(BRAKMOR_DEV_VERSION); }
    bool releaseBuild() const { return true; }
    QString lastErrorText() const { return errors_.lastErrorText(); }
    QString saveWarningText() const { return documents_.saveWarningText(); }
    QVariantMap limits() const;
    QVariantList setAsideSettingsFiles() const { return setAsideSettingsFiles_; }
    QStringList unreadSettingsFiles() const { return unreadSettingsFiles_; }
    int droppedEditorDrafts() const { return droppedEditorDrafts_; }
    QStringList unsavedSettingsFolders() const { return unsavedSettingsFolders_; }
    QVariantList operationKinds() const;
    QVariantList sandCoreLimitsMm() const;
    QVariantList bevelLimitsMm() const;

    void setStackWidthMm(double value) { stack_.setStackWidthMm(value); }
    void setStackLengthMm(double value) { stack_.setStackLengthMm(value); }
    void setStackLayers(int value) { stack_.setStackLayers(value); }
    void setStackLayerThicknessMm(double value) { stack_.setStackLayerThicknessMm(value); }
    void setResolution(int value);
    void setGpuForVoxelsEnabled(bool value);
    void setTwistTurns(double value) { parameters_.setTwistTurns(value); }
    void setSandCoreX(double value) { parameters_.setSandCoreX(value); }
    void setSandCoreY(double value) { parameters_.setSandCoreY(value); }
    void setBevelAxis(int value) { parameters_.setBevelAxis(value); }
    void setBevelSideAThicknessMm(double value) { parameters_.setBevelSideAThicknessMm(value); }
    void setBevelSideBThicknessMm(double value) { parameters_.setBevelSideBThicknessMm(value); }
    void setLanguage(const QString& value);
    void setUnits(const QString& value);

    Q_INVOKABLE bool unitsImperial() const { return units_.imperial(); }
    Q_INVOKABLE QString lengthUnitSuffix() const { return units_.suffix(); }
    Q_INVOKABLE QString formatLength(double mm, int decimals) const {
        return units_.formatLength(mm, decimals);
    }
    Q_INVOKABLE QString formatLength(double mm) const { return formatLength(mm, 1); }
    Q_INVOKABLE QString tr(const QString& key) const { return language_.tr(key); }
    Q_INVOKABLE QString trf(const QString& key, const QVariantList& args) const {
        return language_.trf(key, args);
    }
    // Whether a save to path would be refused before it begins; the reason is then the last error.
    Q_INVOKABLE bool refusesSave(const QString& path);
    // replacing, as for saveRecipeAsPath: what the replace question was asked about.
    Q_INVOKABLE bool writeTextFile(const QString& path, const QString& content,
                                   const QString& replacing = QString());
    Q_INVOKABLE QString readTextFile(const QString& path);
    // "folder", "file", "other" (a pipe, a socket, a device), or "" when nothing is there; a path or a
    // file:// URL, as the file dialogs give.
    Q_INVOKABLE QString pathKind(const QString& path) const;
    // What the name leads to now (its stamp, as text): also for a file too large to read, one that
    // cannot be read, or nothing at all.
    Q_INVOKABLE QString fileStamp(const QString& path) const;
    // Whether the name a stamp was taken by holds something else now: other bytes, another file (a
    // link swapped in), or nothing (the file is gone). False for another name, or no stamp.
    Q_INVOKABLE bool fileChangedSince(const QString& path, const QString& stamp) const;
    // The copy of its old bytes that a save cut short while it wrote the file in place left; "" for none.
    Q_INVOKABLE QString copyLeftByASave(const QString& path) const;
    // Whether the folder's names can be listed (false for a folder without read or search rights).
    Q_INVOKABLE bool folderListable(const QString& path) const;
    // Entries of the folder whose names are not UTF-8: Qt cannot name them, so no list shows them.
    Q_INVOKABLE int undecodableNameCount(const QString& folder) const;
    // Makes the folder `name` in `folder` (a path or a file:// URL): "" when it was made, else why
    // not, in the interface's language. An empty name, ".", "..", a name with a separator and a name
    // in use are refused, and nothing is made.
    Q_INVOKABLE QString makeFolder(const QString& folder, const QString& name) const;
    Q_INVOKABLE void setResolutionForNewStack(int value) { applyResolution(value); }
    Q_INVOKABLE void diagLog(const QString& message);
    // The update check's request: updateReplyReceived comes only for a whole reply within its bound
    // and time; an earlier request still running is dropped.
    Q_INVOKABLE void requestUpdateReply(const QString& url) { update_.start(url); }
    Q_INVOKABLE void restoreDefaultStackConfig() { stack_.restoreDefaultStackConfig(); }
    // The editor's drafts by slot (0, the one every start restores, when none is given).
    Q_INVOKABLE bool saveStackEditorDraft(const QString& json, int slot = 0);
    Q_INVOKABLE QString loadStackEditorDraft(int slot = 0) const;
    Q_INVOKABLE void clearStackEditorDraft(int slot = 0);
    Q_INVOKABLE QList<int> storedEditorDraftSlots() const;
    // The interface's own keys ("group/key") in the application settings: the stored text, or
    // undefined when there is none; a value is stored as its text.
    Q_INVOKABLE QVariant interfaceSetting(const QString& key) const;
    Q_INVOKABLE void setInterfaceSetting(const QString& key, const QVariant& value);
    Q_INVOKABLE void resetStackMatrixConfig() { stack_.resetStackMatrixConfig(); }
    Q_INVOKABLE void retranslateHistoryLabels() { history_.retranslateHistoryLabels(); }
    Q_INVOKABLE QString helpHtmlUrl(const QString& language) const;
    Q_INVOKABLE QString licenseHtmlUrl(const QString& language) const;

    // Engine operations: each returns whether the engine took it and its preview is on show.
    Q_INVOKABLE bool createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                                           const QString& cellsJson, double widthMm, double lengthMm) {
        return stacks_.createStackFromMatrix(matrixCols, matrixRows, cellThicknessMm, cellsJson, widthMm,
                                             lengthMm);
    }
    Q_INVOKABLE bool createStackFromConfig() {
        return stacks_.createStackFromConfigValues(stack_.stackWidthMm(), stack_.stackLengthMm(),
                                                   stack_.stackLayers(), stack_.stackLayerThicknessMm());
    }
    Q_INVOKABLE bool applyTwist() { return operations_.applyTwistWith(twistTurns()); }
    Q_INVOKABLE bool applySandCore() { return operations_.applySandCoreWith(sandCoreX(), sandCoreY()); }
    Q_INVOKABLE bool applyBevel() {
        return operations_.applyBevelWith(bevelAxis(), bevelSideAThicknessMm(), bevelSideBThicknessMm());
    }
    Q_INVOKABLE bool undo() { return operations_.stepHistory(false); }
    Q_INVOKABLE bool redo() { return operations_.stepHistory(true); }
    Q_INVOKABLE bool jumpToHistoryIndex(int index) { return operations_.jumpToHistoryIndex(index); }
    Q_INVOKABLE bool discardCurrentStack() { return stacks_.discardCurrentStack(); }

    // Project documents.
    // replacing: the fileStamp of the name taken when its replace question was asked, or empty.
    Q_INVOKABLE bool saveRecipeAsPath(const QString& path, const QString& replacing = QString()) {
        return documents_.saveRecipeAsPath(path, replacing);
    }
    Q_INVOKABLE bool saveRecipe() { return saveRecipeAsPath(defaultRecipePath()); }
    Q_INVOKABLE bool loadRecipeFromPath(const QString& path) { return documents_.loadRecipeFromPath(path); }
    Q_INVOKABLE bool loadRecipe() { return loadRecipeFromPath(defaultRecipePath()); }

    // The parts, for the host's own tests and benchmarks; QML sees only the face above.
    EngineHandle& engine() { return engine_; }
    ErrorReport& errors() { return errors_; }
    OperationRunner& operations() { return operations_; }
    StackCreation& stacks() { return stacks_; }
    PreviewPublisher& preview() { return preview_; }
    HistoryStepLists& history() { return history_; }
    DocumentStore& documents() { return documents_; }
    // Per-user folder inside the system temporary folder for the log, previews and mesh sets.
    QString tempFolder() const { return tempFolder_; }
    const SessionPreviewFolder& sessionPreviews() const { return sessionPreviews_; }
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
    void updateReplyReceived(int status, const QString& body);
    void saveWarningTextChanged();
    void unsavedSettingsFoldersChanged();

  private:
    void applyResolution(int value);
    void forwardSignals();
    StoredSettings storedSettings() const;
    void loadSettings();
    // Rewrites every key of the native settings from the parts.
    void saveSettings() override;
    void noteUnsavedSettings(const QString& file);
    void storeLanguageAndUnits();

    // The engine first, so the GPU device exists before any window; every part below works on it.
    EngineHandle engine_;
    InterfaceLanguage language_;
    LengthUnits units_;
    ErrorReport errors_;
    GpuSwitch gpu_;
    StackConfig stack_;
    QString tempFolder_;
    // Each process keeps its previews in a folder of its own, live while it runs.
    SessionPreviewFolder sessionPreviews_;
    // The grid size of the next stack; fixed while one exists.
    VoxelResolution resolution_;
    PreviewPublisher preview_;
    OperationParameters parameters_;
    HistoryStepLists history_;
    DocumentStepTexts stepTexts_;
    DocumentStore documents_;
    OperationRunner operations_;
    StackCreation stacks_;
    QVariantList setAsideSettingsFiles_;
    QStringList unreadSettingsFiles_;
    int droppedEditorDrafts_ = 0;
    QStringList unsavedSettingsFolders_;
    UpdateRequest update_;
    SettingsWriteFailures settingsWrites_;
};
