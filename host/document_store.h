#pragma once

#include "history_step_record.h"
#include "operation_parameters.h"
#include "preview_publisher.h"
#include "render_state_folder.h"
#include "stack_config.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class EngineHandle;
class ErrorReport;
class GpuSwitch;
class HistoryStepLists;
class InterfaceLanguage;
class LengthUnits;

// Project documents: the engine writes and reads the document itself; the store adds the host's
// "ui" object (the step texts, the cursor, the render-state description) and the render-state folder
// beside it, and rebuilds an opened document in an engine of its own so a document that cannot be
// shown changes nothing.
class DocumentStore : public QObject {
    Q_OBJECT

  public:
    struct Parts {
        EngineHandle& engine;
        ErrorReport& errors;
        const InterfaceLanguage& language;
        const LengthUnits& units;
        PreviewPublisher& preview;
        HistoryStepLists& history;
        StackConfig& stack;
        OperationParameters& parameters;
        GpuSwitch& gpu;
    };
    DocumentStore(Parts parts, std::function<void()> saveSettings);

    const QString& defaultRecipePath() const { return defaultRecipePath_; }
    // The stored path, without a signal.
    void takeStoredRecipePath(const QString& path) { defaultRecipePath_ = path; }
    const QString& saveWarningText() const { return saveWarningText_; }

    // The name a project document is saved under: one ending in ".kelm" or ".stack" (any case) as it
    // is, any other with ".kelm" appended.
    static QString withDocumentSuffix(const QString& path);
    bool saveRecipeAsPath(const QString& path);
    bool loadRecipeFromPath(const QString& path);
    // Reads the stack, the step records and the render state of a document the engine has just
    // opened; returns its step labels and descriptions, saved or default.
    std::pair<QStringList, QStringList> loadRecipeUiMetadata(const QString& path);

    // The default texts of a document's steps.
    QStringList defaultLabels(const QJsonArray& ops) const;
    QStringList defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const;

    // What the previews of one document may take, in the temporary folder and again beside it.
    static constexpr qint64 kPreviewBudgetBytes = 1024ll * 1024 * 1024;
    void setPreviewBudgetBytes(qint64 bytes) { previewBudgetBytes_ = bytes; }

    // The render-state folder beside a document.
    void pruneRenderState(const QString& documentPath, const QJsonObject& ui);
    // stepGrids: the grid of each step of the opened document, step 0 first.
    void loadRenderState(const QString& documentPath, const QJsonObject& ui,
                         const QList<StepGrid>& stepGrids);

  signals:
    void defaultRecipePathChanged();
    void saveWarningTextChanged();

  private:
    // The history walk (stepKeys: per step, the cache key whose preview showed it).
    bool cacheHistoryRenderStates(QStringList* stepKeys = nullptr);
    // The engine's form with the host's "ui" object (savedUi), as the saved file's bytes; the previews
    // are copied into the render-state folder on the way (previewsSaved: all of them).
    std::optional<QByteArray> documentWithUi(const QString& path, const QByteArray& engineForm,
                                             const QStringList& stepKeys, QJsonObject* savedUi,
                                             bool* previewsSaved);
    bool saveRenderState(const QString& documentPath, QJsonObject& ui, const QStringList& stepKeys);
    QString opLabel(const QString& type) const;
    QString opDescription(const QJsonObject& op) const;
    // What opening a document changes before it knows whether the document can be shown.
    struct OpenRollback {
        PreviewCache previewCache;
        QList<HistoryStepRecord> historyRecords;
        MatrixConfig matrix;
        PreviewPublisher::Shown shown;
        OperationParameters::Values parameters;
    };
    OpenRollback openRollback() const;
    void rollBackOpen(const OpenRollback& saved);
    void setDefaultRecipePath(const QString& path);
    void setSaveWarningText(const QString& text);
    QString tr(const QString& key) const;
    QString trf(const QString& key, const QVariantList& args) const;

    Parts parts_;
    std::function<void()> saveSettings_;
    QString defaultRecipePath_;
    QString saveWarningText_;
    qint64 previewBudgetBytes_ = kPreviewBudgetBytes;
    // Steps of the last save's walk whose previews were left out for the budget.
    int skippedPreviews_ = 0;
};
