#include "language/length_units.h"

static QString unitsFrom(const QString& text) {
    const QString wanted = text.trimmed().toLower();
    return wanted == QLatin1String("imperial") ? wanted : QStringLiteral("metric");
}

void LengthUnits::loadStored(const QString& stored) {
    units_ = unitsFrom(stored);
}

bool LengthUnits::setUnits(const QString& value) {
    const QString v = unitsFrom(value);
    if (v == units_)
        return false;
    units_ = v;
    return true;
}

QString LengthUnits::suffix() const {
    return imperial() ? QStringLiteral("in") : QStringLiteral("mm");
}

// An inch carries one decimal more than the millimetres: 0.1 in is 2.54 mm, too coarse to tell the
// values of a history apart.
QString LengthUnits::formatLength(double mm, int decimals) const {
    if (imperial())
        return QString::number(mm / 25.4, 'f', decimals + 1) + QLatin1Char(' ') + suffix();
    return QString::number(mm, 'f', decimals) + QLatin1Char(' ') + suffix();
}

LengthText LengthUnits::lengthText() const {
    return [this](double mm, int decimals) { return formatLength(mm, decimals); };
}
