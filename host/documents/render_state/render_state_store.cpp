/*
 * Keeps a document's cached previews across saves by copying their preview and mesh files into the
 * document's render-state folder and describing them under "renderState" in its ui object.
 * saveRenderState picks the steps with a cached entry and a grid, copies their files under names
 * carrying the document's tag, and writes the description only when at least one step is stored
 * whole; it lists each new copy in madeCopies. pruneRenderState deletes this program's copies that
 * a description no longer names, and dropUnusedCopies deletes exactly the copies one save listed.
 * loadRenderState checks the description's format, versions, folder and owner, then measures every
 * file against what its step's grid can produce and against a byte budget before filling the
 * cache.
 */
#include "documents/render_state/render_state_store.h"

#include "geometry/decoded_mesh.h"
#include "operations/grid_size.h"
#include "operations/json_numbers.h"
#include "platform/disk_room.h"
#include "platform/file_url.h"
#include "platform/log_quote.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <brakmor_version.h>

#include <algorithm>
#include <cmath>
#include <tuple>

// loadRenderState refuses any description whose trimmed format text differs from this.
static const QLatin1String kFormat("tarsquell-render-state");
// Written into each description; on load a non-empty value other than this build's refuses the
// whole description, so copies written by another build are never reused.
static const QLatin1String kAppVersion(BRAKMOR_VERSION);

// Files are named relative to the render-state folder, so the description stays valid when the
// document and its folder move together.
static QString relativeTo(const QString& folder, const QString& path) {
    return QDir(folder).relativeFilePath(path);
}

// Every file a description names, as cleaned absolute paths directly inside folder.
static QSet<QString> namedFiles(const QString& folder, const QJsonObject& renderState) {
    QSet<QString> kept;
    const auto keep = [&](const QJsonValue& name) {
        const QString path = resolvePath(folder, name.toString());
        // A name resolving into a subfolder or outside is left out: only files directly inside
        // folder are kept.
        if (!path.isEmpty() && QDir::cleanPath(QFileInfo(path).absolutePath()) == folder)
            kept.insert(path);
    };
    // A description without "entries" keeps nothing, so pruning against it deletes every copy of
    // this document.
    for (const QJsonValue& value : renderState.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        keep(entry.value(QStringLiteral("previewFile")));
        keep(entry.value(QStringLiteral("lightMeshFile")));
        keep(entry.value(QStringLiteral("darkMeshFile")));
        for (const QJsonValue& mesh : entry.value(QStringLiteral("meshes")).toArray())
            keep(mesh.toObject().value(QStringLiteral("file")));
    }
    return kept;
}

static void removeFolderWhenEmpty(const QString& folder) {
    // Hidden and system entries count, so a folder holding any such file stays; a failed rmdir
    // only warns.
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) &&
        !QDir().rmdir(folder))
        qWarning() << "[Native] renderState prune: no se pudo limpiar carpeta" << folder;
}

