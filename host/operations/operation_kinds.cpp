/*
 * Holds a fixed table of three operation rows (twist, sand core, bevel), each carrying function
 * pointers that read a document op, limit values to the cross-section, log them and call the
 * engine. The lookups scan the table in order and return a pointer into it, or null when nothing
 * matches. The named accessors index the table by position, so the order twist, sand, bevel must
 * stay as it is. Because the table is static, every pointer and span handed out stays valid for
 * the life of the program.
 */
#include "operations/operation_kinds.h"

#include <brakmor_engine.h>

#include <array>

// The three trailing fields of each row are logName, endLineOnRefusal and logsPreviewTime. Only
// the twist row leaves out the end line on refusal, and only the twist row logs its preview time.
static const std::array<OperationKind, 3> kOperationKinds{{
    {QLatin1String("twist"), QLatin1String("twist"),
     [](const QJsonObject& op, HistoryStepRecord& r) {
         r.turns = op.value(QStringLiteral("turns")).toDouble();
     },
     [](HistoryStepRecord&, CrossSection) {},
     [](QDebug& line, const HistoryStepRecord& r) { line << "turns" << r.turns; },
     [](Engine* engine, const HistoryStepRecord& r, const GridSize& grid) {
         // Turns reach the engine as the record holds them, because this row's limit step changes
         // nothing.
         return engine_apply_twist(engine, r.turns, grid.nx, grid.ny, grid.nz);
     },
     QLatin1String("twist"), false, true},
    {QLatin1String("sand"), QLatin1String("sandcore"),
     [](const QJsonObject& op, HistoryStepRecord& r) {
         r.coreX = op.value(QStringLiteral("core_x_mm")).toDouble();
         r.coreY = op.value(QStringLiteral("core_y_mm")).toDouble();
     },
     [](HistoryStepRecord& r, CrossSection section) {
         // Each core is held to 0..half the extent. For example, a width of 20 caps coreX at 10,
         // and a negative or NaN value becomes 0.
         r.coreX = sandCoreWithin(r.coreX, section.widthMm);
         r.coreY = sandCoreWithin(r.coreY, section.heightMm);
     },
     [](QDebug& line, const HistoryStepRecord& r) { line << r.coreX << r.coreY; },
     [](Engine* engine, const HistoryStepRecord& r, const GridSize& grid) {
         return engine_apply_sand_core(engine, r.coreX, r.coreY, grid.nx, grid.ny, grid.nz);
     },
     QLatin1String("sandCore"), true, false},
    {QLatin1String("bevel"), QLatin1String("bevel"),
     [](const QJsonObject& op, HistoryStepRecord& r) {
         // A missing axis reads as 0 and is clamped to 0..1 later, in limitTo.
         r.axis = op.value(QStringLiteral("axis")).toInt();
         r.sideA = op.value(QStringLiteral("side_a_thickness_mm")).toDouble();
         r.sideB = op.value(QStringLiteral("side_b_thickness_mm")).toDouble();
     },
     [](HistoryStepRecord& r, CrossSection section) {
         // The axis is clamped first because the limit depends on it. For example, with width 30,
         // height 12, axis 0 and sides 15 and 5, the limit is 12, giving A=5 and B=12.
         r.axis = clampedTo(r.axis, limits::bevelAxis);
         const BevelSides sides =
             bevelSidesWithin(r.sideA, r.sideB, bevelLimitMm(r.axis, section.widthMm, section.heightMm));
         r.sideA = sides.a;
         r.sideB = sides.b;
     },
     [](QDebug& line, const HistoryStepRecord& r) {
         line << "axis" << qPrintable(bevelAxisLetter(r.axis)) << "probableSide"
              << "A(tip)"
              << "sideA" << r.sideA << "sideB" << r.sideB;
     },
     [](Engine* engine, const HistoryStepRecord& r, const GridSize& grid) {
         // runOperation calls limitTo before this, so the axis is already 0 or 1 when it is cast.
         return engine_apply_bevel(engine, static_cast<uint32_t>(r.axis), r.sideA, r.sideB, grid.nx, grid.ny,
                                   grid.nz);
     },
     QLatin1String("bevel"), true, false},
}};

std::span<const OperationKind> operationKindRows() {
    return kOperationKinds;
}

// Compares a QString against a QLatin1String, and the first match wins.
const OperationKind* operationKindOfRecord(const QString& recordKind) {
    for (const OperationKind& kind : kOperationKinds)
        if (recordKind == kind.recordKind)
            return &kind;
    return nullptr;
}

const OperationKind* operationKindOfDocumentTag(const QString& documentTag) {
    for (const OperationKind& kind : kOperationKinds)
        if (documentTag == kind.documentTag)
            return &kind;
    return nullptr;
}

// Indexes by table position, so these three must follow the order of kOperationKinds.
const OperationKind& twistOperation() {
    return kOperationKinds[0];
}

const OperationKind& sandCoreOperation() {
    return kOperationKinds[1];
}

const OperationKind& bevelOperation() {
    return kOperationKinds[2];
}

// The assertion is checked only in debug builds. Callers rely on every record kind having a step
// label.
const StepLabel& operationLabel(const OperationKind& kind) {
    const StepLabel* label = stepLabelOf(kind.recordKind);
    Q_ASSERT(label);
    return *label;
}

HistoryStepRecord operationRecord(const OperationKind& kind) {
    // Only kind is set here; every other field keeps the record's own defaults.
    HistoryStepRecord record;
    record.kind = kind.recordKind;
    return record;
}
