#pragma once

#include "history_step_record.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QVariantList>

#include <functional>

// A length in millimetres as text, in the interface's units, with the given decimals.
using LengthText = std::function<QString(double mm, int decimals)>;

// One row per kind of operation, read by the operations, the history lists and the documents: the
// kind of its history record, its tag in a document's "ops", its label and its descriptions. A step
// made in this session is described with its own key and lengths of 2 decimals; a step read from a
// document without saved texts with the document key and lengths of 1 decimal.
struct OperationKind {
    QLatin1String recordKind;
    QLatin1String documentTag;
    QLatin1String labelKey;
    QLatin1String stepDescriptionKey;
    QLatin1String documentDescriptionKey;
    QVariantList (*descriptionArguments)(const HistoryStepRecord& record, int lengthDecimals,
                                         const LengthText& length);
    // The operation's values of a document op, as a record.
    void (*readDocumentOp)(const QJsonObject& op, HistoryStepRecord& record);
};

inline constexpr int kStepLengthDecimals = 2;
inline constexpr int kDocumentLengthDecimals = 1;

// "X" for axis 0, else "Y".
QString bevelAxisLetter(int axis);

// The row of a record kind or a document tag, or null for none.
const OperationKind* operationKindOfRecord(const QString& recordKind);
const OperationKind* operationKindOfDocumentTag(const QString& documentTag);

// The three rows by name, for the operations themselves.
const OperationKind& twistOperation();
const OperationKind& sandCoreOperation();
const OperationKind& bevelOperation();

// A record of the kind, its kind field set.
HistoryStepRecord operationRecord(const OperationKind& kind);
