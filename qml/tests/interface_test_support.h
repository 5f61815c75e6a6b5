#pragma once

#include "documents/document_lock.h"
#include "loopback_http_server.h"
#ifndef Q_OS_WIN
#include "full_disk.h"
#endif

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <vector>

class EscapeEventFilter;

// What the interface tests need beyond the window: the URLs the interface asked the system to open,
// the Escape filter aimed at the window under test, and the private folders of the run.
class InterfaceTestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)

  public:
    explicit InterfaceTestSupport(EscapeEventFilter& escapeFilter, QObject* parent = nullptr);

    QStringList openedUrls() const { return openedUrls_; }

    Q_INVOKABLE void clearOpenedUrls();
    // false: file URLs reach the platform with no program to open them (no handler, no launcher on
    // the path), as on a desktop without one; true: they are recorded again.
    Q_INVOKABLE void setDesktopOpensFiles(bool opens);
    Q_INVOKABLE void setEscapeTarget(QObject* window);
    // A folder of this run that tests may fill; created on demand.
    Q_INVOKABLE QString scratchFolder() const;
    Q_INVOKABLE QString scratchUrl(const QString& name) const;
    Q_INVOKABLE bool fileExists(const QString& pathOrUrl) const;
    Q_INVOKABLE QString readFile(const QString& pathOrUrl) const;
    Q_INVOKABLE bool writeFile(const QString& pathOrUrl, const QString& text) const;
    Q_INVOKABLE bool removeFile(const QString& pathOrUrl) const;
    // What another program does to a file meanwhile: a link at linkUrl to target (a name as the link
    // holds it), a sparse file of that size, a named pipe; and whether a named pipe is still there.
    Q_INVOKABLE bool makeLink(const QString& target, const QString& linkUrl) const;
    Q_INVOKABLE bool makeSparseFile(const QString& pathOrUrl, double bytes) const;
    Q_INVOKABLE bool makeFifo(const QString& pathOrUrl) const;
    Q_INVOKABLE bool isFifo(const QString& pathOrUrl) const;
    // The document's lock taken as another instance's save takes it, until released.
    Q_INVOKABLE bool holdDocumentLock(const QString& pathOrUrl);
    Q_INVOKABLE void releaseDocumentLocks() { heldLocks_.clear(); }
    // Both settings stores emptied, for cases that need a first start.
    Q_INVOKABLE void clearSettings() const;
    // Written to the application's settings file at once (the QML Settings type writes later).
    Q_INVOKABLE void setAppSetting(const QString& key, const QVariant& value) const;
    Q_INVOKABLE QVariant appSetting(const QString& key) const;
    Q_INVOKABLE QString appSettingsFile() const;
    // Every file this process writes takes at most `room` bytes until freeDisk, as on a full disk;
    // false where that cannot be had.
    Q_INVOKABLE bool fillDisk(int room);
    Q_INVOKABLE void freeDisk();
    Q_INVOKABLE double nowMs() const;
    // Moves the display's own pointer to (x, y) of item, as a hand on the mouse does: the window hears
    // of it from the display, as of a real move, and not from an event a test makes up.
    Q_INVOKABLE void movePointer(QObject* item, double x, double y) const;
    // Creates the document at url in an engine with no controller: the window as it runs without a
    // host. `anchor` is any object of the test's engine.
    Q_INVOKABLE QObject* createWithoutController(QObject* anchor, const QString& url);
    // Runs a program to its end (at most 30 s): {exitCode, stdout, stderr}; exitCode -1 when it
    // could not start or did not finish.
    Q_INVOKABLE QVariantMap runProgram(const QString& program, const QStringList& arguments) const;
    // The loopback HTTP server: its port once listening, the reply every request gets, what came in.
    Q_INVOKABLE int startHttpServer();
    Q_INVOKABLE void setHttpReply(int status, const QString& body, bool answer = true,
                                  bool sendLength = true);
    // part: "body", "header lines" or "header line".
    Q_INVOKABLE void setEndlessHttpReply(int chunkBytes, int intervalMs, const QString& part = QString()) {
        using Part = LoopbackHttpServer::EndlessPart;
        httpServer_.setEndlessReply(chunkBytes, intervalMs,
                                    part == QLatin1String("header lines")  ? Part::HeaderLines
                                    : part == QLatin1String("header line") ? Part::HeaderLine
                                                                           : Part::Body);
    }
    Q_INVOKABLE int httpOpenConnections() const { return httpServer_.openConnections(); }
    Q_INVOKABLE double httpBytesSent() const { return double(httpServer_.bytesSent()); }
    Q_INVOKABLE int httpRequestCount() const { return httpServer_.requestCount(); }
    Q_INVOKABLE QString httpLastPath() const { return httpServer_.lastPath(); }

  public slots:
    void openUrl(const QUrl& url);

  signals:
    void openedUrlsChanged();

  private:
    EscapeEventFilter& escapeFilter_;
    QStringList openedUrls_;
    QByteArray savedPath_;
    bool desktopOpensFiles_ = true;
    LoopbackHttpServer httpServer_;
#ifndef Q_OS_WIN
    std::unique_ptr<FullDisk> fullDisk_;
#endif
    std::vector<std::unique_ptr<DocumentLock>> heldLocks_;
};
