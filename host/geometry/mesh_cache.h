#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <optional>

struct CachedMesh {
    QByteArray vertexData;
    QVector3D boundsMin;
    QVector3D boundsMax;
    qint64 byteSize = 0;
};

// Decoded meshes by absolute file path, least recently used first out once the vertex bytes pass the
// budget. Undo, redo and history jumps show files that were read before; they come from here.
class MeshCache {
  public:
    static constexpr qint64 kDefaultBudget = 256ll * 1024 * 1024;

    explicit MeshCache(qint64 budget = kDefaultBudget) : budget_(budget) {}

    // The one cache that every ObjGeometry of the process shares.
    static MeshCache& shared();

    // A hit becomes the most recently used entry.
    std::optional<CachedMesh> take(const QString& key);
    // Meshes of 1 byte up to the budget are kept; returns false for those that are not.
    bool insert(const QString& key, const QByteArray& vertexData, const QVector3D& boundsMin,
                const QVector3D& boundsMax);

    bool contains(const QString& key) const { return meshes_.contains(key); }
    qint64 totalBytes() const { return total_; }
    qint64 budget() const { return budget_; }
    // Lowers or raises the budget; takes effect at the next insertion.
    void setBudget(qint64 budget) { budget_ = budget; }
    void clear();

  private:
    void touch(const QString& key);
    void evict();

    QHash<QString, CachedMesh> meshes_;
    QStringList order_; // most recently used first
    qint64 total_ = 0;
    qint64 budget_;
};
