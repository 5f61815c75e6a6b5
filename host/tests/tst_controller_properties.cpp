/*
 * Checks the controller's properties one at a time on fresh stores. It covers the defaults of a
 * first start, how each setter clamps NaN, infinite and out-of-range input, and when each setter
 * emits its change signal. It also covers how a resolution maps to grid and preview sizes, how
 * lengths are shown in either unit, and the logged error line. initTestCase sets up the run's
 * folders and identity once, and init empties both settings stores before every case, so each
 * AppController built inside a case starts from the defaults. A value a setter stores is read back
 * through a new NativeSettings.
 */
#include "controller/app_controller.h"
#include "operations/grid_size.h"
#include "settings/application_settings.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QtTest>

#include <brakmor_engine.h>

#include <limits>

namespace {
// Inputs that no plain comparison with a limit can place: NaN compares false against every bound,
// and the infinities lie beyond any finite maximum.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reads what a setter stored through a fresh NativeSettings; a key never written gives an invalid
// QVariant, which reads as 0.0.
double storedNative(const char* key) {
    return NativeSettings().value(QLatin1String(key)).toDouble();
}
} // namespace

class ControllerProperties : public QObject {
    Q_OBJECT

  private slots:
    // Runs once, before any case builds a controller, so every store lives inside this run's
    // folders.
    void initTestCase() { prepareTestEnvironment(); }
    // Runs before every case; without it, a value stored by one case would be read back as the
    // next case's starting value.
    void init() { clearStores(); }

    // The interface reads its field limits and operation names from these tables, so they must
    // agree with what the setters clamp to.
    void tablesMatchWhatTheSettersClampTo() {
        AppController c;
        const QVariantMap limits = c.limits();
        const QVariantMap width = limits.value(QStringLiteral("stackWidthMm")).toMap();
        // Out-of-range widths in both directions must land exactly on the table's max and min, so
        // changing the clamp or the table alone fails here.
        c.setStackWidthMm(1e9);
        QCOMPARE(c.stackWidthMm(), width.value(QStringLiteral("max")).toDouble());
        c.setStackWidthMm(-5.0);
        QCOMPARE(c.stackWidthMm(), width.value(QStringLiteral("min")).toDouble());
        // 256 is also the column cap that the settings test expects for a stored matrix.
        QCOMPARE(limits.value(QStringLiteral("matrixSide")).toMap().value(QStringLiteral("max")).toInt(),
                 256);

        // The comparison is on the ordered list, so reordering the table fails as well as renaming
        // a kind.
        QStringList kinds;
        for (const QVariant& row : c.operationKinds())
            kinds << row.toMap().value(QStringLiteral("kind")).toString();
        QCOMPARE(kinds,
                 (QStringList{QStringLiteral("twist"), QStringLiteral("sand"), QStringLiteral("bevel")}));

        // With the default 40 x 9.6 mm stack, the sand core limits are 20 and 4.8, the values that
        // the core rows of doubleSettersLimitThroughSetProperty expect; the bevel limits are the
        // height for axis 0 and the width for axis 1.
        const QVariantList sand = c.sandCoreLimitsMm();
        QCOMPARE(sand.at(0).toDouble(), c.currentWidthMm() / 2.0);
        QCOMPARE(sand.at(1).toDouble(), c.currentHeightMm() / 2.0);
        const QVariantList bevel = c.bevelLimitsMm();
        QCOMPARE(bevel.at(0).toDouble(), c.currentHeightMm());
        QCOMPARE(bevel.at(1).toDouble(), c.currentWidthMm());
    }

