#pragma once

#include "language/length_units.h"
#include "steps/history_step_record.h"

#include <QLatin1String>
#include <QString>
#include <QVariantList>

#include <span>

// How an operation's step is named in the history and in a document's steps: its label and its
// descriptions, with the arguments they take from the step's record. A step made in this session is
// described with its own key and lengths of 2 decimals; a step read from a document without saved
// texts with the document key and lengths of 1 decimal.
struct StepLabel {
    QLatin1String recordKind;
    QLatin1String labelKey;
    QLatin1String stepDescriptionKey;
    QLatin1String documentDescriptionKey;
    QVariantList (*descriptionArguments)(const HistoryStepRecord& record, int lengthDecimals,
                                         const LengthText& length);
};

inline constexpr int kStepLengthDecimals = 2;
inline constexpr int kDocumentLengthDecimals = 1;

// "X" for axis 0, else "Y".
QString bevelAxisLetter(int axis);

// Every operation's row, in the interface's order.
std::span<const StepLabel> stepLabelRows();

// The row of a record kind, or null for none ("seed", "stack" and unknown kinds).
const StepLabel* stepLabelOf(const QString& recordKind);
