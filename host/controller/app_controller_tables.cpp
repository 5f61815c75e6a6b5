/*
 * Hands the controller's fixed parameter limits, its operation-kind table and its size-dependent
 * limits to callers as QVariant maps and lists. Each fixed range becomes a map with "min" and
 * "max" keys. The sand-core and bevel limits are computed again from the current width and height
 * on every call, so they follow the current size.
 */
#include "app_controller.h"

#include "operation_kinds.h"
#include "parameter_limits.h"

#include <QVariantMap>

namespace {

// Turns a range's low and high bounds into a map: low 1 and high 64 give {min: 1, max: 64}.
template <class T> QVariantMap rangeEntry(Range<T> range) {
    return {{QStringLiteral("min"), range.low}, {QStringLiteral("max"), range.high}};
}

} // namespace

QVariantMap AppController::limits() const {
    return {
        {QStringLiteral("stackWidthMm"), rangeEntry(limits::stackWidthMm)},
        {QStringLiteral("stackLengthMm"), rangeEntry(limits::stackLengthMm)},
        {QStringLiteral("stackLayers"), rangeEntry(limits::stackLayers)},
        {QStringLiteral("layerThicknessMm"), rangeEntry(limits::layerThicknessMm)},
        {QStringLiteral("matrixSide"), rangeEntry(limits::matrixSide)},
        {QStringLiteral("cellThicknessMm"), rangeEntry(limits::cellThicknessMm)},
        {QStringLiteral("materialId"), rangeEntry(limits::materialId)},
        {QStringLiteral("resolution"), rangeEntry(limits::resolution)},
        {QStringLiteral("twistTurns"), rangeEntry(limits::twistTurns)},
        {QStringLiteral("bevelAxis"), rangeEntry(limits::bevelAxis)},
    };
}

QVariantList AppController::operationKinds() const {
    QVariantList rows;
    // Each row becomes one map that copies its kind, document tag and label key as strings; the
    // list keeps the table's order.
    for (const OperationKind& kind : operationKindRows())
        rows.append(QVariantMap{{QStringLiteral("kind"), QString(kind.recordKind)},
                                {QStringLiteral("documentTag"), QString(kind.documentTag)},
                                {QStringLiteral("labelKey"), QString(kind.labelKey)}});
    return rows;
}

QVariantList AppController::sandCoreLimitsMm() const {
    // The first entry is the limit for the current width and the second is the limit for the
    // current height.
    return {sandCoreLimitMm(currentWidthMm()), sandCoreLimitMm(currentHeightMm())};
}

QVariantList AppController::bevelLimitsMm() const {
    // The first entry comes from passing 0 and the second from passing 1, each with the current
    // width and height.
    return {bevelLimitMm(0, currentWidthMm(), currentHeightMm()),
            bevelLimitMm(1, currentWidthMm(), currentHeightMm())};
}
