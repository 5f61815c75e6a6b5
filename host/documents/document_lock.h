#pragma once

#include <QString>

// An advisory lock on a document while it is saved, so that two instances never write one document
// and its render-state folder at once, a new document's first save included. The lock is a hidden
// file beside the document (".<name>.lock"), held open and locked, and removed by its holder when the
// save ends; the document itself is locked too while it exists. Only those who may write the document
// may open the lock file. The lock goes with the object.
class DocumentLock {
  public:
    explicit DocumentLock(const QString& documentPath);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // False when another process holds the document's lock.
    bool held() const { return held_; }
    // Not held, and not for another instance's lock file: the document itself is locked by someone
    // else (another program, or anyone who may read it).
    bool lockedByAnotherProgram() const { return lockedByAnotherProgram_; }

    // The lock file of a document.
    static QString lockFilePath(const QString& documentPath);
    // Removes the lock file that a save killed on its way left, when no process holds it (the system
    // lets a lock go with its process); one that another instance holds stays.
    static void removeIfStale(const QString& documentPath);

  private:
    bool held_ = true;
    bool lockedByAnotherProgram_ = false;
    QString lockPath_;
#ifdef Q_OS_WIN
    void* lockHandle_ = nullptr;
    void* documentHandle_ = nullptr;
#else
    int lockFd_ = -1;
    int documentFd_ = -1;
#endif
};
