#include "documents/document_file_writer.h"

FileReplaced AtomicFileWriter::replace(const QString& path, const QByteArray& bytes) {
    return replaceFileAt(path, bytes);
}
