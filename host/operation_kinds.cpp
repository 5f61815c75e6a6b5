/*
 * A fixed table of three operation kinds. Each row pairs its record kind, document tag and text
 * keys with two functions: one turns a history record into description arguments, the other fills
 * a record from a document op. Lookups scan the rows by record kind or by document tag. The named
 * accessors return rows by position, so the order must stay twist, sand core, bevel.
 */
#include "operation_kinds.h"

#include <array>

QString bevelAxisLetter(int axis) {
    // Any axis other than 0, negative or out of range included, is shown as Y.
    return axis == 0 ? QStringLiteral("X") : QStringLiteral("Y");
}

static const std::array<OperationKind, 3> kOperationKinds{{
    {QLatin1String("twist"), QLatin1String("twist"), QLatin1String("hist.twist"),
     QLatin1String("hist.twist_turns"), QLatin1String("desc.twist"),
     [](const HistoryStepRecord& r, int, const LengthText&) {
         // Turns ignore the length decimals and units and always get two decimals: 1.5 turns gives
         // "1.50".
         return QVariantList{QString::number(r.turns, 'f', 2)};
     },
     [](const QJsonObject& op, HistoryStepRecord& r) {
         r.turns = op.value(QStringLiteral("turns")).toDouble();
     }},
    {QLatin1String("sand"), QLatin1String("sandcore"), QLatin1String("hist.sand"),
     QLatin1String("desc.sandcore"), QLatin1String("desc.sandcore"),
     [](const HistoryStepRecord& r, int decimals, const LengthText& length) {
         // This row and bevel use one description key for both a new step and a document step, so
         // only the decimals passed in tell them apart.
         return QVariantList{length(r.coreX, decimals), length(r.coreY, decimals)};
     },
     [](const QJsonObject& op, HistoryStepRecord& r) {
         r.coreX = op.value(QStringLiteral("core_x_mm")).toDouble();
         r.coreY = op.value(QStringLiteral("core_y_mm")).toDouble();
     }},
    {QLatin1String("bevel"), QLatin1String("bevel"), QLatin1String("hist.bevel"), QLatin1String("desc.bevel"),
     QLatin1String("desc.bevel"),
     [](const HistoryStepRecord& r, int decimals, const LengthText& length) {
         return QVariantList{bevelAxisLetter(r.axis), length(r.sideA, decimals), length(r.sideB, decimals)};
     },
     [](const QJsonObject& op, HistoryStepRecord& r) {
         // A missing axis reads as 0 and shows as X, and missing thicknesses read as 0, since
         // these reads fall back to zero.
         r.axis = op.value(QStringLiteral("axis")).toInt();
         r.sideA = op.value(QStringLiteral("side_a_thickness_mm")).toDouble();
         r.sideB = op.value(QStringLiteral("side_b_thickness_mm")).toDouble();
     }},
}};

// An unknown kind returns null, which the caller has to check before use.
const OperationKind* operationKindOfRecord(const QString& recordKind) {
    for (const OperationKind& kind : kOperationKinds)
        if (recordKind == kind.recordKind)
            return &kind;
    return nullptr;
}

const OperationKind* operationKindOfDocumentTag(const QString& documentTag) {
    for (const OperationKind& kind : kOperationKinds)
        if (documentTag == kind.documentTag)
            return &kind;
    return nullptr;
}

const OperationKind& twistOperation() {
    return kOperationKinds[0];
}

const OperationKind& sandCoreOperation() {
    return kOperationKinds[1];
}

const OperationKind& bevelOperation() {
    return kOperationKinds[2];
}

// Only the kind is set; every other field keeps its default value.
HistoryStepRecord operationRecord(const OperationKind& kind) {
    HistoryStepRecord record;
    record.kind = kind.recordKind;
    return record;
}
