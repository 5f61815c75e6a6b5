#pragma once

#include <QString>

#include <functional>

// A length in millimetres as text, in the interface's units, with the given decimals.
using LengthText = std::function<QString(double mm, int decimals)>;

// "metric" or "imperial": how lengths are written; kept in the application settings, which its owner
// reads and writes.
class LengthUnits {
  public:
    // Its key in the application settings.
    static constexpr QLatin1String settingsKey{"ui/units"};

    void loadStored(const QString& stored);

    const QString& units() const { return units_; }
    // Anything but "imperial" (trimmed, any case) is "metric"; false when nothing changed (nothing to
    // store).
    bool setUnits(const QString& value);

    bool imperial() const { return units_ == QLatin1String("imperial"); }
    QString suffix() const;
    // `decimals` are the millimetres' decimals; inches get one more.
    QString formatLength(double mm, int decimals) const;
    LengthText lengthText() const;

  private:
    QString units_ = QStringLiteral("metric");
};
