#pragma once

#include "documents/document_lock.h"
#include "platform/file_stamp.h"

#include <QByteArray>
#include <QString>

#include <files/staged_write.h>

#include <optional>

class InterfaceLanguage;

// Why a save stopped before its file took the document's place.
enum class SaveStop {
    None,
    LinkLoop,     // the links lead round, or too deep for the system
    Unreachable,  // a folder on the way is missing or no folder
    NotAFile,     // a folder, a pipe, a socket or a device is at the name: left as it is
    NameTooLong,  // the system takes no such file name there
    PathTooLong,  // ... nor such a path with the staged name's suffix
    NotWritable,  // this user may not write the file there
    FolderClosed, // ... nor make a new file in its folder
    ReadOnlyDisk, // its folder is on a disk that cannot be written
    NoCopy,       // written in place, its old bytes could not be copied first
    // The document's lock was not taken (DocumentLock::Refusal): another instance saves it, another
    // user or another program holds it, or no file stands where its lock file goes.
    AnotherInstance,
    AnotherUser,
    AnotherProgram,
    LockNotAFile,
    ChangedSinceQuestion, // the name holds or leads to something else than when it was asked about
    DiskFull,             // no room (or no quota) left for the bytes
    WriteFailed,          // the system refused another step
};

// The file a save writes, made once per save: it walks the name once (through its links to the final
// target), asks whether that is a regular file or none that this user may write, holds its folder
// and a staged file there, takes the document's lock and checks what the name holds against the
// replace question. The staged file stays open while the save prepares (the previews go beside the
// target meanwhile) and takes the document's place only when the name is still as asked. The lock
// and, until committed, the staged file go with the object.
class SaveTarget {
  public:
    // replacing: the stamp (as text) of what the name held when the person agreed to replace it, or
    // empty when nothing was asked.
    SaveTarget(const QString& path, const QString& replacing);
    // What a save to path would be told before it begins, for the questions asked before a save: the
    // same walk and checks, with nothing staged and no lock taken.
    static SaveTarget question(const QString& path) { return SaveTarget(path, QString(), false); }
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // Why it cannot be saved, or None while it can.
    SaveStop stop() const { return stop_; }
    // The name asked for, and the file it leads to: the document, beside which its previews go.
    const QString& path() const { return path_; }
    const QString& document() const { return document_; }

    // The staged file takes bytes (anew, whatever an earlier call left), then the document's place
    // once the name still holds what it was asked about. A write that fails may be followed by
    // another; a failed commit ends the save.
    SaveStop replaceWith(const QByteArray& bytes);

  private:
    SaveTarget(const QString& path, const QString& replacing, bool staged);
    SaveStop stopped(SaveStop why);
    // The name holds what it held at the question (always, when none was asked).
    bool stillAsAsked() const;

    QString path_;
    QString document_;
    std::optional<FileStamp> asked_;
    bool questionAsked_ = false;
    // The file written in place was found as asked and holds this save's bytes from then on.
    bool writingInPlace_ = false;
    // The staged file goes before the lock does.
    std::optional<DocumentLock> lock_;
    brakmor::files::StagedWrite staged_;
    SaveStop stop_ = SaveStop::None;
};

// Why a save to target stopped, as the window says it.
QString saveStopText(SaveStop why, const SaveTarget& target, const InterfaceLanguage& language);
