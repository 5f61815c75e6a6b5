#include "platform/log_quote.h"

QString logQuote(QStringView text) {
    if (text.size() <= kLogQuoteChars)
        return text.toString();
    qsizetype keep = kLogQuoteChars;
    // A cut between the two halves of a surrogate pair would leave half a character.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep).toString() + QStringLiteral("… (%1 caracteres)").arg(text.size());
}
