/*
 * Switches and queries the interface language through a TranslationTable. setLanguage trims and
 * lowercases the code, treats empty as "es", and ignores codes that fail isPlainLanguageCode or
 * equal the current one. The table is loaded before anything changes. Only after a non-empty table
 * is found is the code stored, the history labels retranslated and languageChanged emitted.
 */
#include "app_controller.h"

#include "help_documents.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

void AppController::loadTranslations(const QString& code) {
    translations_ = TranslationTable::load(code);
}

QString AppController::tr(const QString& key) const {
    return translations_.tr(key);
}

QString AppController::trf(const QString& key, const QVariantList& args) const {
    return translations_.trf(key, args);
}

void AppController::setLanguage(const QString& value) {
    QString code = value.trimmed().toLower();
    if (code.isEmpty())
        code = QStringLiteral("es");
    // The code becomes part of resource and file names: only plain letters are taken.
    if (!isPlainLanguageCode(code) || code == language_)
        return;
    TranslationTable table = TranslationTable::load(code);
    // Checked before language_ changes, so a missing dictionary leaves the previous language and
    // table in use.
    if (table.isEmpty()) {
        qWarning() << "[Native] idioma sin diccionario:" << code;
        return;
    }
    language_ = code;
    translations_ = std::move(table);
    // Stored in the default QSettings store under ui/language, not in the native store.
    QSettings().setValue(QStringLiteral("ui/language"), language_);
    retranslateHistoryLabels();
    emit languageChanged();
}

QString AppController::helpHtmlUrl(const QString& language) const {
    return findHelpDocument(QStringLiteral("help"), QStringLiteral("helpHtmlUrl"), language,
                            QCoreApplication::applicationDirPath());
}

QString AppController::licenseHtmlUrl(const QString& language) const {
    return findHelpDocument(QStringLiteral("license"), QStringLiteral("licenseHtmlUrl"), language,
                            QCoreApplication::applicationDirPath());
}
