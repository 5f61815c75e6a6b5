/*
 * Keeps what the view shows of the engine's current state in step with the engine: the preview
 * image, the material mesh list, the occupied dimensions and the material statistics.
 * renderPreview first looks in the cache under the state key, falling back to the same state at
 * the nearest other resolution. Failing that, it exports the meshes, renders the PNG, reads the
 * measurements and stores the result back under the key. cacheCurrentState fills a cache entry
 * without touching what is on show, and withdrawPreview blanks the view after a failed render. The
 * setters emit their change signal only when a value really moves.
 */
#include "preview/preview_publisher.h"

#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "geometry/mesh_cache.h"
#include "operations/grid_size.h"
#include "operations/json_numbers.h"
#include "operations/parameter_limits.h"
#include "platform/file_url.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>

// Each export attempt gets a zero-filled buffer of this many bytes for the engine's manifest text.
// The text is cut at the first NUL, and a buffer with no NUL is taken whole.
static constexpr int kManifestBytes = 1048576;

// A measurement as the view takes it: never below a thousandth of a millimetre (NaN fails every
// comparison, so it lands on the floor as well).
static double dimensionFloor(double mm) {
    // Negative readings land on the floor too, e.g. -3.0 gives 0.001 while 12.5 stays 12.5; the
    // same floor keeps the volume cap of setMaterialStats above zero.
    return mm >= 0.001 ? mm : 0.001;
}

// The mesh list of a manifest: only files that exist, ids limited to 1..255; nullopt when the manifest
// does not parse as an array.
static std::optional<QJsonArray> meshListOfManifest(const QByteArray& manifest, QString* parseError) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(manifest, &error);
    // A document that parses but is an object or a scalar is refused as well, with "not an array"
    // as the message; parseError is written only on this path, so it must not be null.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        *parseError =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array");
        return std::nullopt;
    }
    QJsonArray list;
    for (const QJsonValue& value : document.array()) {
        // Entries that are not objects are skipped one by one instead of failing the whole list.
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const QString path = item.value(QStringLiteral("obj_path")).toString();
        // Entries whose file is gone are dropped, so the result can be empty even when the
        // manifest listed items; exportMeshes tells that apart from a manifest that listed
        // nothing.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // The output uses the view's key names, and the path becomes a file URL.
        list.append(QJsonObject{
            {QStringLiteral("materialId"), materialIdOf(item.value(QStringLiteral("material_id")))},
            {QStringLiteral("meshPath"), fileUrl(path)}});
    }
    return list;
}

// Engine handle, error report and resolution are held by reference, so all three must outlive the
// publisher; the resolution is read afresh on every stateKey and previewMaxDim call.
PreviewPublisher::PreviewPublisher(const EngineHandle& engine, ErrorReport& errors, QString previewFolder,
                                   const VoxelResolution& resolution)
    : engine_(engine), errors_(errors), previewFolder_(std::move(previewFolder)), resolution_(resolution) {}

// Empty without an engine or when the engine cannot report its id. An empty key makes
// ensurePreview and cacheCurrentState return false, and makes cachedKey find nothing.
QString PreviewPublisher::stateKey() const {
    uint64_t id = 0;
    if (!engine_ || !engine_state_id(engine_.get(), &id))
        return {};
    return previewCacheKey(id, resolution_.value());
}

int PreviewPublisher::previewMaxDim() const {
    // This size is the one meshExportSizes puts first; smaller sizes from its list are only tried
    // when this one fails.
    return previewMeshResolution(resolution_.value());
}

void PreviewPublisher::setPreviewPath(const QString& value) {
    // Equal values return early, so each signal means a real change.
    if (previewPath_ == value)
        return;
    previewPath_ = value;
    emit previewPathChanged();
}

void PreviewPublisher::setMaterialMeshesJson(const QString& value) {
    if (materialMeshesJson_ == value)
        return;
    materialMeshesJson_ = value;
    emit materialMeshesJsonChanged();
}

// The two paths are compared separately, so changing only one of them emits only that one's
// signal.
void PreviewPublisher::setSingleMeshPaths(const QString& light, const QString& dark) {
    if (lightMeshPath_ != light) {
        lightMeshPath_ = light;
        emit lightMeshPathChanged();
    }
    if (darkMeshPath_ != dark) {
        darkMeshPath_ = dark;
        emit darkMeshPathChanged();
    }
}

