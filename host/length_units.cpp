/*
 * Keeps the length units in the application settings under ui/units. They are read once by
 * loadStored and written only when setUnits changes them. formatLength divides millimetres by 25.4
 * for inches, with the same decimals either way.
 */
#include "length_units.h"

#include <QSettings>

static QString unitsFrom(const QString& text) {
    const QString wanted = text.trimmed().toLower();
    return wanted == QLatin1String("imperial") ? wanted : QStringLiteral("metric");
}

void LengthUnits::loadStored() {
    units_ = unitsFrom(QSettings().value(QStringLiteral("ui/units")).toString());
}

bool LengthUnits::setUnits(const QString& value) {
    const QString v = unitsFrom(value);
    if (v == units_)
        return false;
    units_ = v;
    QSettings().setValue(QStringLiteral("ui/units"), units_);
    return true;
}

QString LengthUnits::suffix() const {
    return imperial() ? QStringLiteral("in") : QStringLiteral("mm");
}

QString LengthUnits::formatLength(double mm, int decimals) const {
    // With imperial units, 50.8 mm at 1 decimal gives "2.0 in". With metric it gives "50.8 mm".
    const double value = imperial() ? mm / 25.4 : mm;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + suffix();
}

LengthText LengthUnits::lengthText() const {
    return [this](double mm, int decimals) { return formatLength(mm, decimals); };
}
