// The interface tests run with the program's own set-up: the real controller on the CPU road, private
// settings and temporary folders, ObjGeometry, the module's resources and import paths, and the Escape
// filter on the window under test. URLs the interface opens are captured instead of launched.
#include "controller/app_controller.h"
#include "controller/controller_singleton.h"
#include "controller/escape_event_filter.h"
#include "geometry/obj_geometry.h"
#include "interface_test_support.h"
#include "settings/settings_location.h"
#include "test_run_folders.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

// The system's QML modules less one, as links in a folder of the run: a runtime without that module.
static QStringList importPathsWithout(const QStringList& paths, const QString& hidden) {
    const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    const QString folder = qEnvironmentVariable("BRAKMOR_TEST_RUN") + QStringLiteral("/imports");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QStringList names = QDir(system).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (name != hidden)
            QFile::link(system + QLatin1Char('/') + name, folder + QLatin1Char('/') + name);
    QStringList kept;
    for (const QString& path : paths)
        if (QDir(path) != QDir(system))
            kept.append(path);
    kept.append(folder);
    return kept;
}

class Setup : public QObject {
    Q_OBJECT

  public slots:
    void applicationAvailable() {
        prepareRunFolders();
        QCoreApplication::setOrganizationName(QStringLiteral("Brakmor"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("brakmor.local"));
        QCoreApplication::setApplicationName(QStringLiteral("Tarsquell"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.20"));
        configureSettingsLocation();
        qmlRegisterType<ObjGeometry>("Brakmor", 1, 0, "ObjGeometry");
        registerControllerSingleton();

        controller_ = std::make_unique<AppController>();
        escapeFilter_ = std::make_unique<EscapeEventFilter>(nullptr);
        qApp->installEventFilter(escapeFilter_.get());
        support_ = std::make_unique<InterfaceTestSupport>(*escapeFilter_);
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), support_.get(), "openUrl");
    }

    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString hidden = qEnvironmentVariable("BRAKMOR_TEST_HIDE_QML_MODULE");
        if (!hidden.isEmpty())
            engine->setImportPathList(importPathsWithout(engine->importPathList(), hidden));
        handControllerTo(*engine, *controller_);
        // The tests' own handle on the window's controller.
        engine->rootContext()->setContextProperty(QStringLiteral("appController"), controller_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), support_.get());
    }

    void cleanupTestCase() {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        qApp->removeEventFilter(escapeFilter_.get());
        // Every test document's engine is gone by now; the controller goes before the application.
        controller_.reset();
    }

  private:
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<EscapeEventFilter> escapeFilter_;
    std::unique_ptr<InterfaceTestSupport> support_;
};

QUICK_TEST_MAIN_WITH_SETUP(brakmor_interface, Setup)

#include "tst_interface.moc"