// After a failed refresh nothing of the previous state stays on show: the view goes blank and the
// measurements are those of the state the engine now holds.
void PreviewPublisher::withdrawPreview() {
    setPreviewPath(QString());
    setSingleMeshPaths(QString(), QString());
    // The mesh list goes back to the empty JSON array, the value it starts with and the value
    // discard sets, not to an empty string.
    setMaterialMeshesJson(QStringLiteral("[]"));
    syncMaterialStats();
}

bool PreviewPublisher::renderPreview() {
    if (!engine_)
        return false;
    QElapsedTimer timer;
    timer.start();
    const QString key = stateKey();
    // With an empty key cachedKey finds nothing, so the state is still rendered; storeCacheEntry
    // then skips storing it.
    if (restoreFromCache(key)) {
        qInfo() << "[Native] preview cache hit key=" << key;
        qInfo() << "[Native] previewProfile"
                << "cacheHit" << true << "syncDimsMs" << 0 << "totalMs" << timer.elapsed();
        return true;
    }

    // An empty path means there is no preview folder. exportMeshes would fail for the same reason,
    // so nothing else is tried.
    const QString path = newPreviewImagePath();
    if (path.isEmpty()) {
        withdrawPreview();
        return false;
    }
    // The meshes first: their files are read for the view on worker threads while the image is made.
    const qint64 t1 = timer.elapsed();
    // forView true starts the mesh cache's read-ahead for the listed files.
    const std::optional<ExportedMeshes> meshes = exportMeshes(true);
    const qint64 t2 = timer.elapsed();
    if (!engine_render_preview_png(engine_.get(), path.toUtf8().constData())) {
        errors_.reportError(QStringLiteral("op.render_preview"));
        withdrawPreview();
        return false;
    }
    const qint64 t3 = timer.elapsed();
    // The image is published before the mesh outcome is checked; when the meshes failed,
    // withdrawPreview just below blanks it again.
    previewPath_ = fileUrl(path);
    emit previewPathChanged();
    if (!meshes) {
        qWarning() << "[Native] 3D preview export failed for all dimensions. requested=" << previewMaxDim();
        errors_.reportError(QStringLiteral("op.render_3d"));
        withdrawPreview();
        return false;
    }
    // Publishing the material list also clears the light and dark mesh paths.
    publishMeshes(*meshes);
    const qint64 t4 = timer.elapsed();
    syncMaterialStats();
    const qint64 t5 = timer.elapsed();
    // Stored after syncMaterialStats, so the entry carries the measurements that were just read
    // for this state.
    storeCacheEntry(key);
    const qint64 t6 = timer.elapsed();
    // meshMs is the export (t1 to t2) and pngMs is the image render (t2 to t3), as the calls run
    // in that order.
    qInfo() << "[Native] previewProfile"
            << "cacheHit" << false << "pngMs" << (t3 - t2) << "meshMs" << (t2 - t1) << "syncDimsMs"
            << (t5 - t4) << "storeMs" << (t6 - t5) << "totalMs" << timer.elapsed();
    return true;
}

QString PreviewPublisher::newPreviewImagePath() {
    // The counter moves even when there is no folder. exportMeshes puts its current value in the
    // mesh prefix, so the meshes of a render share the image's counter.
    ++previewCounter_;
    if (previewFolder_.isEmpty()) {
        qWarning() << "[Native] preview: no hay carpeta temporal privada";
        return {};
    }
    QDir().mkpath(previewFolder_); // the folder may have been removed while the program ran
    // The millisecond time plus the counter keeps names distinct even for two renders in the same
    // millisecond.
    return previewFolder_ + QStringLiteral("/tarsquell_xy_%1_%2.png")
                                .arg(QDateTime::currentMSecsSinceEpoch())
                                .arg(previewCounter_);
}

