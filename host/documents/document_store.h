#pragma once

#include "documents/document_file_writer.h"
#include "documents/render_state/render_state_store.h"
#include "operations/parameter_reaches.h"
#include "operations/settings_writer.h"
#include "operations/stack_config.h"
#include "preview/document_preview.h"
#include "steps/history_step_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class DocumentStepTexts;
class EngineGpuChoice;
class EngineHandle;
class ErrorReport;
class DocumentHistory;
class InterfaceLanguage;
class ParameterReaches;
class StackMatrix;

// Project documents: the engine writes and reads the document itself; the store adds the host's
// "ui" object (the step texts, the cursor, the render-state description) and the render-state folder
// beside it, and rebuilds an opened document in an engine of its own so a document that cannot be
// shown changes nothing. The interface's own files (matrix files, the worksheet) are saved here too,
// under the same lock and through the same writer.
class DocumentStore : public QObject {
    Q_OBJECT

  public:
    // The settings are written once the document's path changed.
    DocumentStore(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                  const DocumentStepTexts& texts, DocumentPreview& preview, DocumentHistory& history,
                  StackMatrix& stack, ParameterReaches& parameters, EngineGpuChoice& gpu,
                  SettingsWriter& settings);

    const QString& defaultRecipePath() const { return defaultRecipePath_; }
    // The stored path, without a signal.
    void takeStoredRecipePath(const QString& path) { defaultRecipePath_ = path; }
    const QString& saveWarningText() const { return saveWarningText_; }

    // The name a project document is saved under: one ending in ".kelm" or ".stack" (any case) as it
    // is, any other with ".kelm" appended.
    static QString withDocumentSuffix(const QString& path);
    // replacing: the stamp (as text) of what the name held when the person agreed to replace it, or
    // empty when nothing was asked; a name that leads elsewhere or holds other bytes now is refused,
    // before anything is made beside it and again under the lock right before the write.
    bool saveRecipeAsPath(const QString& path, const QString& replacing = QString());
    // The whole file at the local path replaced by bytes; false with the reason reported.
    bool writeTextFile(const QString& local, const QByteArray& bytes, const QString& replacing = QString());
    // Whether a save to local would be refused before it begins (its reason then the last error),
    // asked before the questions about replacing what the name holds.
    bool refusesSave(const QString& local);
    bool loadRecipeFromPath(const QString& path);
    // Reads the stack, the step records and the render state of a document the engine has just
    // opened; returns its step labels and descriptions, saved or default.
    std::pair<QStringList, QStringList> loadRecipeUiMetadata(const QString& path);

    // What the previews of one document may take, in the temporary folder and again beside it.
    static constexpr qint64 kPreviewBudgetBytes = kDocumentPreviewBudgetBytes;
    void setPreviewBudgetBytes(qint64 bytes) { previewBudgetBytes_ = bytes; }
    // What replaces the document's file; the file system's own unless another is handed in.
    void setFileWriter(DocumentFileWriter& writer) { writer_ = &writer; }

  signals:
    void defaultRecipePathChanged();
    void saveWarningTextChanged();

  private:
    // The document's "ui" object with the history tree as the lists show it (labels and descriptions
    // of the saved steps, the cursor).
    QJsonObject treeUi(const QJsonObject& document) const;
    // What opening a document changes before it knows whether the document can be shown.
    struct OpenRollback {
        PreviewCache previewCache;
        QList<HistoryStepRecord> historyRecords;
        MatrixConfig matrix;
        BarSize bar;
        PreviewShown shown;
        OperationValues parameters;
    };
    OpenRollback openRollback() const;
    // The document the engine has just opened, with these step texts, can be saved again at least
    // without its previews: it holds no more values than the window reads.
    bool savableWithoutPreviews(const QStringList& labels, const QStringList& descriptions) const;
    bool failSave(SaveStop why, const SaveTarget& target);
    void rollBackOpen(const OpenRollback& saved);
    void setDefaultRecipePath(const QString& path);
    void setSaveWarningText(const QString& text);
    QString tr(const QString& key) const;
    QString trf(const QString& key, const QVariantList& args) const;

    EngineHandle& engine_;
    ErrorReport& errors_;
    const InterfaceLanguage& language_;
    const DocumentStepTexts& texts_;
    DocumentPreview& preview_;
    DocumentHistory& history_;
    StackMatrix& stack_;
    ParameterReaches& parameters_;
    EngineGpuChoice& gpu_;
    SettingsWriter& settings_;
    QString defaultRecipePath_;
    QString saveWarningText_;
    qint64 previewBudgetBytes_ = kPreviewBudgetBytes;
    AtomicFileWriter atomicWriter_;
    DocumentFileWriter* writer_ = &atomicWriter_;
};
