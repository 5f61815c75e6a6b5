#include "documents/save_target.h"

#include "language/interface_language.h"
#include "platform/file_names.h"
#include "platform/link_walk.h"
#include "platform/native_name.h"
#include "platform/text_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

using brakmor::files::WriteFault;
using brakmor::files::WriteOutcome;

// What the files layer's refusal means to a save.
SaveStop stopOf(const WriteOutcome& outcome) {
    switch (outcome.fault) {
    case WriteFault::none:
        return SaveStop::None;
    case WriteFault::not_regular:
        return SaveStop::NotAFile;
    case WriteFault::not_writable:
        return SaveStop::NotWritable;
    case WriteFault::leads_elsewhere:
        return SaveStop::ChangedSinceQuestion;
    case WriteFault::link_loop:
        return SaveStop::LinkLoop;
    case WriteFault::folder_closed:
        return SaveStop::FolderClosed;
    case WriteFault::read_only_disk:
        return SaveStop::ReadOnlyDisk;
    case WriteFault::no_copy:
        return SaveStop::NoCopy;
    case WriteFault::system:
        break;
    }
#ifdef EDQUOT
    if (outcome.error == EDQUOT)
        return SaveStop::DiskFull;
#endif
    return outcome.error == ENOSPC ? SaveStop::DiskFull : SaveStop::WriteFailed;
}

SaveStop stopOf(DocumentLock::Refusal refusal) {
    switch (refusal) {
    case DocumentLock::Refusal::None:
        return SaveStop::None;
    case DocumentLock::Refusal::AnotherInstance:
        return SaveStop::AnotherInstance;
    case DocumentLock::Refusal::AnotherUser:
        return SaveStop::AnotherUser;
    case DocumentLock::Refusal::AnotherProgram:
        return SaveStop::AnotherProgram;
    case DocumentLock::Refusal::LockNotAFile:
        return SaveStop::LockNotAFile;
    }
    return SaveStop::WriteFailed;
}

} // namespace

SaveTarget::SaveTarget(const QString& path, const QString& replacing) : SaveTarget(path, replacing, true) {}

SaveTarget::SaveTarget(const QString& path, const QString& replacing, bool staged)
    : path_(path), questionAsked_(!replacing.isEmpty()) {
    const brakmor::files::PathWalk walk = brakmor::files::walk_path(nativeName(path));
    document_ = qtName(walk.target);
    if (walk.loop) {
        stop_ = SaveStop::LinkLoop;
        return;
    }
    // A name the system cannot reach (a folder on the way missing or no folder) is not written.
    if (walk.error != 0) {
        stop_ = SaveStop::Unreachable;
        return;
    }
    // The system refuses such a name at the write: said with its limit, before anything is made.
    const NameLength length = nameLengthOf(document_);
    if (length != NameLength::Fits) {
        stop_ = length == NameLength::NameTooLong ? SaveStop::NameTooLong : SaveStop::PathTooLong;
        return;
    }
    // Whatever the file's size: the name, its links and the file they lead to must be as asked about,
    // before anything is made beside the target.
    if (questionAsked_) {
        asked_ = FileStamp::fromText(replacing);
        if (!asked_ || stampChange(*asked_, fileStampOf(path, linkWalkOf(walk))) != StampChange::Same) {
            stop_ = SaveStop::ChangedSinceQuestion;
            return;
        }
    }
    if (!staged) {
        stop_ = stopOf(brakmor::files::may_replace(nativeName(path)));
        return;
    }
    staged_.keep_copies_in(nativeName(copiesBeforeSavingFolder()));
    // Only a writer of the document locks it.
    if (const WriteOutcome opened = staged_.open(nativeName(path), walk); !opened) {
        stop_ = stopOf(opened);
        return;
    }
    lock_.emplace(document_);
    stop_ = stopOf(lock_->refusal());
}

SaveStop SaveTarget::stopped(SaveStop why) {
    stop_ = why;
    return why;
}

bool SaveTarget::stillAsAsked() const {
    return !questionAsked_ || stampChangeSince(path_, *asked_) == StampChange::Same;
}

SaveStop SaveTarget::replaceWith(const QByteArray& bytes) {
    if (stop_ != SaveStop::None)
        return stop_;
    // Written in place, the file itself takes the bytes and its stamp with them: the name is held to
    // the question before the first of them, once.
    if (staged_.in_place() && !writingInPlace_) {
        if (!stillAsAsked())
            return stopped(SaveStop::ChangedSinceQuestion);
        writingInPlace_ = true;
    }
    WriteOutcome written = staged_.restart();
    if (written)
        written = staged_.write(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (written)
        written = staged_.sync();
    if (!written)
        return stopOf(written);
    // The window answered meanwhile; the name must still be the one its question was about.
    if (!staged_.in_place() && !stillAsAsked())
        return stopped(SaveStop::ChangedSinceQuestion);
    if (const SaveStop committed = stopOf(staged_.commit()); committed != SaveStop::None)
        return stopped(committed);
    lock_->lockDocument(document_);
    return SaveStop::None;
}

QString saveStopText(SaveStop why, const SaveTarget& target, const InterfaceLanguage& language) {
    const auto key = [&](const char* name) { return language.tr(QLatin1String(name)); };
    const auto named = [&](const char* name, const QVariantList& args) {
        return language.trf(QLatin1String(name), args);
    };
    switch (why) {
    case SaveStop::None:
        return {};
    case SaveStop::LinkLoop:
        return named("error.link_loop", {target.path()});
    case SaveStop::NotAFile:
        return named("error.not_a_file", {target.path()});
    case SaveStop::NameTooLong:
        return named("error.name_too_long",
                     {QFileInfo(target.document()).fileName().toUtf8().size(), kFileNameMaxBytes});
    case SaveStop::PathTooLong:
        return named("error.path_too_long",
                     {QFile::encodeName(target.document()).size(), kPathMaxBytes - kTempSuffixMaxBytes});
    case SaveStop::NotWritable:
        return named("error.not_writable", {target.path()});
    // The folder the file is made in, where the name's links lead.
    case SaveStop::FolderClosed:
        return named("error.folder_not_writable", {QFileInfo(target.document()).absolutePath()});
    case SaveStop::ReadOnlyDisk:
        return named("error.read_only_disk", {QFileInfo(target.document()).absolutePath()});
    case SaveStop::NoCopy: {
        // A copy an earlier save cut short left is kept for the person to see, and named.
        const QString left = copyLeftByASave(target.path());
        return left.isEmpty() ? named("error.no_copy", {target.path()})
                              : named("error.copy_left_kept", {target.path(), left});
    }
    case SaveStop::AnotherInstance:
        return key("error.document_busy");
    case SaveStop::AnotherUser:
        return key("error.locked_by_other_user");
    case SaveStop::AnotherProgram:
        return key("error.locked_by_other_program");
    case SaveStop::LockNotAFile:
        return named("error.lock_not_a_file", {DocumentLock::lockFilePath(target.document())});
    case SaveStop::ChangedSinceQuestion:
        return key("error.changed_since_replace_question");
    case SaveStop::DiskFull:
        return key("filedialog.reason_disk_full");
    case SaveStop::Unreachable:
    case SaveStop::WriteFailed:
        break;
    }
    return key("error.file_write");
}
