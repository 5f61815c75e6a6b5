/*
 * Checks how OperationParameters bounds and reports the sand core and bevel side reaches against
 * the cross-section its callback returns at the moment of each call. Each test builds a Parameters
 * fixture seeded with core 6 x 2 and sides 4 and 8, then swaps its section, calls one setter or
 * restoreReaches, and reads the getters, the signal spies and the settings save count. Data rows
 * carry the section, the value set and the expected outcome.
 */
#include "counting_settings.h"
#include "operations/operation_parameters.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The values alone, over a cross-section the case sets; saves are counted, not written.
struct Parameters {
    // The seed goes in through takeStored; the rows that expect zero changes also expect zero
    // saves, so seeding is not counted as a save.
    Parameters() {
        OperationParameters::Values stored;
        stored.sandCoreX = 6.0;
        stored.sandCoreY = 2.0;
        stored.bevelSideAThicknessMm = 4.0;
        stored.bevelSideBThicknessMm = 8.0;
        values.takeStored(stored);
    }
    // Declared before values so section and settings exist when values is built; the lambda reads
    // section on every call, so a test can swap the state afterwards without telling values.
    CrossSection section{40.0, 9.6};
    CountingSettings settings;
    OperationParameters values{[this] { return section; }, settings};
};

struct Reach {
    double coreX, coreY, sideA, sideB;
};

Reach reachOf(const OperationParameters& p) {
    return {p.sandCoreX(), p.sandCoreY(), p.bevelSideAThicknessMm(), p.bevelSideBThicknessMm()};
}
} // namespace

// Registers Reach with the meta-type system so QTest::addColumn<Reach> and QFETCH can carry it.
Q_DECLARE_METATYPE(Reach)

class OperationParametersTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }

    // Starting from core 6 x 2 in a 40 x 9.6 state: a core set is bounded by the state of that moment,
    // the other axis stays as it was, and only a change is signalled and saved.
    void sandCoreChangesOnlyWhenSet_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("setX");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("coreX");
        QTest::addColumn<double>("coreY");
        QTest::addColumn<int>("changes");
        // In these rows the bound is half the state's dimension: width 9 caps X at 4.5 and height
        // 3 caps Y at 1.5, and setting X to 3 at width 0 gives 0, still one change from 6.
        QTest::newRow("X within a narrow state") << 9.0 << 9.6 << true << 4.0 << 4.0 << 2.0 << 1;
        QTest::newRow("X past a narrow state") << 9.0 << 9.6 << true << 6.0 << 4.5 << 2.0 << 1;
        QTest::newRow("Y past a thin state, X kept past it") << 9.0 << 3.0 << false << 2.0 << 6.0 << 1.5 << 1;
        QTest::newRow("X as it is") << 40.0 << 9.6 << true << 6.0 << 6.0 << 2.0 << 0;
        QTest::newRow("no stack") << 0.0 << 0.0 << true << 3.0 << 0.0 << 2.0 << 1;
    }
    void sandCoreChangesOnlyWhenSet() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, setX);
        QFETCH(double, value);
        QFETCH(double, coreX);
        QFETCH(double, coreY);
        QFETCH(int, changes);
        Parameters p;
        QSignalSpy x(&p.values, &OperationParameters::sandCoreXChanged);
        QSignalSpy y(&p.values, &OperationParameters::sandCoreYChanged);
        // The state shrinks only after the spies attach; the next check shows that shrinking alone
        // leaves X at 6 even where it exceeds the new bound.
        p.section = {width, height};
        QCOMPARE(p.values.sandCoreX(), 6.0);
        if (setX)
            p.values.setSandCoreX(value);
        else
            p.values.setSandCoreY(value);
        QCOMPARE(p.values.sandCoreX(), coreX);
        QCOMPARE(p.values.sandCoreY(), coreY);
        // Each effective set emits one signal and one save; setting X to its current 6 emits and
        // saves nothing.
        QCOMPARE(x.count() + y.count(), changes);
        QCOMPARE(p.settings.saves, changes);
    }

    // A document that could not be shown puts the core and the sides back, saved once when they moved.
    void restoredReachesAreSavedOnceWhenTheyMoved_data() {
        QTest::addColumn<Reach>("saved");
        QTest::addColumn<int>("changes");
        QTest::newRow("as they are") << Reach{6, 2, 4, 8} << 0;
        QTest::newRow("core and side B") << Reach{3, 2, 4, 5} << 2;
    }
    void restoredReachesAreSavedOnceWhenTheyMoved() {
        QFETCH(Reach, saved);
        QFETCH(int, changes);
        Parameters p;
        int notified = 0;
        for (auto signal : {&OperationParameters::sandCoreXChanged, &OperationParameters::sandCoreYChanged,
                            &OperationParameters::bevelSideAThicknessMmChanged,
                            &OperationParameters::bevelSideBThicknessMmChanged})
            connect(&p.values, signal, this, [&] { ++notified; });
        // Starting from the current values leaves every other field as it is, so only the four
        // reaches can differ.
        OperationParameters::Values values = p.values.values();
        values.sandCoreX = saved.coreX;
        values.sandCoreY = saved.coreY;
        values.bevelSideAThicknessMm = saved.sideA;
        values.bevelSideBThicknessMm = saved.sideB;
        p.values.restoreReaches(values);
        const Reach restored = reachOf(p.values);
        QCOMPARE(restored.coreX, saved.coreX);
        QCOMPARE(restored.coreY, saved.coreY);
        QCOMPARE(restored.sideA, saved.sideA);
        QCOMPARE(restored.sideB, saved.sideB);
        QCOMPARE(notified, changes);
        // However many reaches moved, a restore saves once, and not at all when nothing moved; in
        // the second row core X and side B move, giving two signals and one save.
        QCOMPARE(p.settings.saves, changes > 0 ? 1 : 0);
    }

    // Thinner states and an axis switch keep the sides the smith set; a side set is bounded by the
    // state of that moment, the other stays as it was, and the two are sorted.
    void bevelSidesChangeOnlyWhenSet_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("axis");
        QTest::addColumn<bool>("setSideA");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("sideA");
        QTest::addColumn<double>("sideB");
        // With axis 0, setting B to 7 at height 6 gives 6; with axis 1, setting B to 2 puts it
        // below A 4, so the pair comes out sorted as A 2, B 4.
        QTest::newRow("side A within a thin state") << 40.0 << 6.0 << 0 << true << 5.0 << 5.0 << 8.0;
        QTest::newRow("side B past a thin state") << 40.0 << 6.0 << 0 << false << 7.0 << 4.0 << 6.0;
        QTest::newRow("side B below side A across Y") << 3.0 << 20.0 << 1 << false << 2.0 << 2.0 << 4.0;
    }
    void bevelSidesChangeOnlyWhenSet() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, axis);
        QFETCH(bool, setSideA);
        QFETCH(double, value);
        QFETCH(double, sideA);
        QFETCH(double, sideB);
        Parameters p;
        p.section = {width, height};
        // Neither the thinner state nor the axis switch clamps the existing sides, as the next two
        // checks show even where 8 exceeds height 6.
        p.values.setBevelAxis(axis);
        QCOMPARE(p.values.bevelSideAThicknessMm(), 4.0);
        QCOMPARE(p.values.bevelSideBThicknessMm(), 8.0);
        if (setSideA)
            p.values.setBevelSideAThicknessMm(value);
        else
            p.values.setBevelSideBThicknessMm(value);
        QCOMPARE(p.values.bevelSideAThicknessMm(), sideA);
        QCOMPARE(p.values.bevelSideBThicknessMm(), sideB);
    }
};

// Runs the tests without a GUI application; the moc include that follows is needed because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(OperationParametersTest)
#include "tst_operation_parameters.moc"
