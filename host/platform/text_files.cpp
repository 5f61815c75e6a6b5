/*
 * Reads bounded UTF-8 text from regular files, resolves names through the link walk, and writes
 * files through the files layer's staged replace, whose in-place copies go to the program's data
 * folder. A read checks the name, then the opened file, then the bytes actually read, so the size
 * bound holds even when the file changes meanwhile. The log helper appends one line per call.
 */
#include "platform/text_files.h"

#include "platform/bounded_read.h"
#include "platform/file_names.h"
#include "platform/link_walk.h"
#include "platform/native_name.h"
#include "platform/regular_file_open.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTextStream>
#include <QUrl>

#include <new>
#include <optional>

QString localPathFromText(const QString& pathOrUrl) {
    if (pathOrUrl.startsWith(QStringLiteral("file://")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

QString readUtf8File(const QString& path, TextRead* result, qint64 maxBytes) {
    const QFileInfo info(path);
    // A name that does not exist falls through to the open, which reports it as NotOpened.
    if (info.exists() && !info.isFile()) {
        *result = TextRead::NotARegularFile;
        return {};
    }
    // Checked again on the open file: the name may have been replaced in between.
    QFile file;
    if (!openRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Text)) {
        *result = QFileInfo::exists(path) && !QFileInfo(path).isFile() ? TextRead::NotARegularFile
                                                                       : TextRead::NotOpened;
        return {};
    }
    // The open file's reported size is refused early; a file reporting less, such as 0, is still
    // held to maxBytes by readUpTo.
    if (file.size() > maxBytes) {
        *result = TextRead::TooLarge;
        return {};
    }
    // The buffer of up to maxBytes and its decoded text may fail to allocate; that is reported as
    // OutOfMemory instead of escaping.
    try {
        bool pastBound = false;
        const std::optional<QByteArray> bytes = readUpTo(file, maxBytes, &pastBound);
        if (!bytes) {
            *result = pastBound ? TextRead::TooLarge : TextRead::NotOpened;
            return {};
        }
        QTextStream stream(*bytes);
        // UTF-8 is set explicitly, so the decoding does not depend on the system's locale.
        stream.setEncoding(QStringConverter::Utf8);
        QString text = stream.readAll();
        *result = TextRead::Read;
        return text;
    } catch (const std::bad_alloc&) {
        *result = TextRead::OutOfMemory;
        return {};
    }
}

// Only the walk's final name is kept; its links, loop flag and error are dropped, so an
// unreachable or looping name still yields a name.
QString linkTargetOf(const QString& path) {
    return walkLinks(path).target;
}

static FileReplaced replacedAs(const brakmor::files::WriteOutcome& written) {
    FileReplaced replaced;
    // done follows the outcome's own bool conversion; error and fault are copied unchanged.
    replaced.done = bool(written);
    replaced.error = written.error;
    replaced.fault = written.fault;
    return replaced;
}

QString copiesBeforeSavingFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // mkpath makes only the data location; the "copies before saving" folder under it is not
    // created here.
    if (data.isEmpty() || !QDir().mkpath(data))
        return {};
    return data + QStringLiteral("/copies before saving");
}

// Empty when the files layer finds no copy; an empty copies folder is passed on as an empty name.
QString copyLeftByASave(const QString& path) {
    return QFile::decodeName(QByteArray::fromStdString(
        brakmor::files::copy_left_by_a_save(nativeName(path), nativeName(copiesBeforeSavingFolder()))));
}

FileReplaced replaceFileContents(const QString& path, const QByteArray& bytes) {
    // The bytes are handed over as a view without copying, with the third argument left
    // default-constructed and the copies folder for writes done in place.
    return replacedAs(brakmor::files::replace_file(nativeName(path),
                                                   std::string_view(bytes.constData(), size_t(bytes.size())),
                                                   {}, nativeName(copiesBeforeSavingFolder())));
}

NameLength nameLengthOf(const QString& target) {
    const QFileInfo info(target);
    // The final name is measured in UTF-8 bytes: 100 letters of two bytes each count as 200
    // against kFileNameMaxBytes.
    if (info.fileName().toUtf8().size() > kFileNameMaxBytes)
        return NameLength::NameTooLong;
    // The absolute path is measured in the system's encoding with room left for the staged suffix:
    // with kPathMaxBytes 4095, a 4000-byte path fits only while kTempSuffixMaxBytes is at most 95.
    if (QFile::encodeName(info.absoluteFilePath()).size() + kTempSuffixMaxBytes > kPathMaxBytes)
        return NameLength::PathTooLong;
    return NameLength::Fits;
}

bool writeUtf8FileAtomically(const QString& path, const QString& content) {
    // Only success is kept; the error number and the fault are dropped.
    return bool(replaceFileContents(path, content.toUtf8()));
}

void appendTimestampedLine(const QString& logPath, const QString& message) {
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // The stream is destroyed before the file, so the line is flushed and the file closed at
    // return; a failed write is not reported.
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    // The message is written as given, so one holding a line feed spans more than one line.
    stream << QDateTime::currentMSecsSinceEpoch() << ' ' << message << '\n';
}
