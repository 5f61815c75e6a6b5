/*
 * Decides whether the file at a settings path is the program's own settings text. It checks for a
 * regular file, opens it as one and reads it up to the format's bound.
 */
#include "settings/settings_text_file.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
#include "settings/plain_ini_format.h"
#include "settings/settings_keys.h"

#include <QFile>
#include <QFileInfo>

QString notSettingsTextBecause(const QString& path) {
    const QFileInfo info(path);
    // Nothing there means nothing is refused.
    if (!info.exists())
        return {};
    if (!info.isFile())
        return QStringLiteral("no regular file");
    // Checked again on the open file: a pipe put at the name since would hold the start.
    QFile file;
    if (!openRegularFile(file, path)) {
        const QFileInfo now(path);
        // Empty when open fails on a file that is gone or still regular, as QSettings skips one it
        // cannot read.
        return now.exists() && !now.isFile() ? QStringLiteral("no regular file") : QString();
    }
    const std::optional<QByteArray> bytes = readUpTo(file, PlainIniFormat::kMaxBytes);
    // A failed or over-long read counts as no text. Through a link, only the program's keys are
    // allowed.
    const bool text = bytes && (info.isSymLink() ? PlainIniFormat::isTextOf(*bytes, isProgramSettingsKey)
                                                 : PlainIniFormat::isText(*bytes));
    if (!text)
        return QStringLiteral("no settings text");
    return {};
}
