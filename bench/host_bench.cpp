// Road of one request through the host: each operation timed as the whole AppController method
// (engine call, preview image, mesh export, measurements, history) and as the bare engine calls it
// makes (the operation, then the preview image, the mesh export and the statistics queries), at
// resolutions 55 and 200: create, twist, sand core, bevel, undo and redo; then saving and opening a
// 5-step document at both resolutions. The operations' figures are the median and range of rounds
// in which the two sides take turns step by step; the documents' are the best of several rounds.
#include "controller/app_controller.h"
#include "host_billet.h"
#include "operations/grid_size.h"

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
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

static double millisecondsOf(const std::function<bool()>& call, bool* ok = nullptr) {
    QElapsedTimer timer;
    timer.start();
    const bool result = call();
    if (ok != nullptr)
        *ok = result;
    return timer.nsecsElapsed() / 1e6;
}

static constexpr int kRounds = 7;
static constexpr int kDocumentRounds = 3;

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

// The steps of a session; a step's show is the engine's work to show the state after it.
enum Step { Create, Twist, Sand, Bevel, Undo, Redo, StepCount };
static const char* const kStepNames[StepCount] = {"create", "twist", "sand", "bevel", "undo", "redo"};

// The bare engine calls of a session, one step at a time.
class EngineSession {
  public:
    EngineSession(const GridSize& grid, int meshDim, const QString& scratch, int round)
        : grid_(grid), meshDim_(meshDim), scratch_(scratch), round_(round), engine_(engine_new()) {}
    ~EngineSession() { engine_free(engine_); }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The operation and, but for undo and redo (which show cached states), the show after it.
    double step(Step k) {
        const double op = millisecondsOf([&] { return operation(k); });
        return k == Undo || k == Redo ? op : op + engineShowMs(engine_, scratch_, meshDim_, round_, k);
    }

  private:
    bool operation(Step k) {
        const GridSize& g = grid_;
        switch (k) {
        case Create:
            return engine_create_stack_matrix(engine_, kWidthMm, kLengthMm, kCols, kRows, kCellMm,
                                              cells_.data(), g.nx, g.ny, g.nz);
        case Twist:
            return engine_apply_twist(engine_, 2.0, g.nx, g.ny, g.nz);
        case Sand:
            return engine_apply_sand_core(engine_, 15.0, 4.0, g.nx, g.ny, g.nz);
        case Bevel:
            return engine_apply_bevel(engine_, 0, 2.0, 4.0, g.nx, g.ny, g.nz);
        case Undo:
            return engine_undo(engine_);
        case Redo:
        case StepCount:
            break;
        }
        return engine_redo(engine_);
    }

    GridSize grid_;
    int meshDim_, round_;
    QString scratch_;
    std::vector<uint8_t> cells_ = matrixCells();
    Engine* engine_;
};

// The same steps as whole AppController methods.
class HostSession {
  public:
    explicit HostSession(int resolution) { controller_.setResolution(resolution); }

    double step(Step k) {
        return millisecondsOf([&] {
            switch (k) {
            case Create:
                return controller_.createStackFromMatrix(kCols, kRows, kCellMm, cellsJson(), kWidthMm,
                                                         kLengthMm);
            case Twist:
                return controller_.operations().applyTwistWith(2.0);
            case Sand:
                return controller_.operations().applySandCoreWith(15.0, 4.0);
            case Bevel:
                return controller_.operations().applyBevelWith(0, 2.0, 4.0);
            case Undo:
                return controller_.undo();
            case Redo:
            case StepCount:
                break;
            }
            return controller_.redo();
        });
    }

  private:
    AppController controller_;
};

struct Spread {
    double median, low, high;
};

static Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// A look at the state after a step, as the user takes one: both engines make the storage of their
// next grid ready meanwhile, which a step that came right after its last one would still wait for.
static void look(const GridSize& grid) {
    const double megabytes = double(grid.nx) * grid.ny * grid.nz / 1e6;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(50, static_cast<int>(megabytes * 1.5))));
}

// Both sessions run side by side, step by step: each step of the host is timed right beside the same
// step of the bare engine, the one or the other first by turns, so that both meet the machine in the
// same state; each round gives a ratio per step, and the figures are the rounds' median and range.
static void benchResolution(int resolution, const QString& scratch, int rounds, bool print = true) {
    const GridSize grid = resolutionToGrid(resolution);
    const int meshDim = previewMeshResolution(resolution);
    std::vector<double> host[StepCount], engine[StepCount], ratio[StepCount];
    for (int round = 0; round < rounds; ++round) {
        EngineSession bare(grid, meshDim, scratch, round);
        HostSession whole(resolution);
        for (int k = 0; k < StepCount; ++k) {
            const auto step = static_cast<Step>(k);
            double h = 0, e = 0;
            if ((round + k) % 2 == 0) {
                e = bare.step(step);
                look(grid);
                h = whole.step(step);
            } else {
                h = whole.step(step);
                look(grid);
                e = bare.step(step);
            }
            look(grid);
            host[k].push_back(h);
            engine[k].push_back(e);
            ratio[k].push_back(e > 0 ? h / e : 0.0);
        }
    }
    if (!print)
        return;
    std::printf("resolution %d: grid %dx%dx%d, mesh %d (median and range of %d interleaved rounds)\n",
                resolution, grid.nx, grid.ny, grid.nz, meshDim, rounds);
    for (int k = 0; k < StepCount; ++k) {
        const Spread r = spreadOf(ratio[k]);
        std::printf("  %-7s host %10.3f ms | engine op + png/mesh %10.3f ms | host/engine %.2f (%.2f-%.2f)\n",
                    kStepNames[k], spreadOf(host[k]).median, spreadOf(engine[k]).median, r.median, r.low,
                    r.high);
    }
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
        benchDocument(resolution, scratch.path(), kDocumentRounds);
    return 0;
}
