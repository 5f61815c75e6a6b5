#pragma once

#include "documents/save_target.h"

#include <QByteArray>

// Puts a document's bytes in place through its save target, in one step (the old content stays until
// the new one is whole). The store is handed one, so that a disk that fills up can be played without
// filling one.
class DocumentFileWriter {
  public:
    virtual ~DocumentFileWriter() = default;
    virtual SaveStop replace(SaveTarget& target, const QByteArray& bytes) = 0;
};

// The file system's own: SaveTarget::replaceWith.
class AtomicFileWriter final : public DocumentFileWriter {
  public:
    SaveStop replace(SaveTarget& target, const QByteArray& bytes) override;
};
