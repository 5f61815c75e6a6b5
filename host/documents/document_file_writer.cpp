/*
 * Hands the bytes to the target's own replaceWith and returns its stop as given.
 */
#include "documents/document_file_writer.h"

SaveStop AtomicFileWriter::replace(SaveTarget& target, const QByteArray& bytes) {
    return target.replaceWith(bytes);
}
