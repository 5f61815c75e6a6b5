#include "mesh_cache.h"

#include <algorithm>

MeshCache& MeshCache::shared() {
    static MeshCache cache;
    return cache;
}

std::optional<CachedMesh> MeshCache::take(const QString& key) {
    const auto it = meshes_.constFind(key);
    if (it == meshes_.constEnd())
        return std::nullopt;
    CachedMesh mesh = it.value();
    touch(key);
    return mesh;
}

bool MeshCache::insert(const QString& key, const QByteArray& vertexData, const QVector3D& boundsMin,
                       const QVector3D& boundsMax) {
    const qint64 size = vertexData.size();
    if (size < 1 || size > budget_)
        return false;
    if (const auto it = meshes_.constFind(key); it != meshes_.constEnd())
        total_ = std::max<qint64>(0, total_ - it->byteSize);
    meshes_.insert(key, CachedMesh{vertexData, boundsMin, boundsMax, size});
    total_ += size;
    touch(key);
    evict();
    return true;
}

void MeshCache::clear() {
    meshes_.clear();
    order_.clear();
    total_ = 0;
}

void MeshCache::touch(const QString& key) {
    order_.removeOne(key);
    order_.prepend(key);
}

void MeshCache::evict() {
    while (total_ > budget_ && !order_.isEmpty()) {
        const QString oldest = order_.takeLast();
        if (const auto it = meshes_.constFind(oldest); it != meshes_.constEnd()) {
            total_ = std::max<qint64>(0, total_ - it->byteSize);
            meshes_.erase(it);
        }
    }
}
