#include "language/interface_language.h"

#include "platform/log_quote.h"

#include <QDebug>

void InterfaceLanguage::loadTranslations(const QString& code) {
    translations_ = TranslationTable::load(code);
}

void InterfaceLanguage::loadStored(const QString& stored) {
    QString code = stored.trimmed().toLower();
    // A stored code is pasted into resource names: anything but plain letters falls back.
    if (code.isEmpty() || !isPlainLanguageCode(code))
        code = QStringLiteral("es");
    language_ = code;
    loadTranslations(language_);
    // A code without a dictionary would show raw keys everywhere.
    if (translations_.isEmpty() && language_ != QLatin1String("es")) {
        qWarning() << "[Native] idioma sin diccionario:" << logQuote(language_);
        language_ = QStringLiteral("es");
        loadTranslations(language_);
    }
}

bool InterfaceLanguage::setLanguage(const QString& value) {
    QString code = value.trimmed().toLower();
    if (code.isEmpty())
        code = QStringLiteral("es");
    // The code becomes part of resource and file names: only plain letters are taken.
    if (!isPlainLanguageCode(code) || code == language_)
        return false;
    TranslationTable table = TranslationTable::load(code);
    if (table.isEmpty()) {
        qWarning() << "[Native] idioma sin diccionario:" << logQuote(code);
        return false;
    }
    language_ = code;
    translations_ = std::move(table);
    return true;
}
