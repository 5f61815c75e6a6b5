/*
 * Routes every Qt log message into `lines` while an instance lives. The constructor makes the
 * instance the current capture before it installs the static handler. The destructor puts back the
 * handler it replaced before clearing the pointer, so the handler only ever appends to a live
 * capture.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the lines the controller writes through Qt's logger while it lives; one at a time.
class LogCapture {
  public:
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

    QStringList linesStartingWith(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

  private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    // Keeps only the message text; type and context are dropped, and nothing is passed on to the
    // handler that was replaced.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (current() != nullptr)
            current()->lines.append(message);
    }

    QtMessageHandler previous_ = nullptr;
};