SavedPreviews saveRenderState(const QString& documentPath, QJsonObject& ui, const QStringList& stepKeys,
                              const QList<StepGrid>& stepGrids, const PreviewCache& cache,
                              QStringList* madeCopies, const std::function<void()>& betweenSteps) {
    // The old description goes first, so every early return below leaves ui with none.
    ui.remove(QStringLiteral("renderState"));
    SavedPreviews saved;
    saved.steps = stepKeys.size();
    // Only the saved steps are stored, each under the key the reopened engine gives it: step k reopens
    // with state id k + 1, whatever id it had in this run.
    QList<std::tuple<QString, QString, int>> stored; // document key, cache key, step
    // A step is stored only when its key gives a resolution, the cache holds it and a grid exists
    // for it; e.g. step 2 at resolution r is stored under previewCacheKey(3, r).
    for (qsizetype step = 0; step < stepKeys.size(); ++step) {
        const QString& key = stepKeys.at(step);
        const std::optional<int> resolution = resolutionOfKey(key);
        if (resolution && cache.contains(key) && step < stepGrids.size())
            stored.append({previewCacheKey(quint64(step) + 1, *resolution), key, static_cast<int>(step)});
    }
    if (stored.isEmpty())
        return saved;

    const QString folder = renderStatePath(documentPath);
    const QString documentName = QFileInfo(documentPath).fileName();
    const std::optional<FileAccess> access = documentAccess(documentPath);
    // A folder that exists but cannot be written is treated like one that cannot be made: the save
    // is marked not whole.
    if (!makeRenderStateFolder(folder, access) || !QFileInfo(folder).isWritable()) {
        qWarning() << "[Native] renderState: no se pudo crear carpeta" << folder;
        saved.whole = false;
        return saved;
    }
    // Tuples order by document key first, so entries and copies are made in the same order on
    // every save.
    std::sort(stored.begin(), stored.end());

    // A copy that fails (a full disk, a folder that refuses one file) leaves the save's warning; a
    // full disk is told by its name.
    const auto copied = [&](const QString& copy, const QString& source) {
        if (!copy.isEmpty())
            return true;
        saved.whole = false;
        saved.diskFull = saved.diskFull || !diskHasRoomFor(folder, QFileInfo(source).size());
        return false;
    };
    QJsonArray entries;
    QStringList named; // the copies the description names, kept ones too
    for (const auto& [documentKey, cacheKey, step] : stored) {
        if (betweenSteps)
            betweenSteps();
        const PreviewCacheEntry entry = cache.value(cacheKey);
        // No file larger than its step can give is copied, whatever took its place since it was read.
        const StepGrid grid = stepGrids.at(step);
        // The bounds come from this step's grid, so a file swapped in since the cache recorded it
        // cannot be copied larger than a render of that grid.
        const CopyRule previewRule{largestPreviewFileBytes(grid), access};
        const CopyRule meshRule{
            largestMeshFileBytes(grid, previewMeshResolution(resolutionOfKey(cacheKey).value_or(0))), access};
        // Paths are stored as URLs; a non-local URL gives an empty path and the step is skipped.
        const QString preview = QUrl(entry.previewPath).toLocalFile();
        // A preview gone from disk skips the step without marking the save not whole; it only
        // lowers keptSteps.
        if (preview.isEmpty() || !QFileInfo::exists(preview))
            continue;
        const QJsonDocument meshList = QJsonDocument::fromJson(entry.materialMeshesJson.toUtf8());
        if (!meshList.isArray())
            continue;
        // The stem joins the reopened key with the document's tag, the tag that pruning and
        // loading check.
        const QString stem = renderStateCopyStem(documentKey, documentName);
        const QString previewCopy =
            copyUnderSourceName(preview, folder, stem, QStringLiteral("preview"), madeCopies, previewRule);
        // Without its preview copy the step is dropped before any mesh is copied.
        if (!copied(previewCopy, preview))
            continue;
        QString lightCopy;
        QString darkCopy;
        const QString light = QUrl(entry.lightMeshPath).toLocalFile();
        // A light or dark mesh that is missing or fails to copy only leaves its key out of the
        // entry; it never marks the save not whole.
        if (!light.isEmpty() && QFileInfo::exists(light))
            lightCopy =
                copyUnderSourceName(light, folder, stem, QStringLiteral("light"), madeCopies, meshRule);
        const QString dark = QUrl(entry.darkMeshPath).toLocalFile();
        if (!dark.isEmpty() && QFileInfo::exists(dark))
            darkCopy = copyUnderSourceName(dark, folder, stem, QStringLiteral("dark"), madeCopies, meshRule);

        QJsonArray meshes;
        // Counts only meshes whose file exists, and rises even when the copy fails; e.g. [missing,
        // B, C] copies B as mesh_0 and C as mesh_1.
        int index = 0;
        bool whole = true;
        for (const QJsonValue& value : meshList.array()) {
            // A list item that is not an object is passed over without making the step not whole.
            if (!value.isObject())
                continue;
            const QJsonObject mesh = value.toObject();
            const QString file = QUrl(mesh.value(QStringLiteral("meshPath")).toString()).toLocalFile();
            if (file.isEmpty() || !QFileInfo::exists(file)) {
                whole = false;
                continue;
            }
            const QString copy = copyUnderSourceName(file, folder, stem, QStringLiteral("mesh_%1").arg(index),
                                                     madeCopies, meshRule);
            ++index;
            // copied runs before whole is tested, so a failure is recorded in saved even once the
            // step is already not whole.
            whole = copied(copy, file) && whole;
            if (!copy.isEmpty())
                meshes.append(QJsonObject{
                    {QStringLiteral("materialId"), materialIdOf(mesh.value(QStringLiteral("materialId")))},
                    {QStringLiteral("file"), relativeTo(folder, copy)}});
        }
        // A state without material is stored with its empty list; one without the mesh of each of
        // its materials is not, as it would show the billet without them.
        if (!whole)
            continue;

        // "step" is what loadRenderState places the entry by; "cacheKey" holds the reopened key,
        // not this run's.
        QJsonObject object{{QStringLiteral("cacheKey"), documentKey},
                           {QStringLiteral("step"), step},
                           {QStringLiteral("previewFile"), relativeTo(folder, previewCopy)},
                           {QStringLiteral("meshes"), meshes},
                           {QStringLiteral("widthMm"), entry.widthMm},
                           {QStringLiteral("heightMm"), entry.heightMm},
                           {QStringLiteral("lengthMm"), entry.lengthMm},
                           {QStringLiteral("materialVolumeMm3"), entry.materialVolumeMm3},
                           {QStringLiteral("materialFillRatio"), entry.materialFillRatio},
                           {QStringLiteral("hasDimensions"), entry.hasDimensions},
                           {QStringLiteral("hasMaterialStats"), entry.hasMaterialStats}};
        if (!lightCopy.isEmpty())
            object.insert(QStringLiteral("lightMeshFile"), relativeTo(folder, lightCopy));
        if (!darkCopy.isEmpty())
            object.insert(QStringLiteral("darkMeshFile"), relativeTo(folder, darkCopy));
        entries.append(object);
        // Empty light or dark paths enter named too; the loop below passes over them.
        named << previewCopy << lightCopy << darkCopy;
        for (const QJsonValue& mesh : std::as_const(meshes))
            named << QDir(folder).absoluteFilePath(mesh.toObject().value(QStringLiteral("file")).toString());
    }
    // Copies kept from an earlier save take the document's permissions and group as they are now.
    if (access)
        for (const QString& copy : std::as_const(named))
            if (!copy.isEmpty() && !giveAccess(copy, *access))
                qWarning() << "[Native] renderState: no se pudieron fijar permisos" << copy;
    // keptSteps can be lower than steps: steps without a cached entry, a grid or a whole set of
    // copies are not counted.
    saved.keptSteps = entries.size();
    if (entries.isEmpty())
        return saved;

    const QString documentFolder = QFileInfo(documentPath).absolutePath();
    // loadRenderState checks format, version, appVersion, cacheDir and document; savedAt is not
    // read by it.
    ui.insert(
        QStringLiteral("renderState"),
        QJsonObject{{QStringLiteral("format"), kFormat},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("appVersion"), kAppVersion},
                    {QStringLiteral("savedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                    {QStringLiteral("cacheDir"), QDir(documentFolder).relativeFilePath(folder)},
                    {QStringLiteral("document"), documentName},
                    {QStringLiteral("entries"), entries}});
    qInfo() << "[Native] renderState guardado:" << entries.size() << "entries" << folder;
    return saved;
}

// Deletes only copies this program made (by their names) that the new description does not name; the
// folder itself goes when nothing is left in it. When another document shares the folder, only this
// document's own copies (by their tag) are its to delete.
void pruneRenderState(const QString& documentPath, const QJsonObject& ui) {
    const QString folder = renderStatePath(documentPath);
    // A missing folder, or a link in its place, is left untouched.
    if (!isPlainFolder(folder))
        return;
    // Kept files come from the description now in ui, so it must already be the one being saved.
    const QSet<QString> kept = namedFiles(folder, ui.value(QStringLiteral("renderState")).toObject());
    // When the folder is not shared, every copy name is this document's, including untagged ones
    // of earlier versions.
    const bool shared = !documentsSharingRenderState(documentPath).isEmpty();
    const QString tag = renderStateDocumentTag(QFileInfo(documentPath).fileName());
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        // Links, non-regular files and names this program does not give are never deleted.
        if (file.isSymLink() || !file.isFile() || !isRenderStateFileName(file.fileName()))
            continue;
        // E.g. pruning for "bar.kelm" beside "bar.stack" skips files tagged for "bar.stack" and
        // untagged ones.
        if (shared && renderStateFileTag(file.fileName()) != tag)
            continue;
        // Cleaned so it compares equal to the cleaned paths in kept.
        const QString path = QDir::cleanPath(file.absoluteFilePath());
        if (kept.contains(path))
            continue;
        if (!QFile::remove(path))
            qWarning() << "[Native] renderState prune: no se pudo borrar" << path;
    }
    removeFolderWhenEmpty(folder);
}

