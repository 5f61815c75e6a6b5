#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the interface was shown for one engine state: the image, the mesh list and the measurements.
struct PreviewCacheEntry {
    QString previewPath; // file URL
    QString lightMeshPath;
    QString darkMeshPath;
    QString materialMeshesJson;
    QStringList meshFiles; // local paths of the listed meshes, in list order
    double widthMm = 0.0;
    double heightMm = 0.0;
    double lengthMm = 0.0;
    double materialVolumeMm3 = 0.0;
    double materialFillRatio = 0.0;
    bool hasDimensions = false;
    bool hasMaterialStats = false;
};

// Keyed "<state id>|<resolution>".
using PreviewCache = QHash<QString, PreviewCacheEntry>;

QString previewCacheKey(quint64 stateId, int resolution);

// The resolution part of a key, or nullopt when the key has no "<id>|<number>" form.
std::optional<int> resolutionOfKey(const QString& key);

// Other keys of the same state id, nearest resolution first; empty when the key has no state id.
QStringList sameStateKeysByDistance(const PreviewCache& cache, const QString& key);

// Sizes the mesh export tries, the requested one first, then the fixed list not larger than it.
QList<int> meshExportSizes(int requested);

// Local paths of a published mesh list, nullopt when it is not a JSON array.
std::optional<QStringList> meshFilesOfList(const QString& meshListJson);

// A state without material has an empty mesh list, which is a real preview of its own.
bool isEmptyMeshList(const QString& meshListJson);

// The image exists and so do the meshes (the first one is tested, as the export writes them together).
bool previewFilesExist(const PreviewCacheEntry& entry);

// The bytes of the image and the meshes an entry names, as they are on disk now.
qint64 previewFileBytes(const PreviewCacheEntry& entry);
