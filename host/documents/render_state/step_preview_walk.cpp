#include "documents/render_state/step_preview_walk.h"

#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/history_updates.h"
#include "history/history_walk.h"
#include "preview/document_preview.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

std::optional<StepPreviewWalk::Walked> StepPreviewWalk::walk(qint64 budgetBytes) {
    DocumentPreview& preview = preview_;
    QElapsedTimer timer;
    timer.start();
    const HistoryWalk walk(engine_);
    const std::optional<HistoryWalk::Cursor> cursor = walk.cursor();
    if (!cursor || cursor->count == 0)
        return std::nullopt;
    const int start = cursor->index;
    const int n = cursor->count;
    QStringList keys(n);
    int generated = 0;
    int i = start;
    // The document's previews, in the temporary folder and copied beside it, are held to a budget:
    // once it is reached no step is rendered for the document any more, and steps whose previews
    // would pass it are left out (rendered again when they are shown).
    qint64 previewBytes = 0;
    bool budgetReached = false;
    QSet<int> skipped;

    // Shows step i from the cache or renders it, and notes under which key its preview is cached.
    const auto cacheCurrent = [&]() {
        const QString key = preview.stateKey();
        if (key.isEmpty())
            return false;
        const bool wasCached = preview.previewCache().contains(key);
        QString shown = preview.restoreKeyFromCache(key);
        if (!keys[i].isEmpty() || skipped.contains(i))
            return true; // counted on the first visit
        if (shown.isEmpty() && budgetReached && i != start) {
            skipped.insert(i);
            return true;
        }
        if (shown.isEmpty()) {
            if (!preview.renderPreview())
                return false;
            shown = preview.previewCache().contains(key) ? key : QString();
        }
        if (!wasCached)
            ++generated;
        const qint64 bytes = shown.isEmpty() ? 0 : previewFileBytes(preview.previewCache().value(shown));
        if (previewBytes + bytes > budgetBytes && i != start) {
            budgetReached = true;
            skipped.insert(i);
            return true;
        }
        previewBytes += bytes;
        keys[i] = shown;
        return true;
    };

    // Every step from the first to the last, then back to the cursor; a step the engine refuses is
    // reported by the direction it went.
    const auto walkTo = [&](int target, const char* refusedBack, const char* refusedForward,
                            const std::function<bool()>& visit) {
        const HistoryWalk::End end = walk.walk(i, target, visit);
        if (end == HistoryWalk::End::Refused)
            errors_.reportError(QLatin1String(i > target ? refusedBack : refusedForward));
        return end == HistoryWalk::End::Reached;
    };
    bool ok = cacheCurrent();
    ok = ok && walkTo(0, "op.rs_save_undo", "op.rs_save_redo", cacheCurrent);
    ok = ok && walkTo(n - 1, "op.rs_save_undo", "op.rs_save_redo", cacheCurrent);
    const bool back = walkTo(start, "op.rs_restore_undo", "op.rs_restore_redo", {});
    // Whatever happened, the view and the lists show the step the engine now stands on.
    const bool shown = preview.ensurePreview();
    history_.syncHistory(QString(), QString());
    if (!ok || !back || !shown)
        return std::nullopt;
    qInfo() << "[Native] renderState history cached"
            << "steps" << n << "generated" << generated << "elapsedMs" << timer.elapsed();
    // Only the steps up to the cursor are saved.
    return Walked{keys, static_cast<int>(std::count_if(skipped.cbegin(), skipped.cend(),
                                                       [&](int step) { return step <= start; }))};
}