bool PreviewPublisher::cacheCurrentState() {
    const QString key = stateKey();
    if (key.isEmpty())
        return false;
    const QString path = newPreviewImagePath();
    if (path.isEmpty())
        return false;
    // forView false: the files are not read ahead, since this state is not about to be shown.
    const std::optional<ExportedMeshes> meshes = exportMeshes(false);
    if (!meshes) {
        errors_.reportError(QStringLiteral("op.render_3d"));
        return false;
    }
    if (!engine_render_preview_png(engine_.get(), path.toUtf8().constData())) {
        errors_.reportError(QStringLiteral("op.render_preview"));
        return false;
    }
    PreviewCacheEntry entry;
    entry.previewPath = fileUrl(path);
    entry.materialMeshesJson = meshes->json;
    // A list that cannot be read back gives an empty file list rather than failing the whole
    // entry.
    entry.meshFiles = meshFilesOfList(meshes->json).value_or(QStringList());
    // Measured as the view measures a state it shows.
    double w = 0.0, h = 0.0, l = 0.0;
    // The dimensions are floored even when the read failed; hasDimensions records that, and
    // applyCacheEntry applies them only when it is true.
    entry.hasDimensions = engine_occupied_dimensions_mm(engine_.get(), &w, &h, &l);
    entry.widthMm = dimensionFloor(w);
    entry.heightMm = dimensionFloor(h);
    entry.lengthMm = dimensionFloor(l);
    double volume = 0.0, fill = 0.0;
    entry.hasMaterialStats = engine_material_volume(engine_.get(), &volume, &fill);
    // The volume cannot exceed the bounding box, e.g. a 40 × 5 × 200 box caps 41000 mm³ at 40000.
    entry.materialVolumeMm3 =
        clampedTo(volume, 0.0, std::max(entry.widthMm * entry.heightMm * entry.lengthMm, 0.001));
    entry.materialFillRatio = clampedTo(fill, 0.0, 1.0);
    // An existing entry under the same key is replaced.
    previewCache_.insert(key, entry);
    return true;
}

std::optional<PreviewPublisher::ExportedMeshes> PreviewPublisher::exportMeshes(bool forView) {
    if (!engine_ || previewFolder_.isEmpty())
        return std::nullopt;
    const QByteArray dir = previewFolder_.toUtf8();
    // Built once, so every size tried writes under the same prefix.
    const QByteArray prefix = QStringLiteral("tarsquell_mat_%1_%2")
                                  .arg(QDateTime::currentMSecsSinceEpoch())
                                  .arg(previewCounter_)
                                  .toUtf8();
    const int requested = previewMaxDim();
    for (int size : meshExportSizes(requested)) {
        QByteArray buffer(kManifestBytes, '\0');
        // An engine failure at this size moves on to the next, smaller size.
        if (!engine_export_material_meshes(engine_.get(), dir.constData(), prefix.constData(),
                                           static_cast<uint32_t>(size), buffer.data(),
                                           static_cast<uint32_t>(buffer.size())))
            continue;
        const qsizetype end = buffer.indexOf('\0');
        const QByteArray manifest = end < 0 ? buffer : buffer.left(end);
        QString parseError;
        const std::optional<QJsonArray> list = meshListOfManifest(manifest, &parseError);
        if (!list) {
            qWarning() << "[Native] material mesh manifest parse failed:" << parseError;
            continue;
        }
        // The engine lists no material only for a grid that holds none (a bevel can empty the bar):
        // that is this state's own, empty, mesh list. A list whose files all miss is a failed size.
        const bool stateIsEmpty = QJsonDocument::fromJson(manifest).array().isEmpty();
        if (list->isEmpty() && !stateIsEmpty) {
            qWarning() << "[Native] material mesh manifest empty for dim" << size;
            continue;
        }
        if (size != requested)
            qWarning() << "[Native] 3D preview fallback maxDim" << size << "(requested" << requested << ")";
        // This compact text is both what the view receives and what the cache stores.
        const QString json = QString::fromUtf8(QJsonDocument(*list).toJson(QJsonDocument::Compact));
        // The URLs are turned back into local paths for the read-ahead.
        if (const std::optional<QStringList> files = meshFilesOfList(json); files && forView)
            MeshCache::shared().readAhead(*files);
        // requested and used differ only after a fallback and feed the log; materials counts the
        // entries kept.
        return ExportedMeshes{json, requested, size, list->size()};
    }
    return std::nullopt;
}

void PreviewPublisher::publishMeshes(const ExportedMeshes& meshes) {
    setMaterialMeshesJson(meshes.json);
    setSingleMeshPaths(QString(), QString());
    qInfo() << "[Native] meshPreview updated"
            << "requested=" << meshes.requested << "used=" << meshes.used << "materials=" << meshes.materials;
}

