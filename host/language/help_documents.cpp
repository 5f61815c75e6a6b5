/*
 * Resolves a help page to a file URL by trying candidate names across three folders near the
 * program, logging every miss. The folder loop is the outer one, so a fallback document in the
 * first folder wins over the requested language in a later folder. An empty result means nothing
 * was found.
 */
#include "language/help_documents.h"

#include "language/translation_table.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

QString findHelpDocument(const QString& stem, const QString& lookupName, const QString& language,
                         const QString& appDir) {
    const QString code = language.trimmed().toLower();
    qInfo().noquote() << QStringLiteral("[help] %1 idioma pedido:").arg(lookupName)
                      << (code.isEmpty() ? QStringLiteral("(vacío)") : code);

    QStringList names;
    // For stem guide and code fr the order is guide-fr.html, guide-es.html, guide-en.html. A
    // requested es only repeats a fallback name, which is then checked twice. An empty code still
    // adds a name, with nothing after the dash.
    if (code.isEmpty() || isPlainLanguageCode(code))
        names << QStringLiteral("%1-%2.html").arg(stem, code);
    names << QStringLiteral("%1-es.html").arg(stem) << QStringLiteral("%1-en.html").arg(stem);

    const QString sep = QDir::separator();
    const QStringList folders{appDir + sep + QStringLiteral("help"),
                              appDir + sep + QStringLiteral("native") + sep + QStringLiteral("help"),
                              appDir + sep + QStringLiteral("..") + sep + QStringLiteral("help")};
    for (const QString& folder : folders) {
        for (const QString& name : names) {
            // The name is resolved against each folder and made absolute, so the returned URL does
            // not depend on the working folder.
            const QString path = QFileInfo(QDir(folder), name).absoluteFilePath();
            if (QFileInfo::exists(path)) {
                const QString url = QUrl::fromLocalFile(path).toString();
                qInfo().noquote() << "[help] found" << name << "en raiz" << folder << "->" << url;
                return url;
            }
            qInfo().noquote() << "[help] no existe" << folder + sep + name;
        }
    }
    qWarning().noquote() << "[help] NINGUN archivo de ayuda encontrado. applicationDirPath=" << appDir;
    return {};
}
