#include "documents/render_state/render_state_folder.h"

#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/native_name.h"
#include "platform/regular_file_open.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <utility>

static QString copySuffix(const QString& sourceFile) {
    const QString suffix = QFileInfo(sourceFile).suffix().toLower();
    return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}

QString renderStatePath(const QString& documentPath) {
    const QFileInfo info(documentPath);
    QString base = info.completeBaseName();
    if (base.trimmed().isEmpty())
        base = info.fileName();
    const QString suffix = QStringLiteral(".renderstate");
    return QDir::cleanPath(info.absoluteDir().absoluteFilePath(nameWithin(base, suffix.size()) + suffix));
}

QString resolvePath(const QString& baseFolder, const QString& text) {
    QString path = text.trimmed();
    if (path.startsWith(QStringLiteral("file://")))
        path = QUrl(path).toLocalFile();
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path))
        path = QDir(baseFolder).absoluteFilePath(path);
    return QDir::cleanPath(path);
}

QString renderStateNameStem(const QString& cacheKey) {
    const QByteArray digest = QCryptographicHash::hash(cacheKey.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(16));
}

QString renderStateDocumentTag(const QString& documentFileName) {
    const QByteArray digest = QCryptographicHash::hash(documentFileName.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(8));
}

QString renderStateCopyStem(const QString& cacheKey, const QString& documentFileName) {
    return renderStateNameStem(cacheKey) + QLatin1Char('_') + renderStateDocumentTag(documentFileName);
}

static const QRegularExpression& copyNamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{16}(?:_([0-9a-f]{8})(?:_[0-9a-f]{8})?)?_(preview|light|dark|mesh_[0-9]+)"
                       "\\.[^./\\\\]+$"));
    return pattern;
}

QString renderStateFileTag(const QString& fileName) {
    return copyNamePattern().match(fileName).captured(1);
}

QStringList documentsSharingRenderState(const QString& documentPath) {
    const QFileInfo document(documentPath);
    const QString folder = renderStatePath(documentPath);
    QStringList others;
    const QFileInfoList siblings = document.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden |
                                                                        QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& sibling : siblings) {
        const QString name = sibling.fileName();
        if (name == document.fileName() || !(name.endsWith(QStringLiteral(".kelm"), Qt::CaseInsensitive) ||
                                             name.endsWith(QStringLiteral(".stack"), Qt::CaseInsensitive)))
            continue;
        if (renderStatePath(sibling.absoluteFilePath()) == folder)
            others.append(sibling.absoluteFilePath());
    }
    return others;
}

qint64 largestMeshFileBytes(StepGrid grid, int meshResolution) {
    const qint64 limit = std::max(meshResolution, 8);
    const qint64 x = std::min<qint64>(grid.nx, limit);
    const qint64 y = std::min<qint64>(grid.ny, limit);
    const qint64 z = std::min<qint64>(grid.nz, limit);
    const qint64 faces = (x + 1) * y * z + x * (y + 1) * z + x * y * (z + 1);
    const qint64 boxes = 6 * qint64(grid.seedBoxes);
    constexpr qint64 headerBytes = 36;
    constexpr qint64 quadBytes = 6 * 24;
    return headerBytes + quadBytes * (faces + boxes);
}

qint64 largestPreviewFileBytes(StepGrid grid) {
    // The engine refuses images of more than a million pixels a side.
    constexpr qint64 largestSide = 1000000;
    const qint64 width = std::min<qint64>(2 * qint64(grid.nx), largestSide);
    const qint64 height = std::min<qint64>(2 * qint64(grid.ny), largestSide);
    const qint64 rows = height * (1 + 4 * width);
    // Deflate's stored blocks and the chunks that carry them add well under a sixty-fourth; the
    // signature, the header, the ancillary chunks and the end fit in the rest.
    constexpr qint64 framingBytes = 4096;
    return rows + rows / 64 + framingBytes;
}

// A new file at target (none may stand there, not even a link) with at most rule.maxBytes of source:
// a source that holds more, or grows past it while it is read, leaves no copy.
static bool copyBounded(const QString& source, const QString& target, const CopyRule& rule) {
    // A pipe put at the source's name since it was looked at is refused, not waited on.
    QFile in;
    QString reason;
    if (!openRegularFile(in, source, QIODevice::NotOpen, reason) || in.size() > rule.maxBytes)
        return false;
    // With the document's access, private and the document's own before its first byte; else as the
    // system makes a new file there.
    QFile out;
    int error = 0;
    if (!createFileWithAccess(out, target, rule.access ? &*rule.access : nullptr, error))
        return false;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 copied = 0;
    bool ok = true;
    while (ok) {
        const qint64 left = rule.maxBytes - copied;
        const qint64 wanted = left < buffer.size() ? left + 1 : buffer.size();
        const qint64 read = in.read(buffer.data(), wanted);
        if (read == 0)
            break;
        copied += read;
        ok = read > 0 && copied <= rule.maxBytes && out.write(buffer.constData(), read) == read;
    }
    ok = ok && out.flush();
    out.close();
    if (!ok)
        QFile::remove(target);
    return ok;
}

