// Time from creating the main window to its first frame, against a bare ApplicationWindow of the same
// size in the same run, and the busy badge's first frame after a request, against the moment the
// work starts. Run under a display (for example xvfb-run); prints medians over the rounds.
#include "interface_bench_setup.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqml.h>

#include <brakmor_version.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Waits for the window's next swapped frame; returns false after five seconds without one.
bool waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return swapped;
}

// Milliseconds from creating the component's object to its first frame.
double timeToFirstFrame(QQmlEngine& engine, QQmlComponent& component) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QObject> object(component.create(engine.rootContext()));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    window->setProperty("bypassNewFilePrompt", true);
    if (!waitForFrame(window))
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    window->close();
    object.reset();
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("BRAKMOR_GPU", "0");
    QGuiApplication app(argc, argv);
    prepareInterfaceApplication();

    AppController controller;
    QQmlEngine engine;
    prepareInterfaceEngine(engine, controller);

    QQmlComponent bare(&engine);
    bare.setData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 1660; height: 940; "
                 "visible: true }",
                 QUrl(QStringLiteral("bare.qml")));
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Brakmor/qml/Main.qml")));

    constexpr int rounds = 9;
    std::vector<double> bareMs, mainMs;
    timeToFirstFrame(engine, main); // first compilation and style loading out of the figures
    timeToFirstFrame(engine, bare);
    for (int i = 0; i < rounds; ++i) {
        bareMs.push_back(timeToFirstFrame(engine, bare));
        mainMs.push_back(timeToFirstFrame(engine, main));
    }
    std::printf(
        "first frame: main window %.1f ms, bare ApplicationWindow %.1f ms (medians of %d, ratio %.2f)\n",
        median(mainMs), median(bareMs), rounds, median(mainMs) / std::max(0.001, median(bareMs)));

    // The badge: the request returns, a frame shows the badge, then the work starts from its timer.
    std::unique_ptr<QObject> object(main.create(engine.rootContext()));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr)
        return 1;
    window->setProperty("bypassNewFilePrompt", true);
    waitForFrame(window);
    std::vector<double> frameMs, workMs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        double workStarted = -1;
        QJSValue probe =
            engine.evaluate(QStringLiteral("(function () { var box = { t: 0 }; return { box: box, fn: "
                                           "function () { box.t = Date.now(); return true } } })()"));
        QJSValue fn = probe.property(QStringLiteral("fn"));
        QObject marker;
        QObject::connect(window, &QQuickWindow::frameSwapped, &marker, [&] {
            if (frameMs.size() == size_t(i))
                frameMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
        const double requestedAt = double(QDateTime::currentMSecsSinceEpoch());
        clock.start();
        QMetaObject::invokeMethod(window, "runBusyOperation", Q_ARG(QVariant, QStringLiteral("bench")),
                                  Q_ARG(QVariant, QVariant::fromValue(fn)), Q_ARG(QVariant, 0));
        while (window->property("operationBusy").toBool())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        workStarted =
            probe.property(QStringLiteral("box")).property(QStringLiteral("t")).toNumber() - requestedAt;
        if (frameMs.size() == size_t(i))
            frameMs.push_back(-1);
        workMs.push_back(workStarted);
        QCoreApplication::processEvents();
    }
    std::printf(
        "busy badge: first frame %.1f ms after the request, work started %.1f ms after it (medians of %d)\n",
        median(frameMs), median(workMs), rounds);
    window->close();
    return 0;
}
