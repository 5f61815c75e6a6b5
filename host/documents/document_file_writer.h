#pragma once

#include <QByteArray>
#include <QString>

// Replaces a document's file in one step (the old content stays until the new one is whole). The
// store is handed one, so that a disk that fills up can be played without filling one.
class DocumentFileWriter {
  public:
    virtual ~DocumentFileWriter() = default;
    virtual bool replace(const QString& path, const QByteArray& bytes) = 0;
};

// The file system's own: replaceFileContents.
class AtomicFileWriter final : public DocumentFileWriter {
  public:
    bool replace(const QString& path, const QByteArray& bytes) override;
};
