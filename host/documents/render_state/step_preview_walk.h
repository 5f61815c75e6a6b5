#pragma once

#include <QStringList>

#include <functional>
#include <optional>

class DocumentPreview;
class EngineHandle;
class ErrorReport;
class HistoryUpdates;

// Before a save: the steps the document keeps (the first up to the one the engine stands on) are
// visited once, from there back to the first, so each has its preview in the cache; then the engine
// goes back to its step, which is shown again, and the lists follow. What is on show stays as it is
// meanwhile.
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

    // The previews a walk adds are held to budgetBytes; betweenSteps, when given, runs after every
    // step. Nothing when a step could not be rendered or the engine could not come back.
    std::optional<Walked> walk(qint64 budgetBytes, const std::function<void()>& betweenSteps = {});

  private:
    const EngineHandle& engine_;
    ErrorReport& errors_;
    DocumentPreview& preview_;
    HistoryUpdates& history_;
};
