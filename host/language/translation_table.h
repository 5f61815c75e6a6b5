#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariantList>

// True for a code made of ASCII letters only; such a code can be pasted into resource and file names
// without reaching another folder.
bool isPlainLanguageCode(QStringView code);

// One language's dictionary: key to text with %1..%N placeholders.
class TranslationTable {
  public:
    // Reads "i18n/<code>.json" from the module's resources, else from a regular file of the working
    // folder. A code that is empty or not plain, a missing file or a document that is not an object
    // give an empty table.
    static TranslationTable load(const QString& code);

    QString tr(const QString& key) const;
    QString trf(const QString& key, const QVariantList& args) const;
    bool isEmpty() const { return texts_.isEmpty(); }
    qsizetype size() const { return texts_.size(); }

  private:
    QHash<QString, QString> texts_;
};
