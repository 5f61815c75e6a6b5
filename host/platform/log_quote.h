#pragma once

#include <QString>
#include <QStringView>

// Characters of a text from a file that a log line quotes whole.
inline constexpr qsizetype kLogQuoteChars = 200;

// The text as a log line quotes it: a text read from a file (a document, a description, the settings)
// may hold megabytes in one value, so a longer one is cut to its first kLogQuoteChars characters,
// followed by "…" and its full length.
QString logQuote(QStringView text);
