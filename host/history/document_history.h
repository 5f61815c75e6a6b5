#pragma once

#include "history/history_updates.h"
#include "steps/history_step_record.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the document store asks of the history lists: the texts, records and cursor a save writes, and
// an opened document's texts and records in their place.
class DocumentHistory : public HistoryUpdates {
  public:
    virtual int historyCurrentIndex() const = 0;
    virtual const QStringList& historyStepLabels() const = 0;
    virtual const QStringList& historyStepDescriptions() const = 0;
    virtual const QList<HistoryStepRecord>& historyRecords() const = 0;
    virtual void storeHistoryRecord(int index, const HistoryStepRecord& record) = 0;
    virtual void restoreRecords(const QList<HistoryStepRecord>& records) = 0;
    virtual void clearRecords() = 0;
    // An opened document's texts (no descriptions without labels).
    virtual void replaceLists(const QStringList& labels, const QStringList& descriptions) = 0;
    virtual void retranslateHistoryLabels() = 0;

  protected:
    ~DocumentHistory() = default;
};
