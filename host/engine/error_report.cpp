/*
 * Keeps the last failure text in the interface's language and signals when it changes: reportError
 * reads the engine's last error, failWith takes a dictionary key, and beginEngineCall clears the
 * text before each engine call, failing when the engine is held or missing.
 */
#include "engine/error_report.h"

#include "engine/engine_handle.h"
#include "engine/engine_reason.h"
#include "language/interface_language.h"
#include "platform/log_quote.h"

#include <QDebug>

#include <brakmor_engine.h>

ErrorReport::ErrorReport(const EngineHandle& engine, const InterfaceLanguage& language)
    : engine_(engine), language_(language) {}

void ErrorReport::reportError(const QString& operationKey) {
    const QString operation = operationKey.isEmpty() ? QString() : language_.tr(operationKey);
    QString reason;
    QString why;
    // Without an engine there is no engine text to read, so both the logged reason and the shown
    // text come from the dictionary.
    if (!engine_) {
        reason = language_.tr(QStringLiteral("error.suffix_motor"));
        why = language_.tr(QStringLiteral("error.engine_missing"));
    } else {
        const char* text = engine_last_error(engine_.get());
        // A null or empty engine text counts as unknown: the log and the window then use
        // dictionary texts instead.
        const bool known = text != nullptr && *text != '\0';
        reason = known ? QString::fromUtf8(text) : language_.tr(QStringLiteral("error.suffix_unknown"));
        why = known ? engineReasonText(reason, language_) : language_.tr(QStringLiteral("error.unknown"));
    }
    // The engine's text may quote a document's field names and values.
    qInfo() << "[TQ] error" << operation << logQuote(reason);
    setLastErrorText(why);
}

bool ErrorReport::beginEngineCall() {
    if (engine_.held())
        return failWith(QStringLiteral("error.engine_busy"));
    clearLastError();
    return engine_ ? true : failWith(QStringLiteral("error.engine_missing"));
}

bool ErrorReport::failWith(const QString& reasonKey) {
    setLastErrorText(language_.tr(reasonKey));
    return false;
}

void ErrorReport::setLastErrorText(const QString& text) {
    // An equal text emits nothing, so repeated clears cost no signal.
    if (lastErrorText_ == text)
        return;
    lastErrorText_ = text;
    emit lastErrorTextChanged();
}
