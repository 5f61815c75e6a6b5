// Road of one request through the host: each operation timed as the whole AppController method
// (engine call, preview image, mesh export, measurements, history) and as the bare engine calls it
// makes (the operation, then the preview image, the mesh export and the statistics queries), at
// resolutions 55 and 200: create, twist, sand core, bevel, undo and redo; then saving and opening a
// 5-step document at both resolutions. Each figure is the best of several rounds, the two sides
// taking turns.
#include "app_controller.h"
#include "grid_size.h"
#include "host_billet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <brakmor_engine.h>
#include <brakmor_version.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

static double millisecondsOf(const std::function<bool()>& call, bool* ok = nullptr) {
    QElapsedTimer timer;
    timer.start();
    const bool result = call();
    if (ok != nullptr)
        *ok = result;
    return timer.nsecsElapsed() / 1e6;
}

static constexpr int kRounds = 3;

// What the host asks of the engine to show a state: the preview image, the mesh export under new
// file names as the host gives them, and the statistics queries (occupied size, material volume,
// grid size).
static double engineShowMs(Engine* engine, const QString& folder, int meshDim, int round, int n) {
    return millisecondsOf([&] {
        const QByteArray png = (folder + QStringLiteral("/bench_%1.png").arg(n)).toUtf8();
        QByteArray manifest(1048576, '\0');
        double w = 0, h = 0, l = 0, volume = 0, fill = 0;
        return engine_render_preview_png(engine, png.constData()) &&
               engine_export_material_meshes(engine, folder.toUtf8().constData(),
                                             QStringLiteral("bench_%1_%2_%3")
                                                 .arg(QDateTime::currentMSecsSinceEpoch())
                                                 .arg(round)
                                                 .arg(n)
                                                 .toUtf8()
                                                 .constData(),
                                             static_cast<uint32_t>(meshDim), manifest.data(),
                                             static_cast<uint32_t>(manifest.size())) &&
               engine_occupied_dimensions_mm(engine, &w, &h, &l) &&
               engine_material_volume(engine, &volume, &fill) &&
               engine_current_dimensions_mm(engine, &w, &h, &l);
    });
}

static void report(const char* step, double hostMs, double engineOpMs, double engineShowMsValue) {
    const double engineMs = engineOpMs + engineShowMsValue;
    std::printf(
        "  %-7s host %10.3f ms | engine op %10.3f ms + png/mesh %9.1f ms = %10.3f ms | host/engine %.2f\n",
        step, hostMs, engineOpMs, engineShowMsValue, engineMs, engineMs > 0 ? hostMs / engineMs : 0.0);
}

// Milliseconds of each step; a step's show is the engine's work to show the state after it.
enum Step { Create, Twist, Sand, Bevel, Undo, Redo, StepCount };
static const char* const kStepNames[StepCount] = {"create", "twist", "sand", "bevel", "undo", "redo"};

struct StepTimes {
    double op[StepCount] = {}, show[StepCount] = {};
    // Keeps the best time of each step.
    void keepBest(const StepTimes& o) {
        for (int k = 0; k < StepCount; ++k) {
            op[k] = std::min(op[k], o.op[k]);
            show[k] = std::min(show[k], o.show[k]);
        }
    }
    static StepTimes worst() {
        StepTimes t;
        std::fill(std::begin(t.op), std::end(t.op), std::numeric_limits<double>::infinity());
        std::fill(std::begin(t.show), std::end(t.show), std::numeric_limits<double>::infinity());
        return t;
    }
};

static StepTimes engineRound(const GridSize& grid, int meshDim, const QString& scratch, int round) {
    const std::vector<uint8_t> cells = matrixCells();
    StepTimes t;
    Engine* engine = engine_new();
    t.op[Create] = millisecondsOf([&] {
        return engine_create_stack_matrix(engine, kWidthMm, kLengthMm, kCols, kRows, kCellMm, cells.data(),
                                          grid.nx, grid.ny, grid.nz);
    });
    t.show[Create] = engineShowMs(engine, scratch, meshDim, round, Create);
    t.op[Twist] = millisecondsOf([&] { return engine_apply_twist(engine, 2.0, grid.nx, grid.ny, grid.nz); });
    t.show[Twist] = engineShowMs(engine, scratch, meshDim, round, Twist);
    t.op[Sand] =
        millisecondsOf([&] { return engine_apply_sand_core(engine, 15.0, 4.0, grid.nx, grid.ny, grid.nz); });
    t.show[Sand] = engineShowMs(engine, scratch, meshDim, round, Sand);
    t.op[Bevel] =
        millisecondsOf([&] { return engine_apply_bevel(engine, 0, 2.0, 4.0, grid.nx, grid.ny, grid.nz); });
    t.show[Bevel] = engineShowMs(engine, scratch, meshDim, round, Bevel);
    // Undo and redo show cached states: the engine has nothing to render.
    t.op[Undo] = millisecondsOf([&] { return engine_undo(engine); });
    t.op[Redo] = millisecondsOf([&] { return engine_redo(engine); });
    engine_free(engine);
    return t;
}