QString copyIntoDir(const QString& sourceFile, const QString& folder, const QString& nameStem,
                    const CopyRule& rule) {
    const QString source = sourceFile.trimmed();
    if (source.isEmpty())
        return {};
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile())
        return {};
    const QString target = QDir(folder).absoluteFilePath(nameStem + QLatin1Char('.') + copySuffix(source));
    if (QFileInfo(target).absoluteFilePath() == sourceInfo.absoluteFilePath())
        return target;
    QFile::remove(target);
    return copyBounded(source, target, rule) ? target : QString();
}

std::optional<FileAccess> documentAccess(const QString& documentPath) {
    // As the writer gives a replaced file: the document's mode, owner, group and ACL.
    std::optional<FileAccess> access = brakmor::files::access_of(nativeName(documentPath));
    if (access)
        access->mode &= 0777;
    return access;
}

FileAccess folderAccess(const FileAccess& files) {
    FileAccess folder = files;
    // Searchable wherever readable.
    for (const unsigned read : {0400u, 0040u, 0004u})
        if ((files.mode & read) != 0)
            folder.mode |= read >> 2;
    if (folder.acl)
        folder.acl = brakmor::files::searchable_where_readable(*folder.acl);
    return folder;
}

bool makeRenderStateFolder(const QString& folder, const std::optional<FileAccess>& files) {
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        // Private until it has the document's group and permissions.
        const bool made = files ? QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                                : QDir().mkdir(folder);
        if (!made && !QFileInfo::exists(folder))
            return false;
    }
    if (!isPlainFolder(folder))
        return false;
    // An older folder, or one the umask narrowed, takes the document's group and permissions as they
    // are now, keeping a setgid bit. One of another owner keeps its own; the copies in it still take
    // the document's.
    if (files && !giveAccess(folder, folderAccess(*files)))
        qWarning() << "[Native] renderState: no se pudieron fijar permisos" << folder;
    return true;
}

QString renderStateSourceTag(const QFileInfo& file) {
    const QByteArray identity = file.absoluteFilePath().toUtf8() + '|' + QByteArray::number(file.size()) +
                                '|' + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(8));
}

QString copyUnderSourceName(const QString& sourceFile, const QString& folder, const QString& nameStem,
                            const QString& kind, QStringList* made, const CopyRule& rule) {
    const QFileInfo source(sourceFile.trimmed());
    if (!source.isFile() || source.size() > rule.maxBytes)
        return {};
    const QString suffix = QLatin1Char('.') + copySuffix(source.filePath());
    // Reopened, the cache holds the copies themselves: each stays the file it is.
    const QString documentTag = nameStem.section(QLatin1Char('_'), 1, 1);
    if (!source.isSymLink() && QDir::cleanPath(source.absolutePath()) == QDir::cleanPath(folder) &&
        renderStateFileTag(source.fileName()) == documentTag &&
        source.fileName().endsWith(QLatin1Char('_') + kind + suffix))
        return source.absoluteFilePath();
    const QString stem = nameStem + QLatin1Char('_') + renderStateSourceTag(source) + QLatin1Char('_') + kind;
    const QFileInfo target(QDir(folder).absoluteFilePath(stem + suffix));
    if (!target.isSymLink() && target.isFile() && target.size() == source.size())
        return target.absoluteFilePath();
    const QString copy = copyIntoDir(source.absoluteFilePath(), folder, stem, rule);
    if (!copy.isEmpty() && made != nullptr)
        made->append(copy);
    return copy;
}

bool isPlainFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.exists() && info.isDir() && !info.isSymLink();
}

QString storedFileInFolder(const QString& folder, const QString& name) {
    const QString text = name.trimmed();
    if (text.isEmpty() || text.contains(QLatin1String("://")) || !QDir::isRelativePath(text))
        return {};
    const QStringList parts = QDir::fromNativeSeparators(text).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return {};
    const QString path = resolvePath(folder, text);
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(folder))
        return {};
    if (info.fileName() == QLatin1String(".") || info.fileName() == QLatin1String(".."))
        return {};
    // QFileInfo::isFile is true only for regular files (and links to them, refused first).
    if (info.isSymLink() || !info.isFile())
        return {};
    return path;
}

bool isRenderStateFileName(const QString& fileName) {
    return copyNamePattern().match(fileName).hasMatch();
}
