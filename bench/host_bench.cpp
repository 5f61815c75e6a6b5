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

static void benchResolution(int resolution, const QString& scratch) {
    const GridSize grid = resolutionToGrid(resolution);
    const int meshDim = previewMeshResolution(resolution);
    std::printf("resolution %d: grid %dx%dx%d, mesh %d\n", resolution, grid.nx, grid.ny, grid.nz, meshDim);
    const std::vector<uint8_t> cells = matrixCells();

    double engineCreate = 0, engineCreateShow = 0, engineTwist = 0, engineTwistShow = 0;
    double engineUndo = 0, engineRedo = 0;
    {
        Engine* engine = engine_new();
        engineCreate = millisecondsOf([&] {
            return engine_create_stack_matrix(engine, kWidthMm, kLengthMm, kCols, kRows, kCellMm,
                                              cells.data(), grid.nx, grid.ny, grid.nz);
        });
        engineCreateShow = engineShowMs(engine, scratch, meshDim, 0);
        engineTwist =
            millisecondsOf([&] { return engine_apply_twist(engine, 2.0, grid.nx, grid.ny, grid.nz); });
        engineTwistShow = engineShowMs(engine, scratch, meshDim, 1);
        engineUndo = millisecondsOf([&] { return engine_undo(engine); });
        engineRedo = millisecondsOf([&] { return engine_redo(engine); });
        engine_free(engine);
    }

    AppController c;
    c.setResolution(resolution);
    const QString json = cellsJson();
    const double hostCreate = millisecondsOf(
        [&] { return c.createStackFromMatrix(kCols, kRows, kCellMm, json, kWidthMm, kLengthMm); });
    const double hostTwist = millisecondsOf([&] { return c.applyTwistWith(2.0); });
    const double hostUndo = millisecondsOf([&] { return c.undo(); });
    const double hostRedo = millisecondsOf([&] { return c.redo(); });
    report("create", hostCreate, engineCreate, engineCreateShow);
    report("twist", hostTwist, engineTwist, engineTwistShow);
    // Undo and redo show cached states: the engine has nothing to render.
    report("undo", hostUndo, engineUndo, 0.0);
    report("redo", hostRedo, engineRedo, 0.0);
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
    QCoreApplication::setOrganizationName(QStringLiteral("Brakmor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarsquell"));
    qInstallMessageHandler(quiet);

    QDir().mkpath(scratch.filePath(QStringLiteral("engine")));
    for (int resolution : {55, 200})
        benchResolution(resolution, scratch.filePath(QStringLiteral("engine")));
    benchDocument(scratch.path());
    return 0;
}