static StepTimes hostRound(int resolution) {
    StepTimes t;
    AppController c;
    c.setResolution(resolution);
    const QString json = cellsJson();
    t.op[Create] = millisecondsOf(
        [&] { return c.createStackFromMatrix(kCols, kRows, kCellMm, json, kWidthMm, kLengthMm); });
    t.op[Twist] = millisecondsOf([&] { return c.operations().applyTwistWith(2.0); });
    t.op[Sand] = millisecondsOf([&] { return c.operations().applySandCoreWith(15.0, 4.0); });
    t.op[Bevel] = millisecondsOf([&] { return c.operations().applyBevelWith(0, 2.0, 4.0); });
    t.op[Undo] = millisecondsOf([&] { return c.undo(); });
    t.op[Redo] = millisecondsOf([&] { return c.redo(); });
    return t;
}

// The two sides take turns, engine first in even rounds and host first in odd ones, so that neither
// always meets the memory the other has just given back; each step keeps its best round.
static void benchResolution(int resolution, const QString& scratch, int rounds, bool print = true) {
    const GridSize grid = resolutionToGrid(resolution);
    const int meshDim = previewMeshResolution(resolution);
    if (print)
        std::printf("resolution %d: grid %dx%dx%d, mesh %d (best of %d rounds each)\n", resolution, grid.nx,
                    grid.ny, grid.nz, meshDim, rounds);
    StepTimes engine = StepTimes::worst(), host = StepTimes::worst();
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0)
            engine.keepBest(engineRound(grid, meshDim, scratch, round));
        host.keepBest(hostRound(resolution));
        if (round % 2 == 1)
            engine.keepBest(engineRound(grid, meshDim, scratch, round));
    }
    if (!print)
        return;
    for (int k = 0; k < StepCount; ++k)
        report(kStepNames[k], host.op[k], engine.op[k], k == Undo || k == Redo ? 0.0 : engine.show[k]);
}

struct DocumentTimes {
    double save = 0, saveAgain = 0, open = 0, engineLoad = 0;
    bool ok = true;
    unsigned long long renders = 0;
};

// One round: a 5-step document made through the host, saved twice, opened by a new controller and
// loaded by a bare engine, taking turns with the host's open as in benchResolution.
static DocumentTimes documentRound(int resolution, const QString& path, bool engineFirst) {
    DocumentTimes t;
    {
        AppController c;
        c.setResolution(resolution);
        t.ok = c.createStackFromMatrix(kCols, kRows, kCellMm, cellsJson(), kWidthMm, kLengthMm) &&
               c.operations().applyTwistWith(1.0) && c.operations().applySandCoreWith(15.0, 4.0) &&
               c.operations().applyBevelWith(0, 2.0, 4.0) && c.operations().applyTwistWith(0.5);
        bool saved = false;
        t.save = millisecondsOf([&] { return c.saveRecipeAsPath(path); }, &saved);
        t.saveAgain = millisecondsOf([&] { return c.saveRecipeAsPath(path); });
        t.ok = t.ok && saved;
    }
    const auto engineLoad = [&] {
        Engine* engine = engine_new();
        bool loaded = false;
        t.engineLoad =
            millisecondsOf([&] { return engine_load_recipe(engine, path.toUtf8().constData()); }, &loaded);
        engine_free(engine);
        t.ok = t.ok && loaded;
    };
    if (engineFirst)
        engineLoad();
    {
        AppController reader;
        reader.setResolution(resolution);
        bool opened = false;
        t.open = millisecondsOf([&] { return reader.loadRecipeFromPath(path); }, &opened);
        t.renders = static_cast<unsigned long long>(reader.preview().previewCounter());
        t.ok = t.ok && opened;
    }
    if (!engineFirst)
        engineLoad();
    return t;
}

static void benchDocument(int resolution, const QString& scratch, int rounds) {
    const QString path = scratch + QStringLiteral("/bench_%1.kelm").arg(resolution);
    DocumentTimes best;
    best.save = best.saveAgain = best.open = best.engineLoad = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        const DocumentTimes t = documentRound(resolution, path, round % 2 == 0);
        best.ok = best.ok && t.ok;
        best.renders = t.renders;
        best.save = std::min(best.save, t.save);
        best.saveAgain = std::min(best.saveAgain, t.saveAgain);
        best.open = std::min(best.open, t.open);
        best.engineLoad = std::min(best.engineLoad, t.engineLoad);
    }
    std::printf(
        "document (5 steps, resolution %d, best of %d rounds): save %.1f ms, save again %.1f ms, open "
        "%.1f ms (%llu renders), engine load alone %.1f ms (%s)\n",
        resolution, rounds, best.save, best.saveAgain, best.open, best.renders, best.engineLoad,
        best.ok ? "ok" : "failed");
}

int main(int argc, char** argv) {
    // Private settings and temporary files, CPU kernels unless asked otherwise.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/host_bench-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    if (qEnvironmentVariableIsEmpty("BRAKMOR_GPU"))
        qputenv("BRAKMOR_GPU", "0");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(BRAKMOR_ORGANIZATION_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(BRAKMOR_PRODUCT_NAME));
    qInstallMessageHandler(quiet);

    QDir().mkpath(scratch.filePath(QStringLiteral("engine")));
    std::printf("road: %s\n", qgetenv("BRAKMOR_GPU") == "0" ? "CPU kernels (BRAKMOR_GPU=0)"
                                                            : "GPU when the engine has one");
    // One untimed round first, so that neither side of the comparison pays the warm-up (thread pool,
    // dictionaries, first allocations).
    benchResolution(55, scratch.filePath(QStringLiteral("engine")), 1, false);
    for (int resolution : {55, 200})
        benchResolution(resolution, scratch.filePath(QStringLiteral("engine")), kRounds);
    for (int resolution : {55, 200})
        benchDocument(resolution, scratch.path(), kRounds);
    return 0;
}
