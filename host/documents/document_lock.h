#pragma once

#include <QString>

// An advisory lock on a document while it is saved, so that two instances never write one document
// and its render-state folder at once, a new document's first save included. The lock is a hidden
// file beside the document (".<name>.lock"), held open and locked, and removed by its holder when the
// save ends; the document itself is locked too while it exists. Only those who may write the document
// may open the lock file. A lock file another user holds over a document no one locks is not another
// instance's: anyone who may make files there can make one. The lock goes with the object.
class DocumentLock {
  public:
    // Why the lock was not taken.
    enum class Refusal {
        None,
        AnotherInstance, // this user's lock file is held: another instance saves the document
        AnotherUser,     // another user's lock file is held while the document is locked or not there yet
        AnotherProgram,  // the document itself is locked, and no lock file of another instance is held
        LockNotAFile,    // a folder, a link or a node is where the lock file goes: left as it is
    };

    explicit DocumentLock(const QString& documentPath);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // False when another process holds the document's lock.
    bool held() const { return refusal_ == Refusal::None; }
    Refusal refusal() const { return refusal_; }

    // Locks the document too, once it is there: a new one just put in place, which another instance
    // finding another user's lock file held would otherwise take for no one's.
    void lockDocument(const QString& documentPath);

    // The lock file of a document.
    static QString lockFilePath(const QString& documentPath);
    // Removes the lock file that a save killed on its way left, when no process holds it (the system
    // lets a lock go with its process); one that another instance holds stays.
    static void removeIfStale(const QString& documentPath);

  private:
    Refusal refusal_ = Refusal::None;
    QString lockPath_;
#ifdef Q_OS_WIN
    void* lockHandle_ = nullptr;
    void* documentHandle_ = nullptr;
#else
    int lockFd_ = -1;
    int documentFd_ = -1;
#endif
};
