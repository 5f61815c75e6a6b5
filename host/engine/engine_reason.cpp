#include "engine/engine_reason.h"

#include "language/interface_language.h"

#include <QRegularExpression>

QString engineReasonText(const QString& engineText, const InterfaceLanguage& language) {
    // The engine's refusal of a step memory cannot hold, naming what it needs and what is free.
    static const QRegularExpression stepMemory(QStringLiteral(
        "^no hay memoria suficiente para otro paso a esta resolución: necesita unos ([0-9.]+ [GM]B) y hay "
        "([0-9.]+ [GM]B) libres; guarda el proyecto o elige una resolución más baja$"));
    const QRegularExpressionMatch match = stepMemory.match(engineText);
    if (match.hasMatch())
        return language.trf(QStringLiteral("error.step_memory"), {match.captured(1), match.captured(2)});
    return engineText;
}
