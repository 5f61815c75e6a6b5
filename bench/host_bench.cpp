// Road of one request through the host: each operation timed as the whole AppController method
// (engine call, preview image, mesh export, measurements, history) and as the bare engine calls it
// makes, at resolutions 55 and 200; then saving and opening a 5-step document.
#include "app_controller.h"
#include "grid_size.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <brakmor_engine.h>
#include <brakmor_version.h>

#include <cstdio>
#include <functional>
#include <vector>

static constexpr int kCols = 8;
static constexpr int kRows = 12;
static constexpr double kCellMm = 0.8;
static constexpr int kWidthMm = 40;
static constexpr int kLengthMm = 200;

static void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

static double millisecondsOf(const std::function<bool()>& call, bool* ok = nullptr) {
    QElapsedTimer timer;
    timer.start();
    const bool result = call();
    if (ok != nullptr)
        *ok = result;
    return timer.nsecsElapsed() / 1e6;
}

static std::vector<uint8_t> matrixCells() {
    std::vector<uint8_t> cells;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            cells.push_back(static_cast<uint8_t>(1 + (row + col) % 3));
    return cells;
}

static QString cellsJson() {
    QJsonArray array;
    for (uint8_t cell : matrixCells())
        array.append(cell);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// What the host asks of the engine to show a state: the preview image and the mesh export.
static double engineShowMs(Engine* engine, const QString& folder, int meshDim, int n) {
    return millisecondsOf([&] {
        const QByteArray png = (folder + QStringLiteral("/bench_%1.png").arg(n)).toUtf8();
        QByteArray manifest(1048576, '\0');
        return engine_render_preview_png(engine, png.constData()) &&
               engine_export_material_meshes(engine, folder.toUtf8().constData(),
                                             QStringLiteral("bench_%1").arg(n).toUtf8().constData(),
                                             static_cast<uint32_t>(meshDim), manifest.data(),
                                             static_cast<uint32_t>(manifest.size()));
    });
}

static void report(const char* step, double hostMs, double engineOpMs, double engineShowMsValue) {
    const double engineMs = engineOpMs + engineShowMsValue;
    std::printf(
        "  %-7s host %10.3f ms | engine op %10.3f ms + png/mesh %9.1f ms = %10.3f ms | host/engine %.2f\n",
        step, hostMs, engineOpMs, engineShowMsValue, engineMs, engineMs > 0 ? hostMs / engineMs : 0.0);
}

struct StepTimes {
    double create = 0, createShow = 0, twist = 0, twistShow = 0, undo = 0, redo = 0;
    void add(const StepTimes& o, double weight) {
        create += o.create * weight;
        createShow += o.createShow * weight;
        twist += o.twist * weight;
        twistShow += o.twistShow * weight;
        undo += o.undo * weight;
        redo += o.redo * weight;
    }
};

static StepTimes engineRound(const GridSize& grid, int meshDim, const QString& scratch) {
    const std::vector<uint8_t> cells = matrixCells();
    StepTimes t;
    Engine* engine = engine_new();
    t.create = millisecondsOf([&] {
        return engine_create_stack_matrix(engine, kWidthMm, kLengthMm, kCols, kRows, kCellMm, cells.data(),
                                          grid.nx, grid.ny, grid.nz);
    });
    t.createShow = engineShowMs(engine, scratch, meshDim, 0);
    t.twist = millisecondsOf([&] { return engine_apply_twist(engine, 2.0, grid.nx, grid.ny, grid.nz); });
    t.twistShow = engineShowMs(engine, scratch, meshDim, 1);
    t.undo = millisecondsOf([&] { return engine_undo(engine); });
    t.redo = millisecondsOf([&] { return engine_redo(engine); });
    engine_free(engine);
    return t;
}

static StepTimes hostRound(int resolution) {
    StepTimes t;
    AppController c;
    c.setResolution(resolution);
    const QString json = cellsJson();
    t.create = millisecondsOf(
        [&] { return c.createStackFromMatrix(kCols, kRows, kCellMm, json, kWidthMm, kLengthMm); });
    t.twist = millisecondsOf([&] { return c.applyTwistWith(2.0); });
    t.undo = millisecondsOf([&] { return c.undo(); });
    t.redo = millisecondsOf([&] { return c.redo(); });
    return t;
}

// Each side twice, in the order engine, host, host, engine, and the mean of its two rounds: neither
// side always meets the memory the other has just given back.
static void benchResolution(int resolution, const QString& scratch, bool print = true) {
    const GridSize grid = resolutionToGrid(resolution);
    const int meshDim = previewMeshResolution(resolution);
    if (print)
        std::printf("resolution %d: grid %dx%dx%d, mesh %d (mean of 2 rounds each)\n", resolution, grid.nx,
                    grid.ny, grid.nz, meshDim);
    StepTimes engine, host;
    engine.add(engineRound(grid, meshDim, scratch), 0.5);
    host.add(hostRound(resolution), 0.5);
    host.add(hostRound(resolution), 0.5);
    engine.add(engineRound(grid, meshDim, scratch), 0.5);
    if (!print)
        return;
    report("create", host.create, engine.create, engine.createShow);
    report("twist", host.twist, engine.twist, engine.twistShow);
    // Undo and redo show cached states: the engine has nothing to render.
    report("undo", host.undo, engine.undo, 0.0);
    report("redo", host.redo, engine.redo, 0.0);
}

static void benchDocument(const QString& scratch) {
    const QString path = scratch + QStringLiteral("/bench.kelm");
    AppController c;
    c.setResolution(55);
    if (!c.createStackFromMatrix(kCols, kRows, kCellMm, cellsJson(), kWidthMm, kLengthMm))
        return;
    c.applyTwistWith(1.0);
    c.applySandCoreWith(15.0, 4.0);
    c.applyBevelWith(0, 2.0, 4.0);
    c.applyTwistWith(0.5);
    bool ok = false;
    const double saveMs = millisecondsOf([&] { return c.saveRecipeAsPath(path); }, &ok);
    std::printf("document (5 steps, resolution 55): save %.1f ms (%s)", saveMs, ok ? "ok" : "failed");
    const double saveAgainMs = millisecondsOf([&] { return c.saveRecipeAsPath(path); });
    std::printf(", save again %.1f ms", saveAgainMs);
    AppController reader;
    reader.setResolution(55);
    const double openMs = millisecondsOf([&] { return reader.loadRecipeFromPath(path); }, &ok);
    std::printf(", open %.1f ms (%s, %llu renders)", openMs, ok ? "ok" : "failed",
                static_cast<unsigned long long>(reader.previewCounter()));
    Engine* engine = engine_new();
    const double engineLoadMs =
        millisecondsOf([&] { return engine_load_recipe(engine, path.toUtf8().constData()); });
    engine_free(engine);
    std::printf(", engine load alone %.1f ms\n", engineLoadMs);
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
    benchResolution(55, scratch.filePath(QStringLiteral("engine")), false);
    for (int resolution : {55, 200})
        benchResolution(resolution, scratch.filePath(QStringLiteral("engine")));
    benchDocument(scratch.path());
    return 0;
}