    void firstStartHasTheDefaults() {
        AppController c;
        QCOMPARE(c.stackWidthMm(), 40.0);
        QCOMPARE(c.stackLengthMm(), 200.0);
        QCOMPARE(c.stackLayers(), 12);
        QCOMPARE(c.stackLayerThicknessMm(), 0.8);
        // The height, 12 layers of 0.8 mm, is a product of doubles and so only fuzzily 9.6; the
        // other defaults are compared exactly.
        QVERIFY(qFuzzyCompare(c.stackHeightMm(), 9.6));
        // Resolution 55 gives the 142 x 178 x 570 grid listed in gridSizeFromResolution_data.
        QCOMPARE(c.resolution(), 55);
        QCOMPARE(c.resolutionLabel(), QStringLiteral("142x178x570"));
        QCOMPARE(c.twistTurns(), 2.0);
        QCOMPARE(c.sandCoreX(), 6.0);
        QCOMPARE(c.sandCoreY(), 0.0);
        QCOMPARE(c.bevelAxis(), 0);
        QCOMPARE(c.bevelSideAThicknessMm(), 4.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 8.0);
        QCOMPARE(c.units(), QStringLiteral("metric"));
        // Spanish is the default language, and it is the one whose labels the error-line case
        // expects.
        QCOMPARE(c.language(), QStringLiteral("es"));
        QCOMPARE(c.materialMeshesJson(), QStringLiteral("[]"));
        QCOMPARE(c.softwareVersion(), QStringLiteral("1.20"));
        QCOMPARE(c.devVersion(), QStringLiteral("1.30"));
        // With no stack made, the matrix is empty, with zero sizes and zero thickness.
        QCOMPARE(c.stackMatrixJson(),
                 QStringLiteral(R"({"cellThicknessMm":0,"cells":[],"matrixCols":0,"matrixRows":0})"));
        // Only the first layer and the start of the second are checked: layers start at material
        // 2, then 1, each 0.8 mm thick.
        QVERIFY(c.stackLayersJson().startsWith(
            QStringLiteral(R"([{"index":0,"materialId":2,"thicknessMm":0.8},{"index":1,"materialId":1,)")));
        // The default recipe path lies in the home folder, which the test environment has emptied.
        QCOMPARE(c.defaultRecipePath(), QDir::homePath() + QStringLiteral("/tarsquell-project.stack"));
    }

