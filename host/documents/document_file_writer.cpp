#include "documents/document_file_writer.h"

#include "platform/text_files.h"

bool AtomicFileWriter::replace(const QString& path, const QByteArray& bytes) {
    return replaceFileContents(path, bytes);
}
