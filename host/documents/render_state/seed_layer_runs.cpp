#include "documents/render_state/seed_layer_runs.h"

#include "operations/json_numbers.h"

#include <QJsonArray>
#include <QJsonValue>

#include <brakmor_engine.h>

#include <algorithm>
#include <array>

quint32 mostLayerRunsOfOneMaterial(const QJsonObject& stack) {
    if (stack.value(QStringLiteral("matrix_cols")).toDouble() != 0.0)
        return 0;
    const QJsonArray defs = stack.value(QStringLiteral("layer_defs")).toArray();
    if (defs.isEmpty()) {
        // Layers given by their count alternate two materials, each layer a run of its own; the first
        // layer's material has the one left over. No document holds more layers than the engine opens.
        const double layers =
            std::clamp(stack.value(QStringLiteral("layers")).toDouble(), 0.0, double(ENGINE_DOC_LAYERS_MAX));
        return (quint32(layers) + 1) / 2;
    }
    std::array<quint32, 256> runs{};
    int previous = -1;
    // A file put in the document's place since the engine read it may list any number.
    const qsizetype counted = std::min<qsizetype>(defs.size(), ENGINE_DOC_LAYERS_MAX);
    for (qsizetype k = 0; k < counted; ++k) {
        // A layer is an object or, as the engine also reads it, an array of its two fields.
        const QJsonValue def = defs.at(k);
        const int material = materialIdOf(
            def.isArray() ? def.toArray().at(1) : def.toObject().value(QStringLiteral("material_id")));
        if (material != previous)
            ++runs[size_t(material)];
        previous = material;
    }
    return *std::max_element(runs.begin(), runs.end());
}
