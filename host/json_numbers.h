#pragma once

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
