#pragma once

#include "operations/parameter_limits.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

// A JSON number that is a whole value, clamped to int; fallback for anything else.
inline int wholeNumber(const QJsonValue& value, int fallback) {
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return fallback;
    return static_cast<int>(std::max(-2147483648.0, std::min(number, 2147483647.0)));
}

// A material id read from JSON (a matrix cell, a mesh list entry): anything but a whole number reads
// as 1, and every id is a material 1..255.
inline qint32 materialIdOf(const QJsonValue& value) {
    return materialIdWithin(wholeNumber(value, 1));
}
