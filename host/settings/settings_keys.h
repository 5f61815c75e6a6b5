#pragma once

#include <QLatin1String>
#include <QString>

// The keys of the native settings store, as the controller reads and writes them.
namespace native_keys {
inline constexpr QLatin1String defaultWidthMm("stack/defaultWidthMm");
inline constexpr QLatin1String defaultLengthMm("stack/defaultLengthMm");
inline constexpr QLatin1String defaultLayers("stack/defaultLayers");
inline constexpr QLatin1String defaultLayerThicknessMm("stack/defaultLayerThicknessMm");
inline constexpr QLatin1String defaultRecipePath("project/defaultRecipePath");
inline constexpr QLatin1String resolution("compute/resolution");
inline constexpr QLatin1String useGpu("compute/useGpu");
inline constexpr QLatin1String twistTurns("deform/twistTurns");
inline constexpr QLatin1String sandCoreX("machining/sandCoreX");
inline constexpr QLatin1String sandCoreY("machining/sandCoreY");
inline constexpr QLatin1String bevelAxis("machining/bevelAxis");
inline constexpr QLatin1String bevelSideAThicknessMm("machining/bevelSideAThicknessMm");
inline constexpr QLatin1String bevelSideBThicknessMm("machining/bevelSideBThicknessMm");
inline constexpr QLatin1String matrixCols("stack/matrixCols");
inline constexpr QLatin1String matrixRows("stack/matrixRows");
inline constexpr QLatin1String cellThicknessMm("stack/cellThicknessMm");
inline constexpr QLatin1String cellsJson("stack/cellsJson");
// The bar the stored matrix is shown with; earlier versions wrote none, and then the defaults stand.
inline constexpr QLatin1String matrixWidthMm("stack/matrixWidthMm");
inline constexpr QLatin1String matrixLengthMm("stack/matrixLengthMm");
inline constexpr QLatin1String editorDraft("stack/editorDraft");
// The draft slots oldest first, and how many drafts were dropped for room since the last start.
inline constexpr QLatin1String editorDraftOrder("stack/draftOrder");
inline constexpr QLatin1String editorDraftsDropped("stack/draftsDropped");

inline constexpr QLatin1String all[] = {defaultWidthMm,
                                        defaultLengthMm,
                                        defaultLayers,
                                        defaultLayerThicknessMm,
                                        defaultRecipePath,
                                        resolution,
                                        useGpu,
                                        twistTurns,
                                        sandCoreX,
                                        sandCoreY,
                                        bevelAxis,
                                        bevelSideAThicknessMm,
                                        bevelSideBThicknessMm,
                                        matrixCols,
                                        matrixRows,
                                        cellThicknessMm,
                                        cellsJson,
                                        matrixWidthMm,
                                        matrixLengthMm,
                                        editorDraft,
                                        editorDraftOrder,
                                        editorDraftsDropped};
} // namespace native_keys

namespace native_keys {
// The stored editor draft of a window: slot 0 keeps the one key earlier versions read, slot n > 0 is
// "stack/editorDraft<n + 1>" beside it.
QString editorDraftKey(int slot);
// The slot a key ("group/key") names, or -1; only the spelling editorDraftKey gives.
int editorDraftSlot(const QString& key);
} // namespace native_keys

// Whether a key ("group/key", compared as the settings files compare keys) is one this program keeps
// in its settings files: the native store's and its draft slots, the language and units, and the
// interface's own.
bool isProgramSettingsKey(const QString& key);
