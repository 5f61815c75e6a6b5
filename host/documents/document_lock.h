#pragma once

#include <QString>

// An advisory lock on a document while it is saved, so that two instances never write one document
// and its render-state folder at once. Only an existing document can be locked; a new one has nothing
// another instance could be writing yet. The lock goes with the object.
class DocumentLock {
  public:
    explicit DocumentLock(const QString& documentPath);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // False when another process holds the document's lock.
    bool held() const { return held_; }

  private:
    bool held_ = true;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
