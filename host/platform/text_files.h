#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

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

// The name is a symbolic link whose links lead round in a loop (or too deep for the system): no file
// can ever be read or written through it.
bool isLinkLoop(const QString& path);

// Something other than a regular file is at the name, through its links: a folder, a pipe, a socket
// or a device, which a write must leave in its place.
bool isNonRegularFile(const QString& path);

// Replaces the file's content through a temporary file beside it, renamed over it in one step, so a
// failed write never leaves a truncated file. A symbolic link stays and its target is replaced; a
// target that is no regular file is refused and left as it is. The target is resolved once; a name
// that leads elsewhere by the time of the rename is refused. The temporary file is made 0600 and
// takes the replaced file's mode and group (a new one's: 0666 less the umask) before its first byte.
// The temporary file is named as the engine names its own
// ("<name>.saving-<pid>-<n>", a long name cut and tagged with a hash of it so that it stays within
// 255 bytes); what a killed write of the same name left goes first. A read-only target is refused,
// as on Windows.
struct FileReplaced {
    bool done = false;
    // The system's error number of the step that failed; 0 for a name refused as it is.
    int error = 0;
    // The name led elsewhere than the caller resolved, or than it led when the write began.
    bool ledElsewhere = false;
    explicit operator bool() const { return done; }
};
FileReplaced replaceFileContents(const QString& path, const QByteArray& bytes);
// The same for a save's target already resolved (linkTargetOf): refused when it leads elsewhere by
// now, as when a link was put in its place.
FileReplaced replaceFileAt(const QString& target, const QByteArray& bytes);

// What the temporary name of replaceFileContents adds to a path at most: ".saving-", a process id,
// "-", an attempt.
inline constexpr qsizetype kTempSuffixMaxBytes = 8 + 10 + 1 + 2;
// The longest path the system takes, its final NUL left out.
#ifdef Q_OS_WIN
inline constexpr qsizetype kPathMaxBytes = 259;
#else
inline constexpr qsizetype kPathMaxBytes = 4095;
#endif

enum class NameLength { Fits, NameTooLong, PathTooLong };
// Whether replaceFileContents can ever write the file a path finally names (target): its name within
// kFileNameMaxBytes, and the path with the temporary name's suffix within kPathMaxBytes.
NameLength nameLengthOf(const QString& target);

// Whether replaceFileContents could begin: the folder is there and the target, when there, is a
// writable regular file. Checked before work that would leave files beside the target.
bool canReplaceFile(const QString& path);

// Writes what the file still buffers and has the system put the file on the disk: false when either
// fails, as on a full disk, where the buffered bytes are refused only now; error: the system's number.
bool syncToDisk(QFileDevice& file, int& error);

// replaceFileContents with the UTF-8 text; line feeds reach the file as single bytes.
bool writeUtf8FileAtomically(const QString& path, const QString& content);

// Appends "<ms since epoch> <message>\n"; does nothing when the file cannot be opened.
void appendTimestampedLine(const QString& logPath, const QString& message);
