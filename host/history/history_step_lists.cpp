/*
 * Keeps the history panel's parallel lists: a label and a description per engine history step,
 * plus a HistoryStepRecord per step from which both texts can be rebuilt for another language or
 * unit. syncHistory() brings the lists' length, the current index and the count in line with the
 * engine's cursor and fills gaps with numbered placeholders; startHistory() and addOperationStep()
 * call it and then store the step's record at the matching index. historyChanged() is emitted only
 * when a list, the index or the count actually changed.
 */
#include "history/history_step_lists.h"

#include "engine/engine_handle.h"
#include "history/history_walk.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "steps/step_labels.h"

HistoryStepLists::HistoryStepLists(const EngineHandle& engine, const InterfaceLanguage& language,
                                   const LengthUnits& units)
    : engine_(engine), language_(language), units_(units) {}

QString HistoryStepLists::tr(const QString& key) const {
    return language_.tr(key);
}

QString HistoryStepLists::trf(const QString& key, const QVariantList& args) const {
    return language_.trf(key, args);
}

void HistoryStepLists::syncHistory(const QString& label, const QString& description) {
    // Without a cursor from the engine every list and index stays as it was.
    const std::optional<HistoryWalk::Cursor> cursor = HistoryWalk(engine_).cursor();
    if (!cursor)
        return;
    const int current = cursor->index;
    const int count = cursor->count;
    bool changed = false;

    // With empty lists and a count of 3, the labels become the seed text, the numbered text for
    // step 1, and label for step 2.
    if (historyStepLabels_.isEmpty()) {
        historyStepLabels_.append(tr(QStringLiteral("desc.seed")));
        changed = true;
    }
    if (historyStepDescriptions_.isEmpty()) {
        historyStepDescriptions_.append(trf(QStringLiteral("desc.stack_base"), {}));
        changed = true;
    }
    // Entries past the engine's step count are cut, so the lists never outgrow the engine's
    // history.
    if (historyStepLabels_.size() > count) {
        historyStepLabels_.resize(count);
        changed = true;
    }
    if (historyStepDescriptions_.size() > count) {
        historyStepDescriptions_.resize(count);
        changed = true;
    }
    while (historyStepLabels_.size() < count) {
        const int i = static_cast<int>(historyStepLabels_.size());
        if (i == 0)
            historyStepLabels_.append(tr(QStringLiteral("desc.seed")));
        else if (i == count - 1 && !label.isEmpty())
            historyStepLabels_.append(label);
        else
            historyStepLabels_.append(trf(QStringLiteral("desc.step_n"), {i}));
        changed = true;
    }
    // The label loop runs first, so historyStepLabels_.at(i) exists when a gap takes its label as
    // description.
    while (historyStepDescriptions_.size() < count) {
        const int i = static_cast<int>(historyStepDescriptions_.size());
        if (i == 0)
            historyStepDescriptions_.append(trf(QStringLiteral("desc.stack_base"), {}));
        else if (i == count - 1 && !description.isEmpty())
            historyStepDescriptions_.append(description);
        else
            historyStepDescriptions_.append(historyStepLabels_.at(i));
        changed = true;
    }
    // Step 0 keeps its seed label; its description may change.
    if (!label.isEmpty() && count > 1 && historyStepLabels_.last() != label) {
        // The newest step takes the given text even when the length already matched, so a step
        // whose text changed shows the new one.
        historyStepLabels_.last() = label;
        changed = true;
    }
    if (!description.isEmpty() && count > 0 && historyStepDescriptions_.last() != description) {
        historyStepDescriptions_.last() = description;
        changed = true;
    }
    // The index and count alone change the panel too, as when only the current step moves.
    if (current != historyCurrentIndex_) {
        historyCurrentIndex_ = current;
        changed = true;
    }
    if (count != historyStepCount_) {
        historyStepCount_ = count;
        changed = true;
    }
    if (changed)
        emit historyChanged();
}

void HistoryStepLists::resetHistoryLabels(const QString& label, const QString& description) {
    historyStepLabels_.clear();
    historyStepDescriptions_.clear();
    historyRecords_.clear();
    // Rebuilds from nothing and emits nothing; a label equal to the translated seed text, ignoring
    // case and surrounding blanks, is not repeated as a second step.
    const QString seed = tr(QStringLiteral("desc.seed"));
    const QString trimmedDescription = description.trimmed();
    historyStepLabels_.append(seed);
    historyStepDescriptions_.append(trimmedDescription.isEmpty() ? trf(QStringLiteral("desc.stack_base"), {})
                                                                 : trimmedDescription);
    if (!label.isEmpty() && label.trimmed().compare(seed, Qt::CaseInsensitive) != 0) {
        historyStepLabels_.append(label);
        historyStepDescriptions_.append(trimmedDescription.isEmpty() ? label.trimmed() : trimmedDescription);
    }
}

