#pragma once

#include <QString>

// An advisory lock on a document while it is saved, so that two instances never write one document
// and its render-state folder at once, a new document's first save included. The lock is a hidden
// file beside the document (".<name>.lock"), held open and locked, and removed by its holder when the
// save ends; the document itself is locked too while it exists. The lock goes with the object.
class DocumentLock {
  public:
    explicit DocumentLock(const QString& documentPath);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // False when another process holds the document's lock.
    bool held() const { return held_; }

    // The lock file of a document.
    static QString lockFilePath(const QString& documentPath);
    // Removes the lock file that a save killed on its way left, when no process holds it (the system
    // lets a lock go with its process); one that another instance holds stays.
    static void removeIfStale(const QString& documentPath);

  private:
    bool held_ = true;
    QString lockPath_;
#ifdef Q_OS_WIN
    void* lockHandle_ = nullptr;
    void* documentHandle_ = nullptr;
#else
    int lockFd_ = -1;
    int documentFd_ = -1;
#endif
};
