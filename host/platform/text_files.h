#pragma once

#include <QByteArray>
#include <QString>

#include <files/staged_names.h>
#include <files/staged_write.h>

// A text that begins with "file://" is a file URL (percent escapes decoded); any other text is a path.
QString localPathFromText(const QString& pathOrUrl);

// Text files the interface reads (documents, matrix files) stay far below this.
inline constexpr qint64 kMaxTextFileBytes = 32ll * 1024 * 1024;

enum class TextRead { Read, NotOpened, NotARegularFile, TooLarge, OutOfMemory };

// Whole UTF-8 file, line ends as line feeds. Only regular files of at most maxBytes are read, by the
// bytes read (a file may grow while it is read, a /proc file says 0 and never ends): a named pipe
// would block until someone writes to it, a device would never end.
QString readUtf8File(const QString& path, TextRead* result, qint64 maxBytes = kMaxTextFileBytes);

// The file a path finally names, as the system reaches it (links followed, each link's text taken
// from its real folder), in its real folder; there or not.
QString linkTargetOf(const QString& path);

// Replaces the file's content through the files layer's staged write: a staged file beside it,
// renamed over it in one step, so a failed write never leaves a truncated file nor a staged one. A
// symbolic link stays and its target is replaced; a target that is no regular file, or one this user
// may not write, is refused and left as it is; a name the system cannot reach is not written. The
// target is resolved once; a name that leads elsewhere by the time of the rename is refused. A
// replaced file's mode (without set-id bits), owner, group and ACL are the staged file's before its
// first byte; a new one is created as the system creates a new file there.
struct FileReplaced {
    bool done = false;
    // The system's error number of the step that failed; 0 for a name refused as it is.
    int error = 0;
    // Why it was refused.
    brakmor::files::WriteFault fault = brakmor::files::WriteFault::none;
    explicit operator bool() const { return done; }
};
FileReplaced replaceFileContents(const QString& path, const QByteArray& bytes);
// Where a rename cannot keep the file what it is, it is written in place, its old bytes copied first
// beside it or else into the program's own data folder (this one, made when needed; empty when there
// is none).
QString copiesBeforeSavingFolder();
// The copy that a save killed meanwhile left of what path leads to, or empty.
QString copyLeftByASave(const QString& path);

// What a staged name adds to a path at most: ".saving-", a process id, "-", a random part.
inline constexpr qsizetype kTempSuffixMaxBytes = qsizetype(brakmor::files::staged_suffix_max_bytes);
// The longest path the system takes, its final NUL left out.
#ifdef Q_OS_WIN
inline constexpr qsizetype kPathMaxBytes = 259;
#else
inline constexpr qsizetype kPathMaxBytes = 4095;
#endif

enum class NameLength { Fits, NameTooLong, PathTooLong };
// Whether replaceFileContents can ever write the file a path finally names (target): its name within
// kFileNameMaxBytes, and the path with the staged name's suffix within kPathMaxBytes.
NameLength nameLengthOf(const QString& target);

// replaceFileContents with the UTF-8 text; line feeds reach the file as single bytes.
bool writeUtf8FileAtomically(const QString& path, const QString& content);

// Appends "<ms since epoch> <message>\n"; does nothing when the file cannot be opened.
void appendTimestampedLine(const QString& logPath, const QString& message);
