/*
 * Builds the fallback step labels and descriptions of a document in the interface's language and
 * units. Each list starts with the seed's entry, then adds one entry per element of "ops", so both
 * lists are ops.size() + 1 long and line up by step index. Non-object ops, and ops whose tag names
 * no known operation kind, get generic texts instead of failing.
 */
#include "documents/document_step_texts.h"

#include "documents/document_stack.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "operations/operation_kinds.h"

#include <QJsonValue>

QString DocumentStepTexts::tr(const QString& key) const {
    return language_.tr(key);
}

QString DocumentStepTexts::trf(const QString& key, const QVariantList& args) const {
    return language_.trf(key, args);
}

QString DocumentStepTexts::opLabel(const QString& type) const {
    // An unknown tag, including an empty one from a non-object op, falls back to the generic
    // "hist.operation" text.
    if (const OperationKind* kind = operationKindOfDocumentTag(type))
        return tr(operationLabel(*kind).labelKey);
    return tr(QStringLiteral("hist.operation"));
}

QString DocumentStepTexts::opDescription(const QJsonObject& op) const {
    if (const OperationKind* kind = operationKindOfDocumentTag(documentOpType(op))) {
        // The record starts from the kind's defaults, and readDocumentOp overwrites them from the
        // op, so any field the op lacks keeps its default in the description.
        HistoryStepRecord record = operationRecord(*kind);
        kind->readDocumentOp(op, record);
        const StepLabel& label = operationLabel(*kind);
        return trf(label.documentDescriptionKey,
                   label.descriptionArguments(record, kDocumentLengthDecimals, units_.lengthText()));
    }
    return trf(QStringLiteral("desc.default"), {});
}

QStringList DocumentStepTexts::defaultLabels(const QJsonArray& ops) const {
    QStringList labels{tr(QStringLiteral("desc.seed"))};
    for (const QJsonValue& value : ops) {
        // The seed already fills index 0, so the first op is step 1. A non-object op, or a label
        // that translates to empty, gets "desc.step_n" with that number; an object op always goes
        // through opLabel.
        const int step = static_cast<int>(labels.size());
        QString label = value.isObject() ? opLabel(documentOpType(value.toObject())) : QString();
        if (label.isEmpty())
            label = trf(QStringLiteral("desc.step_n"), {step});
        labels.append(label);
    }
    return labels;
}

QStringList DocumentStepTexts::defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const {
    // The seed is described as layers whatever the stack, as documents have always been.
    const DocumentStack read = readDocumentStackSize(stack);
    const LengthUnits& units = units_;
    QStringList descriptions{
        trf(QStringLiteral("desc.stack_seed"),
            {units.formatLength(read.widthMm, 1), units.formatLength(read.layeredHeightMm(), 1),
             units.formatLength(read.lengthMm, 1), read.layers})};
    for (const QJsonValue& value : ops)
        descriptions.append(value.isObject() ? opDescription(value.toObject())
                                             : trf(QStringLiteral("desc.default"), {}));
    return descriptions;
}
