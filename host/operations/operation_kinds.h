#pragma once

#include "operations/grid_size.h"
#include "operations/parameter_limits.h"
#include "steps/history_step_record.h"
#include "steps/step_labels.h"

#include <QDebug>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QVariantList>

#include <functional>
#include <span>

struct Engine;

// One row per kind of operation, the one home of what sets it apart, read by the operation runner,
// the documents and the interface's table: the kind of its history record, its tag in a document's
// "ops", its name in the log, how its values are limited and handed to the engine. Its label and
// descriptions are its step label's.
struct OperationKind {
    QLatin1String recordKind;
    QLatin1String documentTag;
    // The operation's values of a document op, as a record.
    void (*readDocumentOp)(const QJsonObject& op, HistoryStepRecord& record);
    // The values as the engine takes them, held to the current cross-section.
    void (*limitTo)(HistoryStepRecord& values, CrossSection section);
    // The values on the start line, after "ts".
    void (*logValues)(QDebug& line, const HistoryStepRecord& values);
    bool (*runOnEngine)(Engine* engine, const HistoryStepRecord& values, const GridSize& grid);
    // "[Native] <logName> start", "... compute", "... end".
    QLatin1String logName;
    // The twist logs nothing more when the engine refuses it; the others write their end line.
    bool endLineOnRefusal;
    // The twist logs how long its preview took, and "opOk" on its end line.
    bool logsPreviewTime;
};

// Every row, in the interface's order.
std::span<const OperationKind> operationKindRows();

// The row of a record kind or a document tag, or null for none.
const OperationKind* operationKindOfRecord(const QString& recordKind);
const OperationKind* operationKindOfDocumentTag(const QString& documentTag);

// The three rows by name, for the operations themselves.
const OperationKind& twistOperation();
const OperationKind& sandCoreOperation();
const OperationKind& bevelOperation();

// The kind's label and descriptions.
const StepLabel& operationLabel(const OperationKind& kind);

// A record of the kind, its kind field set.
HistoryStepRecord operationRecord(const OperationKind& kind);
