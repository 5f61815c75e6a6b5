/*
 * Starts the desktop program. It names the application and answers help or version requests
 * without a display. Otherwise it builds the GUI application, icon, settings location and QML
 * types, then creates the controller, hands it to the QML engine and loads the main window. The
 * escape filter is bound to the first root object and lives on main's stack until the event loop
 * returns.
 */
#include "controller/app_controller.h"
#include "controller/controller_singleton.h"
#include "controller/escape_event_filter.h"
#include "geometry/obj_geometry.h"
#include "platform/large_blocks.h"
#include "settings/settings_location.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqml.h>

#include <brakmor_version.h>

#include <string_view>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// The first candidate that loads becomes the window icon: the module's image, then files an
// installation may put beside the program. Resource names take the ":/" form, the only one QIcon reads.
static void setWindowIconFromCandidates(QGuiApplication& app) {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QStringList candidates{
        QStringLiteral(":/qt/qml/Brakmor/assets/icono.png"),
        QStringLiteral(":/qt/qml/Brakmor/assets/icono.jpg"),
        exeDir.filePath(QStringLiteral("icono.png")),
        exeDir.filePath(QStringLiteral("icono.jpg")),
        exeDir.filePath(QStringLiteral("../images/icono.png")),
        exeDir.filePath(QStringLiteral("../images/icono.jpg")),
        exeDir.filePath(QStringLiteral("../../images/icono.png")),
        exeDir.filePath(QStringLiteral("../../images/icono.jpg")),
        QStringLiteral("images/icono.png"),
        QStringLiteral("images/icono.jpg"),
        QStringLiteral(":/qt/qml/Brakmor/assets/QOV.png"),
    };
    // The first candidate that passes both checks is set and ends the search. When none does, no
    // window icon is set here.
    for (const QString& candidate : candidates) {
        const QIcon icon(candidate);
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) {
            app.setWindowIcon(icon);
            return;
        }
    }
}

static void setApplicationIdentity() {
    // QSettings and the version option read these names, so they are set before any parser runs or
    // settings are touched.
    QCoreApplication::setOrganizationName(QStringLiteral(BRAKMOR_ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brakmor.local"));
    QCoreApplication::setApplicationName(QStringLiteral(BRAKMOR_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRAKMOR_VERSION));
}

// Help and version print their text and end the program, as Qt's parser does.
static void processCommandLine(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(BRAKMOR_PRODUCT_NAME));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
}

// Printing the help or the version needs no display; a GUI application would abort without one.
static bool asksOnlyForText(int argc, char* argv[]) {
    // Only exact matches count. A combined form such as -hv is not caught here; it takes the GUI
    // path and reaches the parser after the GUI application exists.
    static constexpr std::string_view options[] = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i)
        for (std::string_view option : options)
            if (option == argv[i])
                return true;
    return false;
}

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
#endif
    mapLargeBlocksOnTheirOwn();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.import=false"));

    setApplicationIdentity();
    if (asksOnlyForText(argc, argv)) {
        // A QCoreApplication is enough for the parser, which prints the text and ends the program
        // for each of these options.
        QCoreApplication textOnly(argc, argv);
        processCommandLine(textOnly);
        return 0;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral(BRAKMOR_PRODUCT_NAME));

    setWindowIconFromCandidates(app);
    // Runs before the controller is built, so settings read afterwards use this location.
    configureSettingsLocation();
    // QML types are registered before any QML is loaded, or Main.qml could not resolve them.
    qmlRegisterType<ObjGeometry>("Brakmor", 1, 0, "ObjGeometry");
    registerControllerSingleton();

    // Help and version end the program here, before the engine or any window exists.
    processCommandLine(app);

    qInfo() << "[Native] app version" << QCoreApplication::applicationVersion();

    // Declared before the QML engine, so it is destroyed after it, once the QML objects that reach
    // it are gone.
    AppController controller;

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    handControllerTo(engine, controller);
    // The connection is queued, so exit runs inside exec once the event loop starts, and exec then
    // returns -1. A direct call during load would come before any loop exists.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brakmor/qml/Main.qml")));

    const QList<QObject*> roots = engine.rootObjects();
    // With no root object the filter is given null. It lives until main returns, outlasting the
    // event loop.
    EscapeEventFilter escapeFilter(roots.isEmpty() ? nullptr : roots.first());
    app.installEventFilter(&escapeFilter);

    return app.exec();
}
