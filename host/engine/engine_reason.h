#pragma once

#include <QString>

class InterfaceLanguage;

// An engine failure text in the interface's language: the refusals the window translates become their
// dictionary text, any other text stays as the engine wrote it.
QString engineReasonText(const QString& engineText, const InterfaceLanguage& language);
