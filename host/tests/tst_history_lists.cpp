/*
 * Tests the history lists that hold one label and one description per engine undo step. The tests
 * drive a real engine through stack creation, twists and undos, then call syncHistory and compare
 * the lists, the cursor index and the count of historyChanged signals. They also check record
 * formatting in each language and unit system, HistoryWalk moving the engine cursor, and
 * AppController retranslating stored records. The expected texts are Spanish, the language the
 * stored settings give once init has cleared the stores.
 */
#include "controller/app_controller.h"
#include "engine/engine_handle.h"
#include "history/history_step_lists.h"
#include "history/history_walk.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "settings/application_settings.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QtTest>

#include <brakmor_engine.h>

#include <array>

// Lets QTest data columns and QFETCH carry these types.
Q_DECLARE_METATYPE(HistoryStepRecord)
Q_DECLARE_METATYPE(HistoryWalk::End)

namespace {
// The lists alone over an engine of their own, in the stored language and units.
struct Lists {
    // Loads the language and units from settings once, before any test changes them.
    Lists() {
        const ApplicationSettings stored;
        language.loadStored(stored.value(InterfaceLanguage::settingsKey).toString());
        units.loadStored(stored.value(LengthUnits::settingsKey).toString());
    }
    EngineHandle engine;
    InterfaceLanguage language;
    LengthUnits units;
    // Declared last so that engine, language and units are already built when the lists take
    // references to them.
    HistoryStepLists history{engine, language, units};
};

// A small real stack in the engine; each twist adds a step.
void createStack(const EngineHandle& engine) {
    // Two layers of 4.8 mm give the 9.6 mm height used in the record rows.
    const std::array<double, 2> thicknesses{4.8, 4.8};
    const std::array<uint8_t, 2> ids{1, 2};
    QVERIFY(
        engine_create_stack_layers(engine.get(), 40.0, 200.0, 2, thicknesses.data(), ids.data(), 4, 4, 8));
}

void twist(const EngineHandle& engine) {
    QVERIFY(engine_apply_twist(engine.get(), 1.0, 4, 4, 8));
}

// Only kind and turns are set; every other field keeps its default.
HistoryStepRecord twistRecord(double turns) {
    HistoryStepRecord record;
    record.kind = QStringLiteral("twist");
    record.turns = turns;
    return record;
}
} // namespace

