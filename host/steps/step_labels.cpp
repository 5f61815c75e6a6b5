/*
 * Holds the table of the three operations shown as history steps. Each row pairs a record kind
 * with its translation keys and a function that builds the description's arguments from a
 * HistoryStepRecord. Lookups walk the table by kind.
 */
#include "steps/step_labels.h"

#include <array>

QString bevelAxisLetter(int axis) {
    return axis == 0 ? QStringLiteral("X") : QStringLiteral("Y");
}

static const std::array<StepLabel, 3> kStepLabels{{
    {QLatin1String("twist"), QLatin1String("hist.twist"), QLatin1String("hist.twist_turns"),
     QLatin1String("desc.twist"),
     [](const HistoryStepRecord& r, int, const LengthText&) {
         // Turns always get 2 decimals and ignore lengthDecimals, so 1.5 gives "1.50".
         return QVariantList{QString::number(r.turns, 'f', 2)};
     }},
    {QLatin1String("sand"), QLatin1String("hist.sand"), QLatin1String("desc.sandcore"),
     QLatin1String("desc.sandcore"),
     [](const HistoryStepRecord& r, int decimals, const LengthText& length) {
         // Lengths are formatted by the caller's LengthText with the decimals passed in.
         return QVariantList{length(r.coreX, decimals), length(r.coreY, decimals)};
     }},
    {QLatin1String("bevel"), QLatin1String("hist.bevel"), QLatin1String("desc.bevel"),
     QLatin1String("desc.bevel"),
     [](const HistoryStepRecord& r, int decimals, const LengthText& length) {
         return QVariantList{bevelAxisLetter(r.axis), length(r.sideA, decimals), length(r.sideB, decimals)};
     }},
}};

std::span<const StepLabel> stepLabelRows() {
    return kStepLabels;
}

const StepLabel* stepLabelOf(const QString& recordKind) {
    for (const StepLabel& label : kStepLabels)
        if (recordKind == label.recordKind)
            return &label;
    // "seed", "stack", an empty kind and unknown kinds all end here.
    return nullptr;
}
