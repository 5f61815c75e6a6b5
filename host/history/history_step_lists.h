#pragma once

#include "history/document_history.h"
#include "steps/history_step_record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class EngineHandle;
class InterfaceLanguage;
class LengthUnits;

// One label and one description per history state, the engine's cursor and step count, and the
// record of each step, so the texts can be made again in another language.
class HistoryStepLists : public QObject, public DocumentHistory {
    Q_OBJECT

  public:
    HistoryStepLists(const EngineHandle& engine, const InterfaceLanguage& language, const LengthUnits& units);

    int historyCurrentIndex() const override { return historyCurrentIndex_; }
    int historyStepCount() const { return historyStepCount_; }
    const QStringList& historyStepLabels() const override { return historyStepLabels_; }
    const QStringList& historyStepDescriptions() const override { return historyStepDescriptions_; }
    const QList<HistoryStepRecord>& historyRecords() const override { return historyRecords_; }

    // The lists follow the engine's cursor and count; a label or description given names the last step.
    void syncHistory(const QString& label, const QString& description) override;
    void resetHistoryLabels(const QString& label, const QString& description);
    // The lists and records of a new stack: its seed step and its stack step, both described by seed.
    void startHistory(const QString& label, const QString& description, HistoryStepRecord seed) override;
    // The history lists and the record of a step an operation has just added.
    void addOperationStep(const HistoryStepRecord& record) override;
    void storeHistoryRecord(int index, const HistoryStepRecord& record) override;
    QString recordLabel(const HistoryStepRecord& record) const;
    QString recordDescription(const HistoryStepRecord& record) const;
    void retranslateHistoryLabels() override;

    // An opened document's texts (no descriptions without labels), or the records it replaced.
    void replaceLists(const QStringList& labels, const QStringList& descriptions) override;
    void restoreRecords(const QList<HistoryStepRecord>& records) override { historyRecords_ = records; }
    void clearRecords() override { historyRecords_.clear(); }
    // No stack: empty lists.
    void discard() override;

  signals:
    void historyChanged();

  private:
    QString tr(const QString& key) const;
    QString trf(const QString& key, const QVariantList& args) const;

    const EngineHandle& engine_;
    const InterfaceLanguage& language_;
    const LengthUnits& units_;
    int historyCurrentIndex_ = 0;
    int historyStepCount_ = 0;
    QStringList historyStepLabels_;
    QStringList historyStepDescriptions_;
    QList<HistoryStepRecord> historyRecords_;
};