class HistoryLists : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    // Each test starts with empty stores, so no language, units or records carry over from the
    // test before.
    void init() { clearStores(); }

    // A stack plus three twists gives four steps with the cursor on index 3. A sync with empty
    // texts fills each missing entry with the step's default text: "Semilla"/"Paquete base" for
    // the seed and "Paso N" for both label and description of the others. All of this comes with a
    // single signal.
    void emptyListsAreFilledWithStepTexts() {
        Lists l;
        createStack(l.engine);
        for (int i = 0; i < 3; ++i)
            twist(l.engine);
        QSignalSpy spy(&l.history, &HistoryStepLists::historyChanged);
        l.history.syncHistory(QString(), QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(l.history.historyStepCount(), 4);
        QCOMPARE(l.history.historyCurrentIndex(), 3);
        const QStringList steps{"Paso 1", "Paso 2", "Paso 3"};
        QCOMPARE(l.history.historyStepLabels(), QStringList{"Semilla"} + steps);
        QCOMPARE(l.history.historyStepDescriptions(), QStringList{"Paquete base"} + steps);
    }

    void undoMovesTheIndexAndAnOperationReplacesTheLastStep() {
        Lists l;
        createStack(l.engine);
        // Reset builds {"Semilla", stack label} and two "base" descriptions. The engine holds one
        // step, so the sync cuts both lists to one entry.
        l.history.resetHistoryLabels(l.language.tr("hist.stack"), QStringLiteral("base"));
        l.history.syncHistory(l.language.tr("hist.stack"), QStringLiteral("base"));
        QCOMPARE(l.history.historyStepLabels(), QStringList{"Semilla"});
        QCOMPARE(l.history.historyStepDescriptions(), QStringList{"base"});
        twist(l.engine);
        l.history.syncHistory(QStringLiteral("T1"), QStringLiteral("d1"));
        twist(l.engine);
        l.history.syncHistory(QStringLiteral("T2"), QStringLiteral("d2"));
        QCOMPARE(l.history.historyStepLabels(), (QStringList{"Semilla", "T1", "T2"}));

        // With three steps and the cursor on 2, an undo moves the cursor to 1 but keeps T2 in the
        // lists as the redo step.
        QSignalSpy spy(&l.history, &HistoryStepLists::historyChanged);
        QVERIFY(engine_undo(l.engine.get()));
        l.history.syncHistory(QString(), QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(l.history.historyCurrentIndex(), 1);
        QCOMPARE(l.history.historyStepLabels(), (QStringList{"Semilla", "T1", "T2"}));

        // The engine drops the redo step and adds a new one at the same index.
        twist(l.engine);
        // The twist from index 1 replaces T2 at index 2, so the count stays 3 while the texts
        // change.
        l.history.syncHistory(QStringLiteral("T3"), QStringLiteral("d3"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(l.history.historyStepCount(), 3);
        QCOMPARE(l.history.historyCurrentIndex(), 2);
        QCOMPARE(l.history.historyStepLabels(), (QStringList{"Semilla", "T1", "T3"}));
        QCOMPARE(l.history.historyStepDescriptions(), (QStringList{"base", "d1", "d3"}));

        // Nothing new: no signal.
        l.history.syncHistory(QString(), QString());
        QCOMPARE(spy.count(), 2);
    }

    void listsLongerThanTheHistoryAreCut() {
        Lists l;
        createStack(l.engine);
        twist(l.engine);
        twist(l.engine);
        // This sync fills three entries; after two undos and a twist the engine keeps two.
        l.history.syncHistory(QString(), QString());
        QVERIFY(engine_undo(l.engine.get()));
        QVERIFY(engine_undo(l.engine.get()));
        twist(l.engine); // history now holds 2 steps
        l.history.syncHistory(QStringLiteral("T"), QStringLiteral("d"));
        QCOMPARE(l.history.historyStepLabels(), (QStringList{"Semilla", "T"}));
        QCOMPARE(l.history.historyStepDescriptions(), (QStringList{"Paquete base", "d"}));
    }

    // Reset trims the description. A blank description falls back to "Paquete base" for the seed
    // and to the trimmed label for the new entry, while the label list keeps "X " untrimmed. A
    // label equal to the seed name, ignoring case and outer spaces, leaves one entry only.
    void resetKeepsOneSeedEntry_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("stack label") << "Paquete"
                                     << "  d  " << QStringList{"Semilla", "Paquete"} << QStringList{"d", "d"};
        QTest::newRow("seed in capitals") << " SEMILLA "
                                          << "" << QStringList{"Semilla"} << QStringList{"Paquete base"};
        QTest::newRow("blank description")
            << "X "
            << " " << QStringList{"Semilla", "X "} << QStringList{"Paquete base", "X"};
    }

    void resetKeepsOneSeedEntry() {
        QFETCH(QString, label);
        QFETCH(QString, description);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, descriptions);
        Lists l;
        QSignalSpy spy(&l.history, &HistoryStepLists::historyChanged);
        l.history.resetHistoryLabels(label, description);
        // Reset alone never emits historyChanged.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(l.history.historyStepLabels(), labels);
        QCOMPARE(l.history.historyStepDescriptions(), descriptions);
        // Without a stack the sync cuts the lists to the engine's empty history.
        l.history.syncHistory(QString(), QString());
        QCOMPARE(l.history.historyStepLabels(), QStringList{});
    }

    // Metric lengths show one decimal ("40.0 mm"). Turns and sanding values show two. Bevel sides
    // in inches show three: 4 / 25.4 = 0.157 and 8 / 25.4 = 0.315. Axis 1 reads "Eje Y", and a
    // matrix replaces the layer count. Kinds match case-sensitively, so "Twist" yields empty
    // texts.
    void recordTexts_data() {
        QTest::addColumn<QString>("units");
        QTest::addColumn<HistoryStepRecord>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        HistoryStepRecord seed;
        seed.kind = "seed";
        seed.widthMm = 40;
        seed.heightMm = 9.6;
        seed.lengthMm = 200;
        seed.layers = 12;
        HistoryStepRecord matrix = seed;
        matrix.kind = "stack";
        matrix.matrixCols = 4;
        matrix.matrixRows = 3;
        HistoryStepRecord sand;
        sand.kind = "sand";
        sand.coreX = 6;
        sand.coreY = 2.5;
        HistoryStepRecord bevel;
        bevel.kind = "bevel";
        bevel.axis = 1;
        bevel.sideA = 4;
        bevel.sideB = 8;
        HistoryStepRecord odd;
        odd.kind = "Twist";
        QTest::newRow("seed") << "metric" << seed << "Semilla"
                              << "Paquete 40.0 mm x 9.6 mm x 200.0 mm · 12 capas";
        QTest::newRow("matrix") << "metric" << matrix << "Paquete"
                                << "Paquete 40.0 mm x 9.6 mm x 200.0 mm · matriz 4x3";
        QTest::newRow("twist") << "metric" << twistRecord(2.5) << "Torsión"
                               << "Torsión · 2.50 vueltas";
        QTest::newRow("sand") << "metric" << sand << "Mecanizado"
                              << "Lateral X 6.00 mm · arriba/abajo 2.50 mm";
        QTest::newRow("bevel inches") << "imperial" << bevel << "Bisel"
                                      << "Eje Y · lado A 0.157 in · lado B 0.315 in";
        QTest::newRow("unknown kind") << "metric" << odd << ""
                                      << "";
    }

    void recordTexts() {
        QFETCH(QString, units);
        QFETCH(HistoryStepRecord, record);
        QFETCH(QString, label);
        QFETCH(QString, description);
        Lists l;
        l.units.setUnits(units);
        QCOMPARE(l.history.recordLabel(record), label);
        QCOMPARE(l.history.recordDescription(record), description);
    }

    // A history of four steps, the cursor on the last; the walk's end and where it stopped must be
    // where the engine's cursor is.
    void walkFollowsTheEngine_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("stopAfter"); // visits before one returns false; -1 never
        QTest::addColumn<HistoryWalk::End>("end");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("visits");
        using End = HistoryWalk::End;
        QTest::newRow("back to the first") << 3 << 0 << -1 << End::Reached << 0 << 3;
        QTest::newRow("forward to the last") << 0 << 3 << -1 << End::Reached << 3 << 3;
        QTest::newRow("already there") << 2 << 2 << -1 << End::Reached << 2 << 0;
        // Start 3 going down: the first visit at index 2 returns true and the second, at index 1,
        // returns false, so the walk stops at 1 after two visits.
        QTest::newRow("visit stops it") << 3 << 0 << 1 << End::Stopped << 1 << 2;
        // From 1 the walk reaches 3 with two visits and then refuses the rest; "before the first"
        // likewise ends at 0.
        QTest::newRow("past the last") << 1 << 5 << -1 << End::Refused << 3 << 2;
        QTest::newRow("before the first") << 2 << -1 << -1 << End::Refused << 0 << 2;
    }
    void walkFollowsTheEngine() {
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(int, stopAfter);
        QFETCH(HistoryWalk::End, end);
        QFETCH(int, at);
        QFETCH(int, visits);
        const EngineHandle engine;
        createStack(engine);
        for (int i = 0; i < 3; ++i)
            twist(engine);
        const HistoryWalk walk(engine);
        // Each step(false) undoes one step, moving the cursor from 3 down to start.
        for (int i = 3; i > start; --i)
            QVERIFY(walk.step(false));
        int position = start;
        int visited = 0;
        const auto visit = [&] {
            const std::optional<HistoryWalk::Cursor> cursor = walk.cursor();
            // A visit fails unless the walk has already moved position to the engine's cursor, so
            // each counted visit confirms that the two agree.
            if (!cursor || cursor->index != position)
                return false;
            ++visited;
            // Returns false on visit stopAfter + 1; with -1 that would be visit 0, which never
            // happens.
            return visited != stopAfter + 1;
        };
        QCOMPARE(walk.walk(position, target, visit), end);
        QCOMPARE(position, at);
        QCOMPARE(visited, visits);
        QCOMPARE(walk.cursor()->index, at);
        QCOMPARE(walk.cursor()->count, 4);
    }

    void storingARecordGrowsTheList() {
        AppController c;
        // The record at -1 leaves no trace below, while index 5 is stored before the engine has
        // that step.
        c.history().storeHistoryRecord(-1, twistRecord(1.0));
        c.history().storeHistoryRecord(5, twistRecord(1.0));
        createStack(c.engine());
        for (int i = 0; i < 5; ++i)
            twist(c.engine());
        c.history().syncHistory(QString(), QString());
        // Only step 5 has a record: the others keep their step texts.
        c.setLanguage("en");
        QCOMPARE(c.historyStepLabels(),
                 (QStringList{"Semilla", "Paso 1", "Paso 2", "Paso 3", "Paso 4", "Twist"}));
        QCOMPARE(c.historyStepDescriptions().last(), QStringLiteral("Twist · 1.00 turns"));
    }

    void languageSwitchRetranslatesSteps() {
        AppController c;
        createStack(c.engine());
        HistoryStepRecord seed;
        seed.kind = "seed";
        seed.widthMm = 40;
        seed.heightMm = 9.6;
        seed.lengthMm = 200;
        seed.layers = 2;
        // The seed record is stored at index 0 so that a later retranslation can rebuild its text
        // from the numbers.
        c.history().resetHistoryLabels(c.tr("hist.stack"), c.history().recordDescription(seed));
        c.history().storeHistoryRecord(0, seed);
        c.history().syncHistory(c.tr("hist.stack"), c.history().recordDescription(seed));
        twist(c.engine());
        c.history().storeHistoryRecord(1, twistRecord(2.0));
        c.history().syncHistory(c.history().recordLabel(twistRecord(2.0)),
                                c.history().recordDescription(twistRecord(2.0)));
        QCOMPARE(c.historyStepLabels(), (QStringList{"Semilla", "Torsión"}));

        // Units alone do not touch existing texts; the next retranslation uses them.
        c.setUnits("imperial");
        QCOMPARE(c.historyStepDescriptions().first(),
                 QStringLiteral("Paquete 40.0 mm x 9.6 mm x 200.0 mm · 2 capas"));

        QSignalSpy history(&c, &AppController::historyChanged);
        QSignalSpy language(&c, &AppController::languageChanged);
        QList<int> order;
        // The order list records which signal fires first.
        connect(&c, &AppController::historyChanged, this, [&] { order << 1; });
        connect(&c, &AppController::languageChanged, this, [&] { order << 2; });
        c.setLanguage("en");
        QCOMPARE(history.count(), 1);
        QCOMPARE(language.count(), 1);
        // historyChanged fires once, before languageChanged.
        QCOMPARE(order, (QList<int>{1, 2}));
        QCOMPARE(c.historyStepLabels(), (QStringList{"Seed", "Twist"}));
        // Retranslation uses the imperial units set earlier: 40 / 25.4 = 1.57, 9.6 / 25.4 = 0.38
        // and 200 / 25.4 = 7.87, at two decimals.
        QCOMPARE(c.historyStepDescriptions(),
                 (QStringList{"Stack 1.57 in x 0.38 in x 7.87 in · 2 layers", "Twist · 2.00 turns"}));
        c.retranslateHistoryLabels();
        // A second retranslation that yields the same texts emits no further historyChanged.
        QCOMPARE(history.count(), 1);
    }
};

QTEST_GUILESS_MAIN(HistoryLists)
#include "tst_history_lists.moc"
