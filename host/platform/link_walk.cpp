#include "platform/link_walk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
// The folder of path as it really is, with the last name joined to it unchanged; the path as given
// when the folder cannot be resolved (it is not there), which no write can take.
static QString inRealFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(folder).constData(), resolved) == nullptr)
        return path;
    const QString real = QFile::decodeName(resolved);
    return real.endsWith(QLatin1Char('/')) ? real + name : real + QLatin1Char('/') + name;
}

static QString linkText(const QString& link) {
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text.data(), size_t(text.size()));
    return n < 0 ? QString() : QFile::decodeName(text.left(n));
}
#endif

LinkWalk walkLinks(const QString& path) {
    LinkWalk walk;
#ifdef Q_OS_WIN
    // Links there are rare and the system's own walk is not at hand: the text, cleaned.
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            walk.target = current;
            return walk;
        }
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            break;
        walk.links.append({current, next});
        current = QDir::cleanPath(next);
    }
    walk.target = current;
    walk.loop = true;
    return walk;
#else
    // Relative names are taken from the working folder, as the system takes them; nothing is cleaned.
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // The system follows at most 40 links on one walk.
    for (int hop = 0; hop <= 40; ++hop) {
        current = inRealFolder(current);
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            walk.target = current;
            return walk;
        }
        const QString text = linkText(current);
        if (text.isEmpty())
            break;
        walk.links.append({current, text});
        if (QDir::isAbsolutePath(text))
            current = text;
        else
            current = current.left(current.lastIndexOf(QLatin1Char('/')) + 1) + text;
    }
    walk.target = current;
    walk.loop = true;
    return walk;
#endif
}
