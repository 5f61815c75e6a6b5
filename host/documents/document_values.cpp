/*
 * Counts commas to bound how many values a document holds. Both counts stop at one past
 * kMaxDocumentCommas, so an oversized text is cut short instead of scanned to its end.
 */
#include "documents/document_values.h"

#include <algorithm>

qsizetype documentCommaCount(QByteArrayView text) {
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(','); at >= 0 && count <= kMaxDocumentCommas;
         at = text.indexOf(',', at + 1))
        ++count;
    return count;
}

qsizetype documentCommasWithoutPreviews(QByteArrayView engineText, const QStringList& labels,
                                        const QStringList& descriptions) {
    // "ui" beside the engine's members, "savedAt" beside "featureTree", and its "labels", "details"
    // and "currentIndex".
    constexpr qsizetype kUiCommas = 4;
    qsizetype count = documentCommaCount(engineText) + kUiCommas;
    for (const QStringList* texts : {&labels, &descriptions}) {
        // A list of n texts needs n - 1 separating commas; an empty list adds none. For example,
        // labels "a", "b,c" and "d" add 2 separators plus 1 inner comma.
        count += std::max<qsizetype>(texts->size() - 1, 0);
        for (const QString& text : *texts)
            count += text.count(QLatin1Char(','));
    }
    return std::min(count, kMaxDocumentCommas + 1);
}
