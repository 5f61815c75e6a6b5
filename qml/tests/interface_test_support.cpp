/*
 * Exposes to QML tests host operations they cannot do themselves: file handling that accepts plain
 * paths or file: URLs, settings access, a FullDisk object, held document locks, pointer moves,
 * child processes, a local HTTP server and capture of URLs the desktop is asked to open. State
 * lasts between calls: openedUrls_ collects captured URLs, savedPath_ keeps PATH while desktop
 * opening is off, and heldLocks_ and fullDisk_ keep their objects alive.
 */
#include "interface_test_support.h"

#include "controller/escape_event_filter.h"
#include "settings/application_settings.h"
#include "settings/native_settings.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QSettings>

#include <sys/stat.h>

// Only strings starting with file: are parsed as URLs; anything else is taken as a local path
// unchanged.
static QString localPath(const QString& pathOrUrl) {
    return pathOrUrl.startsWith(QStringLiteral("file:")) ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
}

InterfaceTestSupport::InterfaceTestSupport(EscapeEventFilter& escapeFilter, QObject* parent)
    : QObject(parent), escapeFilter_(escapeFilter) {}

void InterfaceTestSupport::clearOpenedUrls() {
    openedUrls_.clear();
    emit openedUrlsChanged();
}

void InterfaceTestSupport::setDesktopOpensFiles(bool opens) {
    // Returning on no change keeps a second call with false from overwriting savedPath_ with the
    // emptied PATH.
    if (opens == desktopOpensFiles_)
        return;
    desktopOpensFiles_ = opens;
    const QString scheme = QStringLiteral("file");
    if (opens) {
        // Turning opening back on restores PATH and sends file URLs to openUrl, which records
        // them.
        qputenv("PATH", savedPath_);
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
        return;
    }
    QDesktopServices::unsetUrlHandler(scheme);
    // PATH is saved and emptied and the browser variables unset, so programs looked up through
    // them cannot be found.
    savedPath_ = qgetenv("PATH");
    qputenv("PATH", QByteArray());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

void InterfaceTestSupport::setEscapeTarget(QObject* window) {
    escapeFilter_.setTarget(window);
}

QString InterfaceTestSupport::scratchFolder() const {
    const QString folder = qEnvironmentVariable("BRAKMOR_TEST_RUN") + QStringLiteral("/scratch");
    // The folder is created on every call, so callers may write into it at once.
    QDir().mkpath(folder);
    return folder;
}

QString InterfaceTestSupport::scratchUrl(const QString& name) const {
    return QUrl::fromLocalFile(scratchFolder() + QLatin1Char('/') + name).toString();
}

bool InterfaceTestSupport::fileExists(const QString& pathOrUrl) const {
    return QFile::exists(localPath(pathOrUrl));
}

QString InterfaceTestSupport::readFile(const QString& pathOrUrl) const {
    QFile file(localPath(pathOrUrl));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool InterfaceTestSupport::writeFile(const QString& pathOrUrl, const QString& text) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old content.
    QSaveFile file(localPath(pathOrUrl));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool InterfaceTestSupport::removeFile(const QString& pathOrUrl) const {
    return QFile::remove(localPath(pathOrUrl));
}

bool InterfaceTestSupport::makeLink(const QString& target, const QString& linkUrl) const {
    return QFile::link(target, localPath(linkUrl));
}

bool InterfaceTestSupport::makeSparseFile(const QString& pathOrUrl, double bytes) const {
    QFile file(localPath(pathOrUrl));
    // Resizing a truncated file sets its length without writing the bytes; the size arrives as a
    // QML number and is cut to qint64.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(qint64(bytes));
}

bool InterfaceTestSupport::makeFifo(const QString& pathOrUrl) const {
    return ::mkfifo(QFile::encodeName(localPath(pathOrUrl)).constData(), 0644) == 0;
}

bool InterfaceTestSupport::isFifo(const QString& pathOrUrl) const {
    struct stat info {};
    // lstat looks at the path itself, so a link to a FIFO is not reported as one.
    return ::lstat(QFile::encodeName(localPath(pathOrUrl)).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool InterfaceTestSupport::holdDocumentLock(const QString& pathOrUrl) {
    // The lock stays in heldLocks_ after the call; the return says whether it was obtained.
    heldLocks_.push_back(std::make_unique<DocumentLock>(localPath(pathOrUrl)));
    return heldLocks_.back()->held();
}

void InterfaceTestSupport::clearSettings() const {
    ApplicationSettings().clear();
    NativeSettings().clear();
}

void InterfaceTestSupport::setAppSetting(const QString& key, const QVariant& value) const {
    ApplicationSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

QVariant InterfaceTestSupport::appSetting(const QString& key) const {
    return ApplicationSettings().value(key);
}

QString InterfaceTestSupport::appSettingsFile() const {
    return ApplicationSettings().fileName();
}

bool InterfaceTestSupport::fillDisk(int room) {
#ifdef Q_OS_WIN
    Q_UNUSED(room);
    return false;
#else
    // The previous FullDisk is destroyed before the next is built, so the two never exist
    // together.
    fullDisk_.reset();
    fullDisk_ = std::make_unique<FullDisk>(rlim_t(room));
    return fullDisk_->set();
#endif
}

void InterfaceTestSupport::freeDisk() {
#ifndef Q_OS_WIN
    fullDisk_.reset();
#endif
}

void InterfaceTestSupport::movePointer(QObject* item, double x, double y) const {
    const auto* quickItem = qobject_cast<QQuickItem*>(item);
    if (quickItem == nullptr || quickItem->window() == nullptr)
        return;
    // x and y are in the item's own coordinates; they pass through the scene to a global position
    // on the window's screen.
    const QPointF scenePoint = quickItem->mapToScene(QPointF(x, y));
    QCursor::setPos(quickItem->window()->screen(), quickItem->window()->mapToGlobal(scenePoint.toPoint()));
}

double InterfaceTestSupport::nowMs() const {
    return double(QDateTime::currentMSecsSinceEpoch());
}

QObject* InterfaceTestSupport::createWithoutController(QObject* anchor, const QString& url) {
    QQmlEngine* testEngine = qmlEngine(anchor);
    if (testEngine == nullptr)
        return nullptr;
    // An engine of its own that no controller was handed: the module's Controller is null there.
    auto* engine = new QQmlEngine(this);
    engine->setImportPathList(testEngine->importPathList());
    QQmlComponent component(engine, QUrl(url));
    QObject* object = component.create();
    if (object == nullptr) {
        qWarning() << component.errorString();
        delete engine;
        return nullptr;
    }
    // The engine is deleted once the object is destroyed, and JavaScript ownership lets QML
    // collect the object.
    QObject::connect(object, &QObject::destroyed, engine, &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

QVariantMap InterfaceTestSupport::runProgram(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.start(program, arguments);
    // Allows up to 5 s to start and 30 s to finish; a timeout or crash reports exit code -1, while
    // any output produced is still returned.
    const bool finished = process.waitForStarted(5000) && process.waitForFinished(30000);
    const bool normal = finished && process.exitStatus() == QProcess::NormalExit;
    return {{QStringLiteral("exitCode"), normal ? process.exitCode() : -1},
            {QStringLiteral("stdout"), QString::fromUtf8(process.readAllStandardOutput())},
            {QStringLiteral("stderr"), QString::fromUtf8(process.readAllStandardError())}};
}

int InterfaceTestSupport::startHttpServer() {
    return httpServer_.start();
}

void InterfaceTestSupport::setHttpReply(int status, const QString& body, bool answer, bool sendLength) {
    httpServer_.setReply(status, body.toUtf8(), answer, sendLength);
}

void InterfaceTestSupport::openUrl(const QUrl& url) {
    openedUrls_.append(url.toString());
    emit openedUrlsChanged();
}
