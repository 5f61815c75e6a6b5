#pragma once

#include "platform/text_files.h"

#include <QByteArray>
#include <QString>

// Replaces a document's file, its final target, in one step (the old content stays until the new one
// is whole); a target that leads elsewhere by then is refused. The store is handed one, so that a disk that
// fills up can be played without filling one.
class DocumentFileWriter {
  public:
    virtual ~DocumentFileWriter() = default;
    virtual FileReplaced replace(const QString& path, const QByteArray& bytes) = 0;
};

// The file system's own: replaceFileAt.
class AtomicFileWriter final : public DocumentFileWriter {
  public:
    FileReplaced replace(const QString& path, const QByteArray& bytes) override;
};
