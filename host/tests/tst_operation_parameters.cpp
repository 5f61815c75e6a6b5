#include "counting_settings.h"
#include "operations/operation_parameters.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {
// The values alone, over a cross-section the case sets; saves are counted, not written.
struct Parameters {
    Parameters() {
        OperationParameters::Values stored;
        stored.sandCoreX = 6.0;
        stored.sandCoreY = 2.0;
        stored.bevelSideAThicknessMm = 4.0;
        stored.bevelSideBThicknessMm = 8.0;
        values.takeStored(stored);
    }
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

Q_DECLARE_METATYPE(Reach)

class OperationParametersTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }

    // Starting from core 6 x 2 and sides 4 / 8: what new dimensions leave, and whether that is saved.
    // The bevel sides stay as set: the state bounds what a bevel applies.
    void newDimensionsLimitTheReaches_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("axis");
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<int>("changes");
        QTest::newRow("all within") << 40.0 << 9.6 << 0 << Reach{6, 2, 4, 8} << 0;
        QTest::newRow("thin bar") << 40.0 << 3.0 << 0 << Reach{6, 1.5, 4, 8} << 1;
        QTest::newRow("narrow bar across Y") << 10.0 << 9.6 << 1 << Reach{5, 2, 4, 8} << 1;
        QTest::newRow("narrower than side B") << 6.0 << 20.0 << 1 << Reach{3, 2, 4, 8} << 1;
        QTest::newRow("no stack") << 0.0 << 0.0 << 0 << Reach{0, 0, 4, 8} << 2;
    }
    void newDimensionsLimitTheReaches() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, axis);
        QFETCH(Reach, reach);
        QFETCH(int, changes);
        Parameters p;
        p.section = {std::max(width, 40.0), std::max(height, 20.0)}; // the axis changes within reach
        p.values.setBevelAxis(axis);
        p.settings.saves = 0;
        const Reach before = reachOf(p.values);
        int notified = 0;
        for (auto signal : {&OperationParameters::sandCoreXChanged, &OperationParameters::sandCoreYChanged,
                            &OperationParameters::bevelSideAThicknessMmChanged,
                            &OperationParameters::bevelSideBThicknessMmChanged})
            connect(&p.values, signal, this, [&] { ++notified; });
        p.section = {width, height};
        p.values.followCrossSection();
        const Reach after = reachOf(p.values);
        QCOMPARE(after.coreX, reach.coreX);
        QCOMPARE(after.coreY, reach.coreY);
        QCOMPARE(after.sideA, reach.sideA);
        QCOMPARE(after.sideB, reach.sideB);
        QCOMPARE(notified, changes);
        QCOMPARE(p.settings.saves, changes > 0 ? 1 : 0);

        // A document that could not be shown puts the reaches back, saved once when they moved.
        p.settings.saves = 0;
        OperationParameters::Values saved = p.values.values();
        saved.sandCoreX = before.coreX;
        saved.sandCoreY = before.coreY;
        saved.bevelSideAThicknessMm = before.sideA;
        saved.bevelSideBThicknessMm = before.sideB;
        p.values.restoreReaches(saved);
        const Reach restored = reachOf(p.values);
        QCOMPARE(restored.coreX, before.coreX);
        QCOMPARE(restored.sideB, before.sideB);
        QCOMPARE(notified, 2 * changes);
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
        p.values.followCrossSection();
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

QTEST_GUILESS_MAIN(OperationParametersTest)
#include "tst_operation_parameters.moc"
