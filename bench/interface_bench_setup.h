#pragma once

#include "app_controller.h"
#include "brakmor_version.h"
#include "obj_geometry.h"
#include "settings_location.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqml.h>

// The program's own start-up for the interface benchmarks: the application's identity and settings
// folder (called once the application exists) and an engine that sees the module and the controller.
inline void prepareInterfaceApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral(BRAKMOR_ORGANIZATION_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(BRAKMOR_PRODUCT_NAME));
    configureSettingsLocation();
    qmlRegisterType<ObjGeometry>("Brakmor", 1, 0, "ObjGeometry");
}

inline void prepareInterfaceEngine(QQmlEngine& engine, AppController& controller) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("appController"), &controller);
}
