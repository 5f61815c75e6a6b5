// The whole road of one request in the real window: from the request to the busy runner, as a card's
// apply or the tree's jump makes it, to the first swapped frame that shows the new billet, at
// resolutions 55 and 200, for create, twist, sand core, bevel, undo and a jump to step 0. Each road is
// split into its stages:
//   before    the request to the start of the work (the badge's frame and the runner's 1 ms timer)
//   engine    the engine's own call (its metrics' total), the operation alone
//   png       the preview image (the engine's own figure)
//   meshes    the mesh files: the export and its manifest (the host's own figure)
//   geometry  the mesh list's handlers: reading the meshes into the view's geometry
//   host      the rest of the work (limits, logging, settings, history, statistics)
//   wait      the end of the work to the start of the frame that carries the new meshes
//   upload    that frame's synchronising and rendering, less the next frame's (the meshes' first use)
//   frame     the next frame, which draws the same meshes after a hair's turn of the camera
// and compared with the engine's operation plus its mesh export: road / (engine + meshes), and the
// program's own stages after the operation, png + geometry + host, as a share of the same. Medians of
// the rounds. A plain program; run it under a display (xvfb-run -a ./road_bench).
#include "host_billet.h"
#include "interface_bench_setup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuaternion>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <brakmor_engine.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

// The mesh export's milliseconds of the last refresh, as the host logs them.
static std::atomic<double> lastMeshMs{-1};

static void recordMeshMs(QtMsgType, const QMessageLogContext&, const QString& message) {
    static const QRegularExpression meshMs(QStringLiteral("previewProfile.*meshMs (\\d+)"));
    if (const QRegularExpressionMatch m = meshMs.match(message); m.hasMatch())
        lastMeshMs = m.captured(1).toDouble();
}

static double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

static void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the window's frames did, marked on the thread that renders: the first frame whose
// synchronising began after the work ended, and the one after it.
struct FrameMarks {
    std::atomic<double> after{1e300}, nudgedAt{1e300};
    std::atomic<double> firstSync{-1}, firstSwap{-1}, nextSync{-1}, nextSwap{-1};
};

// Milliseconds on one clock for every mark, from the GUI thread and from the render thread.
class RoadProbe : public QObject {
    Q_OBJECT

  public:
    explicit RoadProbe(FrameMarks& frames) : frames_(frames) { clock_.start(); }
    double now() const { return double(clock_.nsecsElapsed()) / 1e6; }

    Q_INVOKABLE void workStarted() { workStart = now(); }
    Q_INVOKABLE void workEnded() {
        workEnd = now();
        frames_.after = workEnd;
    }

    double workStart = -1, workEnd = -1, meshesListedAt = -1, meshesShownAt = -1;

  public slots:
    // The scene's copy of the mesh list, taken before its models are made, and its revision, raised
    // once they are: the reading of the meshes into geometry lies between.
    void sceneListTaken() { meshesListedAt = now(); }
    void sceneRevisionRaised() { meshesShownAt = now(); }

  private:
    FrameMarks& frames_;
    QElapsedTimer clock_;
};

enum Stage { Before, EngineStep, Png, Meshes, Geometry, Host, Wait, Upload, Frame, StageCount };
static const char* const kStageNames[StageCount] = {"before", "engine", "png",    "meshes", "geometry",
                                                    "host",   "wait",   "upload", "frame"};

struct Road {
    double stage[StageCount] = {};
    double total = 0;
};

struct Bench {
    AppController& controller;
    QQmlApplicationEngine& engine;
    QQuickWindow* window;
    RoadProbe& probe;
    FrameMarks& frames;
    QObject* scene = nullptr;

