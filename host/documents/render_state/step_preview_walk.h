#pragma once

#include <QStringList>

#include <optional>

class DocumentPreview;
class EngineHandle;
class ErrorReport;
class HistoryUpdates;

// Before a save: every step of the history on show once, from the first to the last, so each has its
// preview in the cache; then the engine back on the step it stood on, shown, and the lists following.
class StepPreviewWalk {
  public:
    struct Walked {
        // Per step, the cache key whose preview showed it; empty for a step left out.
        QStringList stepKeys;
        // Steps up to the cursor whose previews were left out for the budget.
        int skippedPreviews = 0;
    };

    StepPreviewWalk(const EngineHandle& engine, ErrorReport& errors, DocumentPreview& preview,
                    HistoryUpdates& history)
        : engine_(engine), errors_(errors), preview_(preview), history_(history) {}

    // The previews a walk adds are held to budgetBytes. Nothing when a step could not be shown or the
    // engine could not come back.
    std::optional<Walked> walk(qint64 budgetBytes);

  private:
    const EngineHandle& engine_;
    ErrorReport& errors_;
    DocumentPreview& preview_;
    HistoryUpdates& history_;
};