// Returns false only without an engine or when the dimensions cannot be read; a failed volume read
// still returns true and leaves the previous statistics.
bool PreviewPublisher::syncMaterialStats() {
    if (!engine_)
        return false;
    double w = 0.0, h = 0.0, l = 0.0;
    if (!engine_occupied_dimensions_mm(engine_.get(), &w, &h, &l)) {
        qWarning() << "[Native] no se pudieron leer las dimensiones ocupadas actuales del motor";
        return false;
    }
    // Dimensions come first because setMaterialStats caps the volume by the current box.
    setCurrentDimensions(w, h, l);
    double volume = 0.0, fill = 0.0;
    if (!engine_material_volume(engine_.get(), &volume, &fill)) {
        qWarning() << "[Native] no se pudo leer el volumen de material actual del motor";
        return true;
    }
    setMaterialStats(volume, fill);
    double gw = 0.0, gh = 0.0, gl = 0.0;
    // The domain dimensions only feed the log line; a failed read logs zeros.
    if (!engine_current_dimensions_mm(engine_.get(), &gw, &gh, &gl))
        gw = gh = gl = 0.0;
    qInfo() << "[Native] materialStats sync"
            << "dimsMm" << currentWidthMm_ << currentHeightMm_ << currentLengthMm_ << "domainDimsMm" << gw
            << gh << gl << "materialVolMm3" << volume << "fillRatio" << fill;
    return true;
}

void PreviewPublisher::setCurrentDimensions(double width, double height, double length) {
    width = dimensionFloor(width);
    height = dimensionFloor(height);
    length = dimensionFloor(length);
    // A change within 0.0005 mm on every axis is neither stored nor signalled, e.g. 40.0002
    // against 40.0.
    if (std::abs(width - currentWidthMm_) <= 0.0005 && std::abs(height - currentHeightMm_) <= 0.0005 &&
        std::abs(length - currentLengthMm_) <= 0.0005)
        return;
    currentWidthMm_ = width;
    currentHeightMm_ = height;
    currentLengthMm_ = length;
    emit currentDimensionsChanged();
}

void PreviewPublisher::setMaterialStats(double volumeMm3, double fillRatio) {
    // Uses the dimensions already set, so a caller must set the dimensions before the statistics.
    const double cap = std::max(currentWidthMm_ * currentHeightMm_ * currentLengthMm_, 0.001);
    const double v = clampedTo(volumeMm3, 0.0, cap);
    const double f = clampedTo(fillRatio, 0.0, 1.0);
    // Volume changes up to 0.01 mm³ and fill changes up to 0.0005 count as no change.
    if (std::abs(v - currentMaterialVolumeMm3_) <= 0.01 && std::abs(f - currentMaterialFillRatio_) <= 0.0005)
        return;
    currentMaterialVolumeMm3_ = v;
    currentMaterialFillRatio_ = f;
    emit currentMaterialStatsChanged();
}

QString PreviewPublisher::cachedKey(const QString& key) {
    if (key.isEmpty())
        return {};
    QStringList candidates{key};
    // Only a missing exact entry is looked for at other resolutions.
    if (const auto exact = previewCache_.constFind(key); exact == previewCache_.cend())
        candidates = sameStateKeysByDistance(previewCache_, key);
    // The first candidate whose files still exist wins. An entry whose files are gone is removed
    // from the cache, and the search moves on to the next nearest resolution.
    for (const QString& candidate : candidates) {
        const auto found = previewCache_.constFind(candidate);
        if (found == previewCache_.cend())
            continue;
        if (previewFilesExist(*found))
            return candidate;
        previewCache_.remove(candidate);
    }
    return {};
}

bool PreviewPublisher::restoreFromCache(const QString& key) {
    const QString found = cachedKey(key);
    // The entry is passed by value, so applyCacheEntry may remove it from the cache and still read
    // it.
    return !found.isEmpty() && applyCacheEntry(found, previewCache_.value(found));
}

