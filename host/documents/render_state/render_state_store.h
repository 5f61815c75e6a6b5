#pragma once

#include "documents/render_state/render_state_folder.h"
#include "preview/preview_cache.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The render-state folder beside a document: copies of its saved steps' previews, described in the
// "renderState" object of the document's "ui" object.

// What a save put into the render-state folder: the steps whose previews it holds, of how many.
struct SavedPreviews {
    // No copy failed, and the folder could be written.
    bool whole = true;
    qsizetype keptSteps = 0;
    qsizetype steps = 0;
    // A copy failed for want of room on the disk.
    bool diskFull = false;
};

// Copies the cached previews of the steps (stepKeys: per step, the cache key whose preview showed it)
// into the folder and describes them in ui; not whole when a copy failed or the folder cannot be
// written.
// Copies go under names of their own, beside what the saved document names (madeCopies: the files
// this call added), so nothing the document on disk needs changes until it is replaced.
// stepGrids: the grid of each step, step 0 first. The folder and the copies take the document's
// permissions. betweenSteps, when given, runs before each step's copies (the save lets the window
// answer there).
SavedPreviews saveRenderState(const QString& documentPath, QJsonObject& ui, const QStringList& stepKeys,
                              const QList<StepGrid>& stepGrids, const PreviewCache& cache,
                              QStringList* madeCopies, const std::function<void()>& betweenSteps = {});
// Removes the copies a save made for a document it did not replace, and the folder when that leaves
// it empty.
void dropUnusedCopies(const QString& documentPath, const QStringList& madeCopies);
// Deletes the copies of this document that ui does not name.
void pruneRenderState(const QString& documentPath, const QJsonObject& ui);
// What the previews of one document may take, in the temporary folder and again beside it.
inline constexpr qint64 kDocumentPreviewBudgetBytes = 1024ll * 1024 * 1024;

// Puts the stored previews that still fit the opened document into the cache, under the keys the
// reopened engine gives them. stepGrids: the grid of each step of the document, step 0 first. What
// their files take in all is held to budgetBytes, the last steps' (those the document opens on) first.
void loadRenderState(const QString& documentPath, const QJsonObject& ui, const QList<StepGrid>& stepGrids,
                     PreviewCache& cache, qint64 budgetBytes = kDocumentPreviewBudgetBytes);
