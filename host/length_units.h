#pragma once

#include "operation_kinds.h"

#include <QString>

// "metric" or "imperial": how lengths are written; kept in the application settings.
class LengthUnits {
  public:
    void loadStored();

    const QString& units() const { return units_; }
    // Anything but "imperial" (trimmed, any case) is "metric"; stores it; false when nothing changed.
    bool setUnits(const QString& value);

    bool imperial() const { return units_ == QLatin1String("imperial"); }
    QString suffix() const;
    QString formatLength(double mm, int decimals) const;
    LengthText lengthText() const;

  private:
    QString units_ = QStringLiteral("metric");
};
