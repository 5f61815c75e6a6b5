// The real window stepping at Max through the busy runner, as the cards' apply buttons do: after each
// step has shown (its meshes read into the view), the program's resident memory and its growth
// against the grid the step made. With --until-told it steps on until the window tells a refusal, then
// undoes, jumps to the first step, saves the project and discards the stack, and says whether each
// worked. A plain program; run it under a display (xvfb-run -a ./window_memory_bench [--until-told]
// [--steps N] [--resolution R] [--save FILE]); bench/window_memory_group.sh runs it in a memory group.
#include "host_billet.h"
#include "interface_bench_setup.h"
#include "operations/grid_size.h"
#include "process_memory.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

static void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Window {
    AppController& controller;
    QQmlApplicationEngine& engine;
    QObject* root;

    // One request through the busy runner, waited for until the window is idle and the view has read
    // the step's meshes; whether the work said yes.
    bool run(const QString& label, const QString& call) {
        QJSValue out = engine.newObject();
        QJSValue wrapped = engine
                               .evaluate(QStringLiteral("(function (c, out) { return function () { "
                                                        "const ok = %1; out.ok = ok; return ok } })")
                                             .arg(call))
                               .call({engine.toScriptValue(static_cast<QObject*>(&controller)), out});
        QMetaObject::invokeMethod(root, "runBusyOperation", Q_ARG(QVariant, label),
                                  Q_ARG(QVariant, QVariant::fromValue(wrapped)), Q_ARG(QVariant, 0));
        settle(50);
        while (root->property("operationBusy").toBool())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle(1500); // the view reads the meshes on worker threads and makes its models
        return out.property(QStringLiteral("ok")).toBool();
    }

    QString notice() const {
        QObject* text = root->findChild<QObject*>(QStringLiteral("worksheetNoticeText"));
        return text != nullptr ? text->property("text").toString() : QString();
    }
};

int main(int argc, char* argv[]) {
    bool untilTold = false;
    int steps = 6;
    int resolution = 200;
    QString savePath;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QStringLiteral("--until-told"))
            untilTold = true;
        else if (a == QStringLiteral("--steps") && i + 1 < argc)
            steps = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QStringLiteral("--resolution") && i + 1 < argc)
            resolution = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QStringLiteral("--save") && i + 1 < argc)
            savePath = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("BRAKMOR_GPU"))
        qputenv("BRAKMOR_GPU", "0");
    QGuiApplication app(argc, argv);
    prepareInterfaceApplication();
    qInstallMessageHandler(quiet);
    if (savePath.isEmpty())
        savePath = home.filePath(QStringLiteral("steps.kelm"));

    AppController controller;
    QQmlApplicationEngine engine;
    prepareInterfaceEngine(engine, controller);
    QObject* root = loadMainWindow(engine);
    if (root == nullptr)
        return 1;
    root->setProperty("bypassNewFilePrompt", true);
    settle(500);
    Window window{controller, engine, root};

    controller.setProperty("twistTurns", 1.0);
    controller.setResolutionForNewStack(resolution);
    const GridSize grid = resolutionToGrid(resolution);
    const double gridMb = double(grid.nx) * grid.ny * grid.nz / 1e6;
    const auto tr = [&](const char* key) { return controller.tr(QString::fromLatin1(key)); };
    const QString create = createStackCall();
    std::printf("resolution %d: grid %dx%dx%d (%.0f MB), resident %.0f MB before the first step\n",
                resolution, grid.nx, grid.ny, grid.nz, gridMb, double(process_status_bytes("VmRSS:")) / 1e6);
    std::fflush(stdout);
    double before = double(process_status_bytes("VmRSS:"));
    double grown = 0;
    int shown = 0;
    for (int step = 0; untilTold || step < steps; ++step) {
        const bool first = step == 0;
        const bool ok = window.run(first ? tr("busy.creating_stack") : tr("panel.twist"),
                                   first ? create : QStringLiteral("c.applyTwist()"));
        const double now = double(process_status_bytes("VmRSS:"));
        if (!ok) {
            std::printf("step %d told: %s\n", step, qPrintable(window.notice()));
            break;
        }
        ++shown;
        grown += now - before;
        std::printf("step %d: resident %.0f MB (+%.0f MB, %.2f grids), peak %.0f MB\n", step, now / 1e6,
                    (now - before) / 1e6, (now - before) / 1e6 / gridMb,
                    double(process_status_bytes("VmHWM:")) / 1e6);
        std::fflush(stdout);
        before = now;
        if (step > 400)
            break;
    }
    if (shown > 1)
        std::printf("growth per step %.0f MB against a grid of %.0f MB\n", grown / shown / 1e6, gridMb);
    if (untilTold) {
        const int count = controller.historyStepCount();
        const bool undone = window.run(tr("common.undo"), QStringLiteral("c.undo()"));
        const bool jumped = window.run(controller.trf(QStringLiteral("busy.goto_floor"), {0}),
                                       QStringLiteral("c.jumpToHistoryIndex(0)"));
        const bool saved = controller.saveRecipeAsPath(savePath);
        std::printf("after it: %d steps held, undo %s, jump %s, save %s (%s)\n", count,
                    undone ? "ok" : "failed", jumped ? "ok" : "failed", saved ? "ok" : "failed",
                    qPrintable(savePath));
        const bool discarded = controller.discardCurrentStack();
        controller.setResolutionForNewStack(55);
        const bool lower = discarded && window.run(tr("busy.creating_stack"), create);
        std::printf("a lower resolution: %s\n", lower ? "ok" : "failed");
        return undone && jumped && saved && lower ? 0 : 4;
    }
    return 0;
}
