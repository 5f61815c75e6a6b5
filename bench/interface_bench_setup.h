#pragma once

#include "brakmor_version.h"
#include "controller/app_controller.h"
#include "controller/controller_singleton.h"
#include "geometry/obj_geometry.h"
#include "platform/large_blocks.h"
#include "settings/settings_location.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QtQml/qqml.h>

// The program's own start-up for the interface benchmarks: the application's identity and settings
// folder (called once the application exists) and an engine that sees the module and the controller.
inline void prepareInterfaceApplication() {
    mapLargeBlocksOnTheirOwn();
    QCoreApplication::setOrganizationName(QStringLiteral(BRAKMOR_ORGANIZATION_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(BRAKMOR_PRODUCT_NAME));
    configureSettingsLocation();
    qmlRegisterType<ObjGeometry>("Brakmor", 1, 0, "ObjGeometry");
    registerControllerSingleton();
}

inline void prepareInterfaceEngine(QQmlEngine& engine, AppController& controller) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    handControllerTo(engine, controller);
}

// The main window with its ribbon's overlay closed, or null when it could not be loaded.
inline QObject* loadMainWindow(QQmlApplicationEngine& engine) {
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brakmor/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    QObject* root = engine.rootObjects().first();
    QMetaObject::invokeMethod(root, "closeRibbonOverlay");
    return root;
}

// The 3D scene inside the window's viewer, or null while none is loaded.
inline QObject* viewerSceneOf(QObject* root) {
    auto* loader = root->property("viewerLoader").value<QObject*>();
    auto* overlay = loader ? loader->property("item").value<QObject*>() : nullptr;
    auto* sceneLoader = overlay ? overlay->property("quick3DLoader").value<QObject*>() : nullptr;
    return sceneLoader ? sceneLoader->property("item").value<QObject*>() : nullptr;
}
