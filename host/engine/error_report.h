#pragma once

#include <QObject>
#include <QString>

class EngineHandle;
class InterfaceLanguage;

// Why the last fallible call failed, in the interface's language; every part reports here.
class ErrorReport : public QObject {
    Q_OBJECT

  public:
    ErrorReport(const EngineHandle& engine, const InterfaceLanguage& language);

    const QString& lastErrorText() const { return lastErrorText_; }
    // Logs the engine's error for the operation and keeps it as the last error text.
    void reportError(const QString& operationKey);
    // The reason of a failure the host finds itself (translation key); returns false.
    bool failWith(const QString& reasonKey);
    // A fallible call begins: the error text of an earlier one no longer applies.
    void clearLastError() { setLastErrorText(QString()); }
    // A call on the engine begins: the earlier error text goes; false, saying why, without an engine
    // or while another call holds it.
    bool beginEngineCall();
    void setLastErrorText(const QString& text);

  signals:
    void lastErrorTextChanged();

  private:
    const EngineHandle& engine_;
    const InterfaceLanguage& language_;
    QString lastErrorText_;
};