    // One request through the busy runner; the road's stages, or nullopt when it never showed.
    std::optional<Road> run(const QString& label, const QString& call, int minVisibleMs) {
        lastMeshMs = -1;
        probe.workStart = probe.workEnd = probe.meshesListedAt = probe.meshesShownAt = -1;
        frames.firstSync = frames.firstSwap = frames.nextSync = frames.nextSwap = -1;
        frames.after = frames.nudgedAt = 1e300;
        const quint64 rendersBefore = controller.preview().previewCounter();
        QJSValue maker =
            engine.evaluate(QStringLiteral("(function (c, p) { return function () { p.workStarted(); "
                                           "const ok = %1; p.workEnded(); return ok } })")
                                .arg(call));
        QJSValue fn = maker.call({engine.toScriptValue(static_cast<QObject*>(&controller)),
                                  engine.toScriptValue(static_cast<QObject*>(&probe))});
        const double requested = probe.now();
        QMetaObject::invokeMethod(window, "runBusyOperation", Q_ARG(QVariant, label),
                                  Q_ARG(QVariant, QVariant::fromValue(fn)), Q_ARG(QVariant, minVisibleMs));
        QElapsedTimer limit;
        limit.start();
        bool nudged = false;
        while ((probe.workEnd < 0 || frames.nextSwap < 0) && limit.elapsed() < 60000) {
            // A hair's turn of the camera, so that the next frame draws the same meshes again. The
            // untimed first session looks the scene up itself, or each request would wait out the limit.
            QObject* turned = scene != nullptr ? scene : viewerSceneOf(window);
            if (!nudged && frames.firstSwap >= 0 && turned != nullptr) {
                const QQuaternion rot = turned->property("orbitRot").value<QQuaternion>();
                turned->setProperty("orbitRot",
                                    QVariant::fromValue(rot * QQuaternion::fromAxisAndAngle(0, 1, 0, 0.01f)));
                frames.nudgedAt = probe.now();
                nudged = true;
            }
            window->update();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        while (window->property("operationBusy").toBool())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (frames.nextSwap < 0 || probe.workStart < 0)
            return std::nullopt;

        OpMetrics metrics{};
        engine_last_metrics(controller.engine().get(), &metrics);
        const bool rendered = controller.preview().previewCounter() != rendersBefore;
        Road road;
        road.stage[Before] = probe.workStart - requested;
        road.stage[EngineStep] = metrics.total_ms;
        road.stage[Png] = rendered ? metrics.preview_ms : 0.0;
        const bool listed = probe.meshesListedAt >= 0 && probe.meshesShownAt >= 0;
        road.stage[Meshes] = rendered && lastMeshMs >= 0 ? lastMeshMs.load() : 0.0;
        road.stage[Geometry] = listed ? probe.meshesShownAt - probe.meshesListedAt : 0.0;
        const double work = probe.workEnd - probe.workStart;
        road.stage[Host] = std::max(0.0, work - road.stage[EngineStep] - road.stage[Png] -
                                             road.stage[Meshes] - road.stage[Geometry]);
        road.stage[Wait] = frames.firstSync - probe.workEnd;
        const double first = frames.firstSwap - frames.firstSync;
        const double next = frames.nextSwap - frames.nextSync;
        road.stage[Upload] = std::max(0.0, first - next);
        road.stage[Frame] = next;
        road.total = frames.firstSwap - requested;
        return road;
    }
};

struct StepFigures {
    const char* name;
    std::vector<Road> rounds;
};

static void printStep(const StepFigures& step) {
    if (step.rounds.empty()) {
        std::printf("  %-7s never shown\n", step.name);
        return;
    }
    std::printf("  %-7s", step.name);
    double stages[StageCount];
    for (int s = 0; s < StageCount; ++s) {
        std::vector<double> values;
        for (const Road& r : step.rounds)
            values.push_back(r.stage[s]);
        stages[s] = median(values);
        std::printf(" %8.1f", stages[s]);
    }
    std::vector<double> totals, ratios, own;
    for (const Road& r : step.rounds) {
        totals.push_back(r.total);
        const double base = r.stage[EngineStep] + r.stage[Meshes];
        ratios.push_back(base > 0 ? r.total / base : 0.0);
        own.push_back(base > 0 ? (r.stage[Png] + r.stage[Geometry] + r.stage[Host]) / base : 0.0);
    }
    std::printf(" | road %8.1f ms", median(totals));
    const double base = stages[EngineStep] + stages[Meshes];
    if (base >= 20.0)
        std::printf(", road / (engine + meshes) %.2f, own / (engine + meshes) %.2f", median(ratios),
                    median(own));
    std::printf("\n");
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("BRAKMOR_GPU"))
        qputenv("BRAKMOR_GPU", "0");
    QGuiApplication app(argc, argv);
    prepareInterfaceApplication();
    qInstallMessageHandler(recordMeshMs);

