#pragma once

#include "controller/app_controller.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariant>
#include <QtQml/qqml.h>

// QML sees the controller as the module's typed singleton `Controller`. Each engine shows the one it
// was handed (the interface tests make an engine per document); an engine handed none has no
// controller, and the window shows its fallbacks.
inline constexpr const char* engineControllerProperty = "brakmorController";

inline QObject* engineController(QQmlEngine* engine, QJSEngine*) {
    auto* controller = engine->property(engineControllerProperty).value<AppController*>();
    // The controller outlives every engine; no engine may delete it.
    if (controller != nullptr)
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

// Once per process, before the first engine loads the module. The module's own singletons reach the
// controller through "Brakmor.Host", which holds nothing else: importing their own module would make
// each of them load the others.
inline void registerControllerSingleton() {
    qmlRegisterSingletonType<AppController>("Brakmor", 1, 0, "Controller", engineController);
    qmlRegisterSingletonType<AppController>("Brakmor.Host", 1, 0, "Controller", engineController);
}

inline void handControllerTo(QQmlEngine& engine, AppController& controller) {
    engine.setProperty(engineControllerProperty, QVariant::fromValue(&controller));
}
