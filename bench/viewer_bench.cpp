// The 3D view in the real window: frame time while orbiting a twisted billet at resolutions 55 and
// 200 (Qt Quick 3D's render statistics and the time between swapped frames) against the vertices
// drawn; how many mesh rebuilds one published state causes; whether an undo to a state seen before
// reads any mesh file. A plain program; run it under a display (xvfb-run -a ./viewer_bench).
#include "geometry/mesh_cache.h"
#include "host_billet.h"
#include "interface_bench_setup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuaternion>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqml.h>

#include <brakmor_version.h>

#include <cstdio>
#include <vector>

// The number of orbit steps per resolution; at 3 degrees each, 120 steps turn the view a full 360
// degrees.
static constexpr int kFrames = 120;

// Reads the JSON as an array of objects and turns each meshPath URL into an absolute local file
// path. A document that is not an array gives an empty list.
static QStringList meshFiles(const QString& json) {
    QStringList files;
    for (const QJsonValue& entry : QJsonDocument::fromJson(json.toUtf8()).array())
        files.append(
            QFileInfo(QUrl(entry.toObject().value(QStringLiteral("meshPath")).toString()).toLocalFile())
                .absoluteFilePath());
    return files;
}

// BK3D: a 36-byte header, then 24 bytes per vertex.
static qint64 vertexCount(const QString& json) {
    qint64 vertices = 0;
    for (const QString& file : meshFiles(json))
        vertices += (QFileInfo(file).size() - 36) / 24;
    return vertices;
}

// Runs the event loop for ms milliseconds so queued signals, bindings and renders happen before
// the next reading.
static void settle(int ms = 30) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Asks for an update and spins a local loop until frameSwapped or a 2-second timeout, then returns
// whether a frame was swapped. Disconnecting afterwards stops later frames from reaching the
// finished loop and flag.
static bool waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

// Averages per counted frame; all stay 0 when no frame was swapped.
struct OrbitFigures {
    double statsFrameMs = 0;
    double statsRenderMs = 0;
    double wallFrameMs = 0;
    int frames = 0;
};

// Each step turns orbitRot 3 degrees about the Y axis and waits for the frame, summing renderStats
// frameTime and renderTime. A frame timeout ends the loop early, and the averages divide only by
// the frames actually counted.
static OrbitFigures orbit(QQuickWindow* window, QObject* scene) {
    auto* view = scene->property("sceneView").value<QObject*>();
    auto* stats = view->property("renderStats").value<QObject*>();
    const QQuaternion step = QQuaternion::fromAxisAndAngle(0, 1, 0, 3.0f);
    OrbitFigures figures;
    // Lets a pending frame swap before the timer starts, so it is not counted.
    waitForFrame(window);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        const QQuaternion rot = scene->property("orbitRot").value<QQuaternion>();
        scene->setProperty("orbitRot", QVariant::fromValue(rot * step));
        if (!waitForFrame(window))
            break;
        figures.statsFrameMs += stats->property("frameTime").toDouble();
        figures.statsRenderMs += stats->property("renderTime").toDouble();
        ++figures.frames;
    }
    if (figures.frames > 0) {
        // Wall time covers the property updates and event handling as well as rendering. For
        // example, 2400 ms over 120 frames gives 20 ms per frame.
        figures.wallFrameMs = timer.nsecsElapsed() / 1e6 / figures.frames;
        figures.statsFrameMs /= figures.frames;
        figures.statsRenderMs /= figures.frames;
    }
    return figures;
}

static int revisionOf(QObject* scene) {
    return scene->property("meshRevision").toInt();
}

