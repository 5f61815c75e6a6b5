// The texts a document's steps get when it brings none of its own.
#include "document_store.h"

#include "document_stack.h"
#include "interface_language.h"
#include "length_units.h"
#include "operation_kinds.h"

#include <QJsonValue>

QString DocumentStore::tr(const QString& key) const {
    return parts_.language.tr(key);
}

QString DocumentStore::trf(const QString& key, const QVariantList& args) const {
    return parts_.language.trf(key, args);
}

QString DocumentStore::opLabel(const QString& type) const {
    if (const OperationKind* kind = operationKindOfDocumentTag(type))
        return tr(kind->labelKey);
    return tr(QStringLiteral("hist.operation"));
}

QString DocumentStore::opDescription(const QJsonObject& op) const {
    if (const OperationKind* kind = operationKindOfDocumentTag(documentOpType(op))) {
        HistoryStepRecord record = operationRecord(*kind);
        kind->readDocumentOp(op, record);
        return trf(kind->documentDescriptionKey,
                   kind->descriptionArguments(record, kDocumentLengthDecimals, parts_.units.lengthText()));
    }
    return trf(QStringLiteral("desc.default"), {});
}

QStringList DocumentStore::defaultLabels(const QJsonArray& ops) const {
    QStringList labels{tr(QStringLiteral("desc.seed"))};
    for (const QJsonValue& value : ops) {
        const int step = static_cast<int>(labels.size());
        QString label = value.isObject() ? opLabel(documentOpType(value.toObject())) : QString();
        if (label.isEmpty())
            label = trf(QStringLiteral("desc.step_n"), {step});
        labels.append(label);
    }
    return labels;
}

QStringList DocumentStore::defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const {
    // The seed is described as layers whatever the stack, as documents have always been.
    const DocumentStack read = readDocumentStackSize(stack);
    const LengthUnits& units = parts_.units;
    QStringList descriptions{
        trf(QStringLiteral("desc.stack_seed"),
            {units.formatLength(read.widthMm, 1), units.formatLength(read.layeredHeightMm(), 1),
             units.formatLength(read.lengthMm, 1), read.layers})};
    for (const QJsonValue& value : ops)
        descriptions.append(value.isObject() ? opDescription(value.toObject())
                                             : trf(QStringLiteral("desc.default"), {}));
    return descriptions;
}