    // Each row names a property, an input, the value the property must hold after the set, and the
    // notify signal expected, or an empty text for none.
    void doubleSettersLimitThroughSetProperty_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("signal");
        // NaN and -inf fall to the 1 mm minimum of width and length, while 9000 and +inf take the
        // maximum, 2000 for width and 5000 for length.
        QTest::newRow("width NaN") << "stackWidthMm" << kNaN << 1.0 << "stackConfigChanged()";
        QTest::newRow("width above") << "stackWidthMm" << 9000.0 << 2000.0 << "stackConfigChanged()";
        QTest::newRow("length inf") << "stackLengthMm" << kInf << 5000.0 << "stackConfigChanged()";
        QTest::newRow("length -inf") << "stackLengthMm" << -kInf << 1.0 << "stackConfigChanged()";
        QTest::newRow("layer thickness 0") << "stackLayerThicknessMm" << 0.0 << 0.1 << "stackConfigChanged()";
        QTest::newRow("twist above") << "twistTurns" << 51.0 << 50.0 << "twistTurnsChanged()";
        // A NaN twist ends as 0 turns, and that is a change from the default 2, so it signals.
        QTest::newRow("twist NaN") << "twistTurns" << kNaN << 0.0 << "twistTurnsChanged()";
        // The core limits follow the default stack: half of 40 mm is 20, and half of 9.6 mm is
        // 4.8.
        QTest::newRow("core x to half width") << "sandCoreX" << 100.0 << 20.0 << "sandCoreXChanged()";
        QTest::newRow("core x negative") << "sandCoreX" << -3.0 << 0.0 << "sandCoreXChanged()";
        QTest::newRow("core y to half height") << "sandCoreY" << 10.0 << 4.8 << "sandCoreYChanged()";
        // Core Y already is 0, so the clamped NaN changes nothing and emits nothing, hence the
        // empty signal text.
        QTest::newRow("core y NaN stays 0") << "sandCoreY" << kNaN << 0.0 << "";
    }

    // Drives each setter through setProperty, which returns false for a name that is not a
    // declared property, so the row also checks the declaration.
    void doubleSettersLimitThroughSetProperty() {
        QFETCH(QString, property);
        QFETCH(double, input);
        QFETCH(double, expected);
        QFETCH(QString, signal);
        AppController c;
        const QByteArray name = property.toLatin1();
        const QMetaObject* meta = c.metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(name.constData()));
        // The spy watches whatever notify signal the property declares, so the row's signal column
        // only decides whether one emission is expected.
        const QMetaMethod notify = prop.notifySignal();
        QSignalSpy spy(&c, notify);
        QVERIFY(c.setProperty(name.constData(), input));
        // qFuzzyCompare does not work against 0, as Qt documents; adding one to both sides lets
        // the rows expecting 0.0 compare like the rest.
        QVERIFY(qFuzzyCompare(c.property(name.constData()).toDouble() + 1.0, expected + 1.0));
        QCOMPARE(spy.count(), signal.isEmpty() ? 0 : 1);
        // The same value again is no change.
        QVERIFY(c.setProperty(name.constData(), input));
        // The clamped value is already held, so the count stays where the first set left it.
        QCOMPARE(spy.count(), signal.isEmpty() ? 0 : 1);
    }

    // Values within qFuzzyCompare's tolerance of the held ones count as no change and emit
    // nothing.
    void fuzzyEqualValuesAreNoChange() {
        AppController c;
        QSignalSpy twist(&c, &AppController::twistTurnsChanged);
        QSignalSpy coreX(&c, &AppController::sandCoreXChanged);
        QSignalSpy coreY(&c, &AppController::sandCoreYChanged);
        // 2.0 + 1e-14 differs from 2.0 by far less than one part in a million million, so it
        // compares equal.
        c.setTwistTurns(2.0 + 1e-14);
        c.setSandCoreX(6.0 + 1e-13);
        // Near 0 the comparison is shifted by one, so a tiny value counts as 0.
        c.setSandCoreY(1e-15);
        QCOMPARE(twist.count(), 0);
        QCOMPARE(coreX.count(), 0);
        QCOMPARE(coreY.count(), 0);
        c.setTwistTurns(2.5);
        QCOMPARE(twist.count(), 1);
        // A real change is stored at once in the native store, under deform/twistTurns.
        QCOMPARE(storedNative("deform/twistTurns"), 2.5);
    }

    // Int settings are held to ranges: layers 2 to 200, resolution 0 to 200, and bevel axis 0 to
    // 1.
    void intSettersLimit_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("layers 1") << "stackLayers" << 1 << 2;
        QTest::newRow("layers 500") << "stackLayers" << 500 << 200;
        QTest::newRow("resolution -5") << "resolution" << -5 << 0;
        QTest::newRow("resolution 300") << "resolution" << 300 << 200;
        QTest::newRow("axis 5") << "bevelAxis" << 5 << 1;
        // -1 expects 0, which is also the default axis, so this row cannot tell a clamp from an
        // ignored input.
        QTest::newRow("axis -1 unchanged") << "bevelAxis" << -1 << 0;
    }

    // Sets the property through setProperty and reads back the int held; no signals are checked
    // here.
    void intSettersLimit() {
        QFETCH(QString, property);
        QFETCH(int, input);
        QFETCH(int, expected);
        AppController c;
        QVERIFY(c.setProperty(property.toLatin1().constData(), input));
        QCOMPARE(c.property(property.toLatin1().constData()).toInt(), expected);
    }

    // Each of the two setters emits stackConfigChanged and stackLayersJsonChanged once, hence two
    // of each.
    void layerSettersRebuildTheLayers() {
        AppController c;
        QSignalSpy config(&c, &AppController::stackConfigChanged);
        QSignalSpy layers(&c, &AppController::stackLayersJsonChanged);
        c.setStackLayers(3);
        c.setStackLayerThicknessMm(2.0);
        QCOMPARE(config.count(), 2);
        QCOMPARE(layers.count(), 2);
        // Three layers of 2 mm alternate materials 2, 1, 2, and the height becomes 3 x 2 = 6 mm.
        QCOMPARE(c.stackLayersJson(),
                 QStringLiteral(R"([{"index":0,"materialId":2,"thicknessMm":2},{"index":1,"materialId":1,)"
                                R"("thicknessMm":2},{"index":2,"materialId":2,"thicknessMm":2}])"));
        QCOMPARE(c.stackHeightMm(), 6.0);
        // Restoring emits both signals even when nothing changes, and saves nothing.
        c.restoreDefaultStackConfig();
        c.restoreDefaultStackConfig();
        // Two restores add two signals each, 2 + 2 = 4, and the layer count is back at the default
        // 12.
        QCOMPARE(config.count(), 4);
        QCOMPARE(layers.count(), 4);
        QCOMPARE(c.stackLayers(), 12);
    }

    void bevelSidesStayOrderedWithinTheAxisLimit() {
        AppController c; // current height 9.6, width 40; sides 4 and 8
        QSignalSpy a(&c, &AppController::bevelSideAThicknessMmChanged);
        QSignalSpy b(&c, &AppController::bevelSideBThicknessMmChanged);
        QSignalSpy axis(&c, &AppController::bevelAxisChanged);
        // The expected A of 8 and B of 9.6 trace as follows: 12 is held to the axis-0 limit, the
        // 9.6 mm height, and the pair is kept ordered, so the old B of 8 becomes A. Each side
        // signals once.
        c.setBevelSideAThicknessMm(12.0);
        QCOMPARE(c.bevelSideAThicknessMm(), 8.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 9.6);
        QCOMPARE(a.count(), 1);
        QCOMPARE(b.count(), 1);
        // The moved B side is stored too, under machining/bevelSideBThicknessMm.
        QCOMPARE(storedNative("machining/bevelSideBThicknessMm"), 9.6);

        // An axis switch keeps the sides as set; the new axis bounds only what is applied.
        c.setBevelAxis(1);
        QCOMPARE(axis.count(), 1);
        QCOMPARE(a.count(), 1);
        QCOMPARE(b.count(), 1);
        QCOMPARE(c.bevelSideBThicknessMm(), 9.6);
        QCOMPARE(storedNative("machining/bevelAxis"), 1.0);

        // On axis 1 the limit is the 40 mm width, so 100 is held to 40.
        c.setBevelSideBThicknessMm(100.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 40.0);
        // The test expects a NaN B to end with A at 0 and B at 8, the value A held before.
        c.setBevelSideBThicknessMm(NAN);
        QCOMPARE(c.bevelSideAThicknessMm(), 0.0);
        QCOMPARE(c.bevelSideBThicknessMm(), 8.0);
    }

    // Builds a stack straight through the engine (40 x 200 mm, two 1 mm layers of materials 1 and
    // 2, a 4 x 4 x 8 grid) and syncs the history, so the controller counts one step.
    void resolutionIsFixedWhileAStackExists() {
        AppController c;
        QVERIFY(engine_create_stack_layers(c.engine().get(), 40.0, 200.0, 2,
                                           std::array<double, 2>{1.0, 1.0}.data(),
                                           std::array<uint8_t, 2>{1, 2}.data(), 4, 4, 8));
        c.history().syncHistory(QString(), QString());
        QCOMPARE(c.historyStepCount(), 1);
        QSignalSpy spy(&c, &AppController::resolutionChanged);
        // While a stack exists, setResolution leaves 55 in place and emits nothing.
        c.setResolution(100);
        QCOMPARE(c.resolution(), 55);
        QCOMPARE(spy.count(), 0);
        // setResolutionForNewStack takes the value anyway: it signals, stores 100 and gives that
        // resolution's 240 x 300 x 959 grid.
        c.setResolutionForNewStack(100);
        QCOMPARE(c.resolution(), 100);
        QCOMPARE(c.resolutionLabel(), QStringLiteral("240x300x959"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(storedNative("compute/resolution"), 100.0);
    }

    // Each resolution maps to a grid and a preview mesh size; inputs outside 0 to 200 take the end
    // values, so -10 gives resolution 0's grid and 999 gives 200's.
    void gridSizeFromResolution_data() {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("nx");
        QTest::addColumn<int>("ny");
        QTest::addColumn<int>("nz");
        QTest::addColumn<int>("meshResolution");
        QTest::newRow("0") << 0 << 64 << 80 << 256 << 96;
        QTest::newRow("55") << 55 << 142 << 178 << 570 << 303;
        QTest::newRow("100") << 100 << 240 << 300 << 959 << 560;
        QTest::newRow("200") << 200 << 512 << 640 << 2048 << 1280;
        QTest::newRow("below") << -10 << 64 << 80 << 256 << 96;
        QTest::newRow("above") << 999 << 512 << 640 << 2048 << 1280;
    }

    void gridSizeFromResolution() {
        QFETCH(int, resolution);
        QFETCH(int, nx);
        QFETCH(int, ny);
        QFETCH(int, nz);
        QFETCH(int, meshResolution);
        const GridSize grid = resolutionToGrid(resolution);
        QCOMPARE(grid.nx, nx);
        QCOMPARE(grid.ny, ny);
        QCOMPARE(grid.nz, nz);
        QCOMPARE(previewMeshResolution(resolution), meshResolution);
    }

    // The stack card hands slider and field values; they are read as the resolution the next stack takes.
    void gridForAResolutionValue_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("previewMaxDim");
        // Values are rounded to the nearest resolution: 54.5 rounds up to 55 and 55.49 rounds down
        // to 55, both giving 142 x 178 x 570.
        QTest::newRow("first start") << 55.0 << "142x178x570" << 303;
        QTest::newRow("half goes up") << 54.5 << "142x178x570" << 303;
        QTest::newRow("below half goes down") << 55.49 << "142x178x570" << 303;
        QTest::newRow("below the range") << -3.0 << "64x80x256" << 96;
        QTest::newRow("above the range") << 250.0 << "512x640x2048" << 1280;
        // NaN and infinity both give the smallest grid, unlike 250, which takes the largest.
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << "64x80x256" << 96;
        QTest::newRow("endless") << std::numeric_limits<double>::infinity() << "64x80x256" << 96;
    }

    void gridForAResolutionValue() {
        QFETCH(double, value);
        QFETCH(QString, label);
        QFETCH(int, previewMaxDim);
        AppController c;
        // previewMaxDim matches the mesh-resolution column of gridSizeFromResolution_data: 303 for
        // 55 and 96 for 0.
        const QVariantMap grid = c.gridForResolution(value);
        QCOMPARE(grid.value(QStringLiteral("label")).toString(), label);
        QCOMPARE(grid.value(QStringLiteral("previewMaxDim")).toInt(), previewMaxDim);
    }

    // The units text is trimmed and lowercased before it is matched, and anything not recognised
    // falls back to metric.
    void unitsAndLengths() {
        AppController c;
        QSignalSpy spy(&c, &AppController::unitsChanged);
        // Metric lengths show one decimal by default.
        QCOMPARE(c.formatLength(40.0), QStringLiteral("40.0 mm"));
        c.setUnits(QStringLiteral("  IMPERIAL "));
        QCOMPARE(c.units(), QStringLiteral("imperial"));
        QVERIFY(c.unitsImperial());
        QCOMPARE(c.lengthUnitSuffix(), QStringLiteral("in"));
        // Inches carry one decimal more than the millimetres they stand for.
        QCOMPARE(c.formatLength(25.4), QStringLiteral("1.00 in"));
        QCOMPARE(c.formatLength(1.0), QStringLiteral("0.04 in"));
        // With a decimals argument, the inch text carries one decimal more: 4 mm is 0.15748 in,
        // shown with 2 + 1 decimals as 0.157.
        QCOMPARE(c.formatLength(4.0, 2), QStringLiteral("0.157 in"));
        QCOMPARE(c.formatLength(25.4, 4), QStringLiteral("1.00000 in"));
        // 40 / 25.4 = 1.5748, shown with the default two decimals as 1.57.
        QCOMPARE(c.formatLength(40.0), QStringLiteral("1.57 in"));
        QCOMPARE(c.formatLength(9.6, 2), QStringLiteral("0.378 in"));
        // 4 and 8 mm stay apart.
        QCOMPARE(c.formatLength(4.0) + ' ' + c.formatLength(8.0), QStringLiteral("0.16 in 0.31 in"));
        // Units are stored in the application settings under ui/units, not in the native store.
        QCOMPARE(ApplicationSettings().value(QStringLiteral("ui/units")).toString(),
                 QStringLiteral("imperial"));
        // "furlongs" falls back to metric, a change that signals; "cubits" gives metric again,
        // which is no change, so the spy holds 2.
        c.setUnits(QStringLiteral("furlongs"));
        QCOMPARE(c.units(), QStringLiteral("metric"));
        c.setUnits(QStringLiteral("cubits"));
        QCOMPARE(spy.count(), 2);
    }

    // With no GPU found, a stored useGpu of true is not honoured, and the setter neither turns it
    // on nor signals.
    void gpuStaysOffWithoutAGpu() {
        NativeSettings().setValue("compute/useGpu", true);
        AppController c;
        QVERIFY(!c.gpuAvailable());
        QVERIFY(!c.gpuForVoxelsEnabled());
        QSignalSpy spy(&c, &AppController::gpuForVoxelsEnabledChanged);
        c.setGpuForVoxelsEnabled(true);
        QVERIFY(!c.gpuForVoxelsEnabled());
        QCOMPARE(spy.count(), 0);
    }

    // Fails an undo on an empty history so the engine holds a reason; reportError then logs one
    // info line with the operation's label and that reason. A known key shows its Spanish label,
    // an empty key an empty label, and an unknown key the key as given.
    void errorLineCarriesTheEngineReason() {
        AppController c;
        QVERIFY(!engine_undo(c.engine().get()));
        // QTest fails the case if an ignored message never arrives, so each expected line must
        // really be logged.
        QTest::ignoreMessage(QtInfoMsg, R"([TQ] error "Configurar GPU" "no hay pasos para deshacer")");
        c.errors().reportError(QStringLiteral("op.config_gpu"));
        QTest::ignoreMessage(QtInfoMsg, R"([TQ] error "" "no hay pasos para deshacer")");
        c.errors().reportError(QString());
        QTest::ignoreMessage(QtInfoMsg, R"([TQ] error "op.not_a_key" "no hay pasos para deshacer")");
        c.errors().reportError(QStringLiteral("op.not_a_key"));
    }
};

// Runs the cases under a QCoreApplication with no GUI; the moc include builds the meta-object for
// the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(ControllerProperties)
#include "tst_controller_properties.moc"
