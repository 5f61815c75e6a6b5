// Reading and writing the largest native settings text the program keeps: a 256 x 256 matrix and
// its editor draft beside the other keys.
#include "settings/plain_ini_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

// Builds the map both benchmarks use. Cell i gets 1 + i % 6, so cell 0 gets 1 and cell 7 gets 2,
// for 65,536 cells. The cells are stored twice: once as a compact JSON array under
// stack/cellsJson, and again inside the editor draft object. Beside them sit short keys of other
// kinds: integers, doubles and a path holding a comma and a space.
static QSettings::SettingsMap largestSettings() {
    QJsonArray cells;
    for (int i = 0; i < 256 * 256; ++i)
        cells.append(1 + i % 6);
    const QString cellsJson = QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact));
    const QJsonObject draft{{"cols", 256}, {"rows", 256}, {"cellThicknessMm", 1.0}, {"cells", cells}};
    return {{"stack/matrixCols", 256},
            {"stack/matrixRows", 256},
            {"stack/cellThicknessMm", 1.0},
            {"stack/cellsJson", cellsJson},
            {"stack/editorDraft", QString::fromUtf8(QJsonDocument(draft).toJson(QJsonDocument::Compact))},
            {"project/defaultRecipePath", "/home/someone/Documentos/billet, first.kelm"},
            {"deform/twistTurns", 2.5},
            {"compute/resolution", 55}};
}

static void BM_ParseLargestSettings(benchmark::State& state) {
    // The text is composed once, outside the timed loop, so only parse is measured.
    const QByteArray text = PlainIniFormat::compose(largestSettings());
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainIniFormat::parse(text));
    // Reports throughput as iterations times the text's byte size.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseLargestSettings)->Unit(benchmark::kMillisecond);

static void BM_ComposeLargestSettings(benchmark::State& state) {
    // The map is built before the loop, so only compose is timed.
    const QSettings::SettingsMap map = largestSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainIniFormat::compose(map));
}
BENCHMARK(BM_ComposeLargestSettings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