int main(int argc, char* argv[]) {
    // Keeps a render loop chosen by the caller and otherwise uses the basic one.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // XDG_CONFIG_HOME is set before the application exists. Settings read and written during the
    // run then stay in the temporary folder and go away with it.
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", settingsFolder.path().toUtf8());
    QGuiApplication app(argc, argv);
    prepareInterfaceApplication();

    AppController controller;
    QQmlApplicationEngine engine;
    prepareInterfaceEngine(engine, controller);
    QObject* root = loadMainWindow(engine);
    if (root == nullptr)
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(root);
    settle(200);
    qInstallMessageHandler(quiet);

    std::printf("%-5s %10s %14s %15s %14s %12s\n", "res", "vertices", "stats frame ms", "stats render ms",
                "wall ms/frame", "ms/Mvertex");
    struct Row {
        int resolution;
        qint64 vertices;
        OrbitFigures figures;
    };
    std::vector<Row> rows;
    for (int resolution : {55, 200}) {
        controller.setResolutionForNewStack(resolution);
        if (!controller.createStackFromMatrix(kCols, kRows, kCellMm, cellsJson(), kWidthMm, kLengthMm))
            return 2;
        const QString seedMeshes = controller.materialMeshesJson();
        settle();
        QObject* scene = viewerSceneOf(root);
        if (scene == nullptr)
            return 3;

        // One published state: one rebuild; a jump to where the history stands publishes nothing.
        const int beforeTwist = revisionOf(scene);
        controller.applyTwist();
        settle();
        // Rebuilds are counted as the change in the scene's meshRevision across the call and the
        // settle after it.
        const int twistRebuilds = revisionOf(scene) - beforeTwist;
        const int beforeJump = revisionOf(scene);
        controller.jumpToHistoryIndex(controller.historyCurrentIndex());
        settle();
        const int jumpRebuilds = revisionOf(scene) - beforeJump;

        QMetaObject::invokeMethod(root, "resetViewerDefaultZoom");
        settle(100);
        // Counts vertices from the mesh list after the twist, which is the billet being orbited.
        const qint64 vertices = vertexCount(controller.materialMeshesJson());
        const OrbitFigures figures = orbit(window, scene);
        rows.push_back({resolution, vertices, figures});
        // ms/Mvertex divides wall frame time by millions of vertices; 20 ms over 2,000,000
        // vertices prints 10.
        std::printf("%-5d %10lld %14.2f %15.2f %14.2f %12.2f\n", resolution, static_cast<long long>(vertices),
                    figures.statsFrameMs, figures.statsRenderMs, figures.wallFrameMs,
                    figures.wallFrameMs / (vertices / 1e6));

        // Undo to the created stack: its meshes were decoded when it was shown, so none is read again.
        int notCached = 0;
        // Counts the created stack's mesh files that are missing from the shared cache before the
        // undo; this count is printed as "mesh files read".
        for (const QString& file : meshFiles(seedMeshes))
            notCached += MeshCache::shared().contains(file) ? 0 : 1;
        const int beforeUndo = revisionOf(scene);
        QElapsedTimer undoTimer;
        undoTimer.start();
        controller.undo();
        // Times only the undo call; the rebuild it publishes happens in the settle that follows.
        const double undoMs = undoTimer.nsecsElapsed() / 1e6;
        settle();
        std::printf("      rebuilds: twist %d, jump to the current step %d, undo %d; undo %.2f ms, "
                    "restored list %s, mesh files read %d\n",
                    twistRebuilds, jumpRebuilds, revisionOf(scene) - beforeUndo, undoMs,
                    controller.materialMeshesJson() == seedMeshes ? "same" : "different", notCached);
        controller.discardCurrentStack();
        settle();
    }
    // The ratio is printed only when both resolutions ran and the resolution-55 figures are
    // nonzero.
    if (rows.size() == 2 && rows[0].vertices > 0 && rows[0].figures.wallFrameMs > 0) {
        std::printf("res 200 / res 55: vertices x%.2f, wall frame time x%.2f\n",
                    double(rows[1].vertices) / rows[0].vertices,
                    rows[1].figures.wallFrameMs / rows[0].figures.wallFrameMs);
    }
    root->setProperty("bypassNewFilePrompt", true);
    return 0;
}
