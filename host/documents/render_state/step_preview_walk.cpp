#include "documents/render_state/step_preview_walk.h"

#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/history_updates.h"
#include "history/history_walk.h"
#include "preview/document_preview.h"

#include <QDebug>
#include <QElapsedTimer>

std::optional<StepPreviewWalk::Walked> StepPreviewWalk::walk(qint64 budgetBytes,
                                                             const std::function<void()>& betweenSteps) {
    DocumentPreview& preview = preview_;
    QElapsedTimer timer;
    timer.start();
    const HistoryWalk walk(engine_);
    const std::optional<HistoryWalk::Cursor> cursor = walk.cursor();
    if (!cursor || cursor->count == 0)
        return std::nullopt;
    const int start = cursor->index;
    // The steps after the cursor are not saved: they keep no key and are never rendered.
    QStringList keys(cursor->count);
    int generated = 0;
    int i = start;
    // The document's previews, in the temporary folder and copied beside it, are held to a budget:
    // once it is reached no step is rendered for the document any more, and steps whose previews
    // would pass it are left out (rendered again when they are shown).
    qint64 previewBytes = 0;
    bool budgetReached = false;
    int skipped = 0;

    // Notes under which key step i's preview is cached, rendering it when the cache has none.
    const auto keepCurrent = [&]() {
        const QString key = preview.stateKey();
        if (key.isEmpty())
            return false;
        const bool wasCached = preview.previewCache().contains(key);
        QString kept = preview.cachedKey(key);
        if (kept.isEmpty() && budgetReached && i != start) {
            ++skipped;
            return true;
        }
        if (kept.isEmpty()) {
            if (!preview.cacheCurrentState())
                return false;
            kept = preview.previewCache().contains(key) ? key : QString();
        }
        if (!wasCached)
            ++generated;
        const qint64 bytes = kept.isEmpty() ? 0 : previewFileBytes(preview.previewCache().value(kept));
        if (previewBytes + bytes > budgetBytes && i != start) {
            budgetReached = true;
            ++skipped;
            return true;
        }
        previewBytes += bytes;
        keys[i] = kept;
        return true;
    };
    const auto between = [&] {
        if (betweenSteps)
            betweenSteps();
        return true;
    };

    bool ok = keepCurrent();
    if (ok) {
        const HistoryWalk::End end = walk.walk(i, 0, [&] { return keepCurrent() && between(); });
        if (end == HistoryWalk::End::Refused)
            errors_.reportError(QStringLiteral("op.rs_save_undo"));
        ok = end == HistoryWalk::End::Reached;
    }
    const bool back = walk.walk(i, start, between) == HistoryWalk::End::Reached;
    if (!back)
        errors_.reportError(QLatin1String(i > start ? "op.rs_restore_undo" : "op.rs_restore_redo"));
    // Whatever happened, the view and the lists show the step the engine now stands on.
    const bool shown = preview.ensurePreview();
    history_.syncHistory(QString(), QString());
    if (!ok || !back || !shown)
        return std::nullopt;
    qInfo() << "[Native] renderState history cached"
            << "steps" << cursor->count << "generated" << generated << "elapsedMs" << timer.elapsed();
    return Walked{keys, skipped};
}