bool PreviewPublisher::applyCacheEntry(const QString& key, PreviewCacheEntry entry) {
    // Checked again here because the files may vanish between lookup and use; a missing file
    // removes the entry and reports a miss.
    if (!previewFilesExist(entry)) {
        previewCache_.remove(key);
        return false;
    }
    setPreviewPath(entry.previewPath);
    if (lightMeshPath_ != entry.lightMeshPath) {
        lightMeshPath_ = entry.lightMeshPath;
        emit lightMeshPathChanged();
    }
    if (darkMeshPath_ != entry.darkMeshPath) {
        darkMeshPath_ = entry.darkMeshPath;
        emit darkMeshPathChanged();
    }
    setMaterialMeshesJson(entry.materialMeshesJson);
    // Entries from cacheCurrentState carry false flags when the engine could not measure, and the
    // shown values then stay as they are.
    if (entry.hasDimensions)
        setCurrentDimensions(entry.widthMm, entry.heightMm, entry.lengthMm);
    if (entry.hasMaterialStats)
        setMaterialStats(entry.materialVolumeMm3, entry.materialFillRatio);
    return true;
}

void PreviewPublisher::storeCacheEntry(const QString& key) {
    // Nothing is stored without a key, an image or a mesh list.
    if (key.isEmpty() || previewPath_.isEmpty() || materialMeshesJson_.isEmpty())
        return;
    const std::optional<QStringList> meshFiles = meshFilesOfList(materialMeshesJson_);
    if (!meshFiles)
        return;
    // An empty file list is stored only for a real empty mesh list, i.e. a state without material.
    if (meshFiles->isEmpty() && !isEmptyMeshList(materialMeshesJson_))
        return;
    PreviewCacheEntry entry;
    entry.previewPath = previewPath_;
    entry.lightMeshPath = lightMeshPath_;
    entry.darkMeshPath = darkMeshPath_;
    entry.materialMeshesJson = materialMeshesJson_;
    entry.meshFiles = *meshFiles;
    entry.widthMm = currentWidthMm_;
    entry.heightMm = currentHeightMm_;
    entry.lengthMm = currentLengthMm_;
    entry.materialVolumeMm3 = currentMaterialVolumeMm3_;
    entry.materialFillRatio = currentMaterialFillRatio_;
    // Both flags are true because the values come from what is on show now.
    entry.hasDimensions = true;
    entry.hasMaterialStats = true;
    previewCache_.insert(key, entry);
}

bool PreviewPublisher::ensurePreview() {
    const QString key = stateKey();
    if (key.isEmpty())
        return false;
    // A cache hit skips rendering; renderPreview itself looks in the cache once more before
    // rendering.
    return restoreFromCache(key) || renderPreview();
}

void PreviewPublisher::discard() {
    previewCache_.clear();
    setPreviewPath(QString());
    setSingleMeshPaths(QString(), QString());
    setMaterialMeshesJson(QStringLiteral("[]"));
    // The dimensions stay as they are; only the volume and fill go to zero.
    setMaterialStats(0.0, 0.0);
}

PreviewShown PreviewPublisher::shown() const {
    return {previewPath_,
            lightMeshPath_,
            darkMeshPath_,
            materialMeshesJson_,
            currentWidthMm_,
            currentHeightMm_,
            currentLengthMm_,
            currentMaterialVolumeMm3_,
            currentMaterialFillRatio_};
}

void PreviewPublisher::restoreShown(const PreviewShown& saved) {
    setPreviewPath(saved.previewPath);
    setSingleMeshPaths(saved.lightMeshPath, saved.darkMeshPath);
    setMaterialMeshesJson(saved.materialMeshesJson);
    // Exact comparisons, unlike the tolerances of setCurrentDimensions, so any difference at all
    // is restored and signalled.
    if (currentWidthMm_ != saved.widthMm || currentHeightMm_ != saved.heightMm ||
        currentLengthMm_ != saved.lengthMm) {
        currentWidthMm_ = saved.widthMm;
        currentHeightMm_ = saved.heightMm;
        currentLengthMm_ = saved.lengthMm;
        emit currentDimensionsChanged();
    }
    if (currentMaterialVolumeMm3_ != saved.volumeMm3 || currentMaterialFillRatio_ != saved.fillRatio) {
        currentMaterialVolumeMm3_ = saved.volumeMm3;
        currentMaterialFillRatio_ = saved.fillRatio;
        emit currentMaterialStatsChanged();
    }
}