    AppController controller;
    FrameMarks frames;
    RoadProbe probe(frames);
    QQmlApplicationEngine engine;
    prepareInterfaceEngine(engine, controller);

    Bench bench{controller, engine, nullptr, probe, frames};

    QObject* root = loadMainWindow(engine);
    if (root == nullptr)
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(root);
    bench.window = window;
    root->setProperty("bypassNewFilePrompt", true);
    settle(300);

    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &probe,
        [&] {
            const double t = probe.now();
            if (frames.firstSync < 0 && t >= frames.after)
                frames.firstSync = t;
            else if (frames.firstSwap >= 0 && frames.nextSync < 0 && t >= frames.nudgedAt)
                frames.nextSync = t;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &probe,
        [&] {
            const double t = probe.now();
            if (frames.firstSync >= 0 && frames.firstSwap < 0)
                frames.firstSwap = t;
            else if (frames.nextSync >= 0 && frames.nextSwap < 0)
                frames.nextSwap = t;
        },
        Qt::DirectConnection);

    const auto tr = [&](const char* key) { return controller.tr(QString::fromLatin1(key)); };
    const QString create = createStackCall();
    struct Request {
        const char* name;
        QString label, call;
        int minVisibleMs;
    };
    const std::vector<Request> requests = {
        {"create", tr("busy.creating_stack"), create, 220},
        {"twist", tr("panel.twist"), QStringLiteral("c.applyTwist()"), 220},
        {"sand", tr("panel.sand"), QStringLiteral("c.applySandCore()"), 220},
        {"bevel", tr("panel.bevel"), QStringLiteral("c.applyBevel()"), 220},
        {"undo", tr("common.undo"), QStringLiteral("c.undo()"), 0},
        {"jump", controller.trf(QStringLiteral("busy.goto_floor"), {0}),
         QStringLiteral("c.jumpToHistoryIndex(0)"), 0},
    };

    controller.setProperty("twistTurns", 2.0);
    controller.setProperty("sandCoreX", 15.0);
    controller.setProperty("sandCoreY", 4.0);
    controller.setProperty("bevelAxis", 0);
    controller.setProperty("bevelSideAThicknessMm", 2.0);
    controller.setProperty("bevelSideBThicknessMm", 4.0);

    const auto session = [&](int resolution, std::vector<StepFigures>* figures) {
        controller.setResolutionForNewStack(resolution);
        for (size_t k = 0; k < requests.size(); ++k) {
            const Request& r = requests[k];
            // The operations' values follow the billet's new dimensions; give them again each time.
            controller.setProperty("sandCoreX", 15.0);
            controller.setProperty("sandCoreY", 4.0);
            const std::optional<Road> road = bench.run(r.label, r.call, r.minVisibleMs);
            if (figures != nullptr && road)
                (*figures)[k].rounds.push_back(*road);
            settle(50);
        }
        controller.discardCurrentStack();
        settle(100);
    };

    // One untimed session: the viewer is built, the shaders compiled, the pool started; after it the
    // geometry mark goes behind the viewer's own handlers.
    session(55, nullptr);
    bench.scene = viewerSceneOf(root);
    if (bench.scene == nullptr)
        return 2;
    QObject::connect(bench.scene, SIGNAL(materialMeshesJsonChanged()), &probe, SLOT(sceneListTaken()));
    QObject::connect(bench.scene, SIGNAL(meshRevisionChanged()), &probe, SLOT(sceneRevisionRaised()));

    std::printf("stages in ms (medians): ");
    for (const char* name : kStageNames)
        std::printf("%s ", name);
    std::printf("\n");
    for (const auto& [resolution, rounds] : {std::pair{55, 5}, std::pair{200, 3}}) {
        std::vector<StepFigures> figures;
        for (const Request& r : requests)
            figures.push_back({r.name, {}});
        for (int round = 0; round < rounds; ++round)
            session(resolution, &figures);
        std::printf("resolution %d (%d rounds)  %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", resolution, rounds,
                    kStageNames[0], kStageNames[1], kStageNames[2], kStageNames[3], kStageNames[4],
                    kStageNames[5], kStageNames[6], kStageNames[7], kStageNames[8]);
        for (const StepFigures& step : figures)
            printStep(step);
    }
    return 0;
}

#include "road_bench.moc"
