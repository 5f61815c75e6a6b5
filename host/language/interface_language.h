#pragma once

#include "language/translation_table.h"

#include <QString>
#include <QVariantList>

// The interface's language and its dictionary; the code is kept in the application settings, which
// its owner reads and writes.
class InterfaceLanguage {
  public:
    // Its key in the application settings.
    static constexpr QLatin1String settingsKey{"ui/language"};

    // The stored code, or "es" when it is empty, not plain letters or has no dictionary.
    void loadStored(const QString& stored);

    const QString& language() const { return language_; }
    // Takes a plain code that has a dictionary; false when nothing changed (nothing to store).
    bool setLanguage(const QString& value);

    QString tr(const QString& key) const { return translations_.tr(key); }
    QString trf(const QString& key, const QVariantList& args) const { return translations_.trf(key, args); }

  private:
    void loadTranslations(const QString& code);

    QString language_ = QStringLiteral("es");
    TranslationTable translations_;
};
