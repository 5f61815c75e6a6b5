/*
 * Builds and parses the preview cache's "<state id>|<resolution>" keys, lists the resolutions a
 * mesh export may fall back to, and checks the files a cached entry points at. Mesh lists are JSON
 * arrays of objects whose meshPath holds a file URL. An entry counts as present only when its
 * image exists and either its first mesh file exists or its mesh list is an empty array.
 */
#include "preview/preview_cache.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdlib>

// Fallback resolutions from largest to smallest; meshExportSizes keeps those not above the
// requested one.
static constexpr std::array<int, 19> kFallbackSizes{1024, 896, 768, 640, 512, 448, 384, 320, 280, 224,
                                                    192,  160, 132, 112, 96,  80,  64,  48,  36};

// Anything but a well-formed JSON array, a JSON object included, gives no value.
static std::optional<QJsonArray> arrayOfText(const QString& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

QString previewCacheKey(quint64 stateId, int resolution) {
    return QStringLiteral("%1|%2").arg(stateId).arg(resolution);
}

// The resolution is what follows the first bar: "7|512" gives 512, while "|512", "7" and "7|x"
// give none.
std::optional<int> resolutionOfKey(const QString& key) {
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return std::nullopt;
    bool ok = false;
    const int resolution = key.mid(bar + 1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return resolution;
}

// Other resolutions of the same state, nearest first: for "7|512" with "7|448", "7|640" and
// "7|1024" cached, distances 64, 128 and 512 order them so; equal distances sort by key text,
// "7|448" before "7|576".
QStringList sameStateKeysByDistance(const PreviewCache& cache, const QString& key) {
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return {};
    const QString prefix = key.left(bar + 1);
    // A resolution that does not parse counts as 0 here, unlike in resolutionOfKey.
    const int wanted = key.mid(bar + 1).toInt();
    QList<std::pair<int, QString>> candidates;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        if (it.key() == key || !it.key().startsWith(prefix))
            continue;
        const int resolution = it.key().mid(it.key().indexOf(QLatin1Char('|')) + 1).toInt();
        candidates.append({std::abs(resolution - wanted), it.key()});
    }
    std::sort(candidates.begin(), candidates.end());
    QStringList keys;
    for (const auto& candidate : candidates)
        keys.append(candidate.second);
    return keys;
}

// The requested size first, then each fallback not above it: 500 gives 500, 448, 384 and so on
// down to 36, and a request below 36 gives only itself.
QList<int> meshExportSizes(int requested) {
    QList<int> sizes{requested};
    for (int size : kFallbackSizes) {
        if (size <= requested)
            sizes.append(size);
    }
    return sizes;
}

// Items that are no object, lack a meshPath, or whose text is no local file URL are skipped; only
// text that is no JSON array gives no list.
std::optional<QStringList> meshFilesOfList(const QString& meshListJson) {
    const std::optional<QJsonArray> list = arrayOfText(meshListJson);
    if (!list)
        return std::nullopt;
    QStringList files;
    for (const QJsonValue& value : *list) {
        if (!value.isObject())
            continue;
        const QString text = value.toObject().value(QStringLiteral("meshPath")).toString();
        if (text.isEmpty())
            continue;
        const QString path = QUrl(text).toLocalFile();
        if (!path.isEmpty())
            files.append(path);
    }
    return files;
}

// True only for a parsable empty array, so an unreadable list is never taken as empty.
bool isEmptyMeshList(const QString& meshListJson) {
    const std::optional<QJsonArray> list = arrayOfText(meshListJson);
    return list && list->isEmpty();
}

bool previewFilesExist(const PreviewCacheEntry& entry) {
    const QString image = QUrl(entry.previewPath).toLocalFile();
    if (image.isEmpty() || !QFileInfo::exists(image))
        return false;
    // With no mesh files the entry stands only if its list really is empty; otherwise only the
    // first mesh file is looked for.
    if (entry.meshFiles.isEmpty())
        return isEmptyMeshList(entry.materialMeshesJson);
    return QFileInfo::exists(entry.meshFiles.first());
}

qint64 previewFileBytes(const PreviewCacheEntry& entry) {
    // Files that are gone add 0, as QFileInfo gives size 0 for a name that does not exist.
    qint64 bytes = QFileInfo(QUrl(entry.previewPath).toLocalFile()).size();
    for (const QString& mesh : entry.meshFiles)
        bytes += QFileInfo(mesh).size();
    return bytes;
}
