#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class InterfaceLanguage;
class LengthUnits;

// The texts a document's steps get when it brings none of its own, in the interface's language and
// units.
class DocumentStepTexts {
  public:
    DocumentStepTexts(const InterfaceLanguage& language, const LengthUnits& units)
        : language_(language), units_(units) {}

    QStringList defaultLabels(const QJsonArray& ops) const;
    QStringList defaultDescriptions(const QJsonObject& stack, const QJsonArray& ops) const;

  private:
    QString opLabel(const QString& type) const;
    QString opDescription(const QJsonObject& op) const;
    QString tr(const QString& key) const;
    QString trf(const QString& key, const QVariantList& args) const;

    const InterfaceLanguage& language_;
    const LengthUnits& units_;
};
