#pragma once

#include <QLatin1String>
#include <QStringList>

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
inline constexpr QLatin1String editorDraft("stack/editorDraft");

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
                                        editorDraft};
} // namespace native_keys

// Every key this program keeps in its settings files ("group/key"): the native store's, the language
// and units, and the interface's own.
QStringList programSettingsKeys();
