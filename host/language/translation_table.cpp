#include "language/translation_table.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
#include "platform/text_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

bool isPlainLanguageCode(QStringView code) {
    if (code.isEmpty())
        return false;
    for (QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

TranslationTable TranslationTable::load(const QString& code) {
    TranslationTable table;
    if (!isPlainLanguageCode(code))
        return table;
    const QString rel = QStringLiteral("i18n/%1.json").arg(code);
    // QFile takes the "qrc:" form as a path of the working folder, not as a resource; it stays in the
    // list so the order of candidates is the documented one.
    const QStringList candidates{QStringLiteral(":/qt/qml/Brakmor/") + rel,
                                 QStringLiteral("qrc:/qt/qml/Brakmor/") + rel,
                                 QStringLiteral(":/Brakmor/") + rel, rel};
    for (const QString& candidate : candidates) {
        QFile file(candidate);
        // Only ":" names a resource; the others ("qrc:" too) are files of the working folder, opened
        // as any file the program reads: a fifo or a device there never holds the start.
        const bool opened = candidate.startsWith(QLatin1Char(':'))
                                ? file.open(QIODevice::ReadOnly | QIODevice::Text)
                                : openRegularFile(file, candidate, QIODevice::Text);
        if (!opened)
            continue;
        // Read no further than any text file.
        const QJsonObject object =
            QJsonDocument::fromJson(readUpTo(file, kMaxTextFileBytes).value_or(QByteArray())).object();
        file.close();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString text = it.value().toString();
            table.texts_.insert(it.key(), text.isEmpty() ? it.key() : text);
        }
        break;
    }
    return table;
}

QString TranslationTable::tr(const QString& key) const {
    return texts_.value(key, key);
}

QString TranslationTable::trf(const QString& key, const QVariantList& args) const {
    QString text = tr(key);
    for (qsizetype i = 0; i < args.size(); ++i)
        text.replace(QLatin1Char('%') + QString::number(i + 1), args.at(i).toString());
    return text;
}