void HistoryStepLists::startHistory(const QString& label, const QString& description,
                                    HistoryStepRecord seed) {
    // syncHistory() then matches the engine's count and emits. The seed record goes to index 0 and
    // a copy marked as stack to index 1, so both first steps can be retranslated.
    resetHistoryLabels(label, description);
    syncHistory(label, description);
    seed.kind = QStringLiteral("seed");
    HistoryStepRecord stack = seed;
    stack.kind = QStringLiteral("stack");
    storeHistoryRecord(0, seed);
    storeHistoryRecord(1, stack);
}

void HistoryStepLists::storeHistoryRecord(int index, const HistoryStepRecord& record) {
    // A negative index, which addOperationStep() passes when historyStepCount_ is 0, is ignored; a
    // larger one grows the list with default records whose empty kind retranslation skips.
    if (index < 0)
        return;
    if (index >= historyRecords_.size())
        historyRecords_.resize(index + 1);
    historyRecords_[index] = record;
}

QString HistoryStepLists::recordLabel(const HistoryStepRecord& record) const {
    if (record.kind == QLatin1String("seed"))
        return tr(QStringLiteral("desc.seed"));
    if (record.kind == QLatin1String("stack"))
        return tr(QStringLiteral("hist.stack"));
    if (const StepLabel* label = stepLabelOf(record.kind))
        return tr(label->labelKey);
    return {};
}

QString HistoryStepLists::recordDescription(const HistoryStepRecord& record) const {
    if (record.kind == QLatin1String("seed") || record.kind == QLatin1String("stack")) {
        // Seed and stack records describe the stack's size at one decimal in the current units;
        // the matrix text is used only when both matrix sizes are at least 1.
        const QString width = units_.formatLength(record.widthMm, 1);
        const QString height = units_.formatLength(record.heightMm, 1);
        const QString length = units_.formatLength(record.lengthMm, 1);
        if (record.matrixCols < 1 || record.matrixRows < 1)
            return trf(QStringLiteral("desc.stack_seed"), {width, height, length, record.layers});
        return trf(QStringLiteral("desc.stack_matrix_seed"),
                   {width, height, length, record.matrixCols, record.matrixRows});
    }
    if (const StepLabel* label = stepLabelOf(record.kind))
        return trf(label->stepDescriptionKey,
                   label->descriptionArguments(record, kStepLengthDecimals, units_.lengthText()));
    return {};
}

void HistoryStepLists::addOperationStep(const HistoryStepRecord& record) {
    // The texts are built before syncing so the newest step gets them, and the record goes to the
    // last index only after syncHistory() has updated historyStepCount_.
    syncHistory(recordLabel(record), recordDescription(record));
    storeHistoryRecord(historyStepCount_ - 1, record);
}

void HistoryStepLists::retranslateHistoryLabels() {
    bool changed = false;
    // Only indices present in both records and labels are rebuilt; an empty rebuilt text keeps the
    // stored one, so a kind without a label entry keeps its old words.
    const qsizetype count = std::min(historyRecords_.size(), historyStepLabels_.size());
    for (qsizetype i = 0; i < count; ++i) {
        const HistoryStepRecord& record = historyRecords_.at(i);
        if (record.kind.isEmpty())
            continue;
        const QString label = recordLabel(record);
        if (!label.isEmpty() && label != historyStepLabels_.at(i)) {
            historyStepLabels_[i] = label;
            changed = true;
        }
        if (i < historyStepDescriptions_.size()) {
            const QString description = recordDescription(record);
            if (!description.isEmpty() && description != historyStepDescriptions_.at(i)) {
                historyStepDescriptions_[i] = description;
                changed = true;
            }
        }
    }
    if (changed)
        emit historyChanged();
}

void HistoryStepLists::replaceLists(const QStringList& labels, const QStringList& descriptions) {
    // Only the texts are replaced; index, count and records stay as they were, and the signal
    // fires only on a real difference.
    const QStringList newDescriptions = labels.isEmpty() ? QStringList() : descriptions;
    const bool listsChanged = historyStepLabels_ != labels || historyStepDescriptions_ != newDescriptions;
    historyStepLabels_ = labels;
    historyStepDescriptions_ = newDescriptions;
    if (listsChanged)
        emit historyChanged();
}

void HistoryStepLists::discard() {
    // Checked before clearing, so an already empty history emits nothing.
    const bool historyWasShown = historyStepCount_ != 0 || !historyStepLabels_.isEmpty() ||
                                 !historyStepDescriptions_.isEmpty() || historyCurrentIndex_ != 0;
    historyStepLabels_.clear();
    historyStepDescriptions_.clear();
    historyRecords_.clear();
    historyCurrentIndex_ = 0;
    historyStepCount_ = 0;
    if (historyWasShown)
        emit historyChanged();
}
