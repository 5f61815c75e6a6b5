/*
 * Keeps the editor's stored drafts within a count and a byte size by dropping other slots' drafts,
 * oldest first, before a new draft is written. A space-separated list of slots under one key
 * records the write order: noteWritten moves a slot to its end, and noteCleared takes it out.
 * Slots that hold a draft but are missing from that list rank as older than any listed slot. A
 * counter of dropped drafts grows across calls until takeDroppedCount reads and removes it.
 */
#include "settings/editor_draft_room.h"

#include "settings/settings_keys.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

// The bytes an entry of the store takes in the file, its section line included.
qint64 writtenBytes(const QString& key, const QString& text) {
    return PlainIniFormat::compose({{key, text}}).size();
}

// The slots that hold a draft, lowest first.
QList<int> storedSlots(NativeSettings& store) {
    QList<int> found;
    const QStringList keys = store.allKeys();
    for (const QString& key : keys) {
        const int slot = native_keys::editorDraftSlot(key);
        // A key whose value is empty counts as no draft, so that slot is neither counted nor
        // dropped.
        if (slot >= 0 && !store.value(key).toString().isEmpty())
            found.append(slot);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The slots in the order they were written, as stored: each once, oldest first.
QList<int> writeOrder(NativeSettings& store) {
    QList<int> order;
    const QStringList words =
        store.value(native_keys::editorDraftOrder).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        bool ok = false;
        const int slot = word.toInt(&ok);
        // Unreadable, negative or repeated words are skipped, so "3 x 3 -1" reads as [3].
        if (ok && slot >= 0 && !order.contains(slot))
            order.append(slot);
    }
    return order;
}

void storeWriteOrder(NativeSettings& store, const QList<int>& order) {
    QStringList words;
    for (int slot : order)
        words.append(QString::number(slot));
    // An empty order removes the key rather than storing an empty string.
    if (words.isEmpty())
        store.remove(native_keys::editorDraftOrder);
    else
        store.setValue(native_keys::editorDraftOrder, words.join(QLatin1Char(' ')));
}

// The stored slots but one, oldest first: those the order does not name (an earlier version's)
// before those it does.
QList<int> othersOldestFirst(NativeSettings& store, int slot) {
    const QList<int> stored = storedSlots(store);
    const QList<int> order = writeOrder(store);
    QList<int> others;
    for (int s : stored)
        if (s != slot && !order.contains(s))
            others.append(s);
    for (int s : order)
        if (s != slot && stored.contains(s))
            others.append(s);
    return others;
}

} // namespace

bool EditorDraftRoom::makeRoom(NativeSettings& store, int slot, const QString& text) {
    // The size is measured under the target slot's key, while othersOldestFirst leaves out the
    // draft now in that slot.
    const qint64 own = writtenBytes(native_keys::editorDraftKey(slot), text);
    if (own > kMaxBytes)
        return false;
    QList<int> others = othersOldestFirst(store, slot);
    qint64 bytes = own;
    for (int s : others) {
        const QString key = native_keys::editorDraftKey(s);
        bytes += writtenBytes(key, store.value(key).toString());
    }
    int dropped = 0;
    // The count includes the new draft, hence the +1: with eight others stored and kMaxDrafts at
    // 8, exactly one is dropped.
    while (!others.isEmpty() && (others.size() + 1 > kMaxDrafts || bytes > kMaxBytes)) {
        const QString key = native_keys::editorDraftKey(others.takeFirst());
        bytes -= writtenBytes(key, store.value(key).toString());
        store.remove(key);
        ++dropped;
    }
    if (dropped > 0) {
        const int before = store.value(native_keys::editorDraftsDropped, 0).toInt();
        // A negative stored count is treated as zero before the new drops are added.
        store.setValue(native_keys::editorDraftsDropped, std::max(before, 0) + dropped);
        QList<int> order = writeOrder(store);
        // Only the target slot and the surviving drafts stay in the order, so dropped slots are no
        // longer named.
        order.removeIf([&others, slot](int s) { return s != slot && !others.contains(s); });
        storeWriteOrder(store, order);
    }
    return true;
}

void EditorDraftRoom::noteWritten(NativeSettings& store, int slot) {
    QList<int> order = writeOrder(store);
    order.removeAll(slot);
    order.append(slot);
    storeWriteOrder(store, order);
}

void EditorDraftRoom::noteCleared(NativeSettings& store, int slot) {
    QList<int> order = writeOrder(store);
    if (order.removeAll(slot) > 0)
        storeWriteOrder(store, order);
}

int EditorDraftRoom::takeDroppedCount(NativeSettings& store) {
    if (!store.contains(native_keys::editorDraftsDropped))
        return 0;
    const int dropped = store.value(native_keys::editorDraftsDropped, 0).toInt();
    store.remove(native_keys::editorDraftsDropped);
    return std::max(dropped, 0);
}