void dropUnusedCopies(const QString& documentPath, const QStringList& madeCopies) {
    // Removes the copies one save listed as new; copies it kept from earlier saves are not in that
    // list and stay.
    const QString folder = renderStatePath(documentPath);
    if (!isPlainFolder(folder))
        return;
    for (const QString& copy : madeCopies)
        if (QDir::cleanPath(QFileInfo(copy).absolutePath()) == folder && !QFile::remove(copy))
            qWarning() << "[Native] renderState prune: no se pudo borrar" << copy;
    removeFolderWhenEmpty(folder);
}

void loadRenderState(const QString& documentPath, const QJsonObject& ui, const QList<StepGrid>& stepGrids,
                     PreviewCache& cache, qint64 budgetBytes) {
    const QJsonObject renderState = ui.value(QStringLiteral("renderState")).toObject();
    // A document without a description loads nothing and logs nothing.
    if (renderState.isEmpty())
        return;
    if (renderState.value(QStringLiteral("format")).toString().trimmed() != kFormat) {
        qInfo() << "[Native] renderState ignorado: formato no compatible";
        return;
    }
    // A missing or non-integer version reads as -1 and is refused.
    const int version = wholeNumber(renderState.value(QStringLiteral("version")), -1);
    if (version != 1) {
        qInfo() << "[Native] renderState ignorado: version" << version << "(esperada" << 1 << ")";
        return;
    }
    const QString appVersion = renderState.value(QStringLiteral("appVersion")).toString().trimmed();
    // An empty appVersion is accepted; only a different non-empty one is refused.
    if (!appVersion.isEmpty() && appVersion != kAppVersion) {
        qInfo() << "[Native] renderState ignorado: appVersion" << logQuote(appVersion) << "(actual"
                << kAppVersion << ")";
        return;
    }
    // Only the document's own folder is read, whatever the description names.
    const QString folder = renderStatePath(documentPath);
    const QString cacheDir = renderState.value(QStringLiteral("cacheDir")).toString();
    // E.g. a cacheDir of "../other.renderstate" resolves outside the document's own folder, and
    // the description is ignored.
    if (!cacheDir.trimmed().isEmpty() &&
        resolvePath(QFileInfo(documentPath).absolutePath(), cacheDir) != folder) {
        qInfo() << "[Native] renderState ignorado: carpeta ajena" << logQuote(cacheDir);
        return;
    }
    if (!isPlainFolder(folder))
        return;
    // A folder shared by documents of one base name: only this document's description and copies are
    // its own. Descriptions of earlier versions name no owner, and their copies carry no tag.
    const QString documentName = QFileInfo(documentPath).fileName();
    const QJsonValue owner = renderState.value(QStringLiteral("document"));
    // Any present owner other than this file name is refused, including the old name of a renamed
    // document.
    if (!owner.isUndefined() && owner.toString() != documentName) {
        qInfo() << "[Native] renderState ignorado: de otro documento" << logQuote(owner.toString());
        return;
    }
    // Untagged descriptions accept only untagged files; owned ones only files carrying this
    // document's tag.
    const QString tag = owner.isUndefined() ? QString() : renderStateDocumentTag(documentName);
    const auto ownFile = [&](const QJsonValue& name) {
        const QString file = storedFileInFolder(folder, name.toString());
        // A file another document sharing the folder copied reads as absent.
        return !file.isEmpty() && renderStateFileTag(QFileInfo(file).fileName()) == tag ? file : QString();
    };

    // The step places an entry on the reopened state; an entry without one cannot be placed. The last
    // steps come first: the document opens on its last, and undo reaches the ones before it.
    QList<std::pair<int, QJsonObject>> placed;
    for (const QJsonValue& value : renderState.value(QStringLiteral("entries")).toArray()) {
        if (!value.isObject())
            continue;
        // A missing or non-integer step reads as -1 and drops the entry, as does a step beyond the
        // grids.
        const int step = wholeNumber(value.toObject().value(QStringLiteral("step")), -1);
        if (step >= 0 && step < stepGrids.size())
            placed.append({step, value.toObject()});
    }
    // Stable, so equal steps keep their description order; e.g. steps 0, 3, 1 load as 3, 1, 0,
    // giving later steps the budget first.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    int loaded = 0;
    qint64 loadedBytes = 0;
    int overBudget = 0;
    for (const auto& [step, stored] : std::as_const(placed)) {
        const std::optional<int> resolution =
            resolutionOfKey(stored.value(QStringLiteral("cacheKey")).toString().trimmed());
        // A cache key that gives no resolution cannot be re-keyed, so its entry is skipped.
        if (!resolution)
            continue;
        const QString preview = ownFile(stored.value(QStringLiteral("previewFile")));
        if (preview.isEmpty())
            continue;
        // Each file is measured before it is read: none larger than what the step's grid gives.
        qint64 entryBytes = QFileInfo(preview).size();
        if (entryBytes > largestPreviewFileBytes(stepGrids.at(step))) {
            qInfo() << "[Native] renderState: imagen rechazada" << preview
                    << "mayor que lo que su grilla produce";
            continue;
        }
        PreviewCacheEntry entry;
        const QJsonArray storedMeshes = stored.value(QStringLiteral("meshes")).toArray();
        QJsonArray meshes;
        bool refused = false;
        // One mesh per material, each no larger than what the step's grid can produce.
        const qint64 largestMesh =
            largestMeshFileBytes(stepGrids.at(step), previewMeshResolution(*resolution));
        QSet<QString> files;
        QSet<int> materials;
        for (const QJsonValue& meshValue : storedMeshes) {
            if (!meshValue.isObject())
                continue;
            const QJsonObject mesh = meshValue.toObject();
            const QString file = ownFile(mesh.value(QStringLiteral("file")));
            if (file.isEmpty())
                continue;
            const int materialId = materialIdOf(mesh.value(QStringLiteral("materialId")));
            // A mesh the 3D view would refuse leaves the state to be rendered anew, not shown in part.
            QString why;
            // A second use of one file or of one material refuses the whole entry, as does any
            // oversized or incomplete mesh.
            if (files.contains(file) || materials.contains(materialId))
                why = QStringLiteral("repetida");
            else if (QFileInfo(file).size() > largestMesh)
                why = QStringLiteral("mayor que lo que su grilla produce");
            else
                bk3dFileLooksWhole(file, why);
            if (!why.isEmpty()) {
                qInfo() << "[Native] renderState: malla rechazada" << file << why;
                refused = true;
                break;
            }
            files.insert(file);
            materials.insert(materialId);
            entryBytes += QFileInfo(file).size();
            entry.meshFiles.append(file);
            meshes.append(QJsonObject{{QStringLiteral("materialId"), materialId},
                                      {QStringLiteral("meshPath"), fileUrl(file)}});
        }
        // An entry whose stored meshes all lack an own file is skipped; one stored with no meshes
        // loads with an empty list.
        if (refused || (meshes.isEmpty() && !storedMeshes.isEmpty()))
            continue;
        // The single meshes are left out alone.
        const auto ownMesh = [&](const char* key) {
            const QString file = ownFile(stored.value(QLatin1String(key)));
            if (file.isEmpty() || QFileInfo(file).size() <= largestMesh)
                return file;
            qInfo() << "[Native] renderState: malla rechazada" << file
                    << "mayor que lo que su grilla produce";
            return QString();
        };
        const QString light = ownMesh("lightMeshFile");
        const QString dark = ownMesh("darkMeshFile");
        for (const QString& file : {light, dark})
            entryBytes += file.isEmpty() ? 0 : QFileInfo(file).size();
        // E.g. with a 100 MB budget and 90 MB loaded, a 15 MB entry is skipped and counted, while
        // a later 5 MB one still loads.
        if (loadedBytes + entryBytes > budgetBytes) {
            ++overBudget;
            continue;
        }
        loadedBytes += entryBytes;
        entry.previewPath = fileUrl(preview);
        entry.lightMeshPath = light.isEmpty() ? QString() : fileUrl(light);
        entry.darkMeshPath = dark.isEmpty() ? QString() : fileUrl(dark);
        // Rebuilt with file URLs under "meshPath", the shape saveRenderState reads back from the
        // cache.
        entry.materialMeshesJson = QString::fromUtf8(QJsonDocument(meshes).toJson(QJsonDocument::Compact));
        entry.widthMm = stored.value(QStringLiteral("widthMm")).toDouble();
        entry.heightMm = stored.value(QStringLiteral("heightMm")).toDouble();
        entry.lengthMm = stored.value(QStringLiteral("lengthMm")).toDouble();
        entry.materialVolumeMm3 = stored.value(QStringLiteral("materialVolumeMm3")).toDouble();
        entry.materialFillRatio = stored.value(QStringLiteral("materialFillRatio")).toDouble();
        const QJsonValue hasDimensions = stored.value(QStringLiteral("hasDimensions"));
        // When the flag is not a boolean, it holds when all three sizes are present.
        entry.hasDimensions = hasDimensions.isBool() ? hasDimensions.toBool()
                                                     : stored.contains(QStringLiteral("widthMm")) &&
                                                           stored.contains(QStringLiteral("heightMm")) &&
                                                           stored.contains(QStringLiteral("lengthMm"));
        const QJsonValue hasStats = stored.value(QStringLiteral("hasMaterialStats"));
        entry.hasMaterialStats = hasStats.isBool() ? hasStats.toBool()
                                                   : stored.contains(QStringLiteral("materialVolumeMm3")) &&
                                                         stored.contains(QStringLiteral("materialFillRatio"));
        // Keyed by step + 1, as saveRenderState named it, so the entry meets the reopened state.
        cache.insert(previewCacheKey(quint64(step) + 1, *resolution), entry);
        ++loaded;
    }
    if (overBudget > 0)
        qInfo().noquote()
            << "[Native] renderState:" << overBudget
            << QStringLiteral("pasos omitidos: sus archivos pasan lo que un documento puede cargar (%1 MB)")
                   .arg(budgetBytes / (1024 * 1024));
    if (loaded > 0)
        qInfo() << "[Native] renderState cargado:" << loaded << "entries" << folder;
}
