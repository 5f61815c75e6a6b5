#include "documents/document_values.h"

qsizetype documentCommaCount(QByteArrayView text) {
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(','); at >= 0 && count <= kMaxDocumentCommas;
         at = text.indexOf(',', at + 1))
        ++count;
    return count;
}
