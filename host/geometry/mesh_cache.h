#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <future>
#include <mutex>
#include <optional>

struct CachedMesh {
    QByteArray vertexData;
    QVector3D boundsMin;
    QVector3D boundsMax;
    qint64 byteSize = 0;
};

// Decoded meshes by absolute file path, least recently used first out once the vertex bytes pass the
// budget. Undo, redo and history jumps show files that were read before; they come from here. Files
// about to be shown can be read ahead on worker threads; every member may be called from any thread.
class MeshCache {
  public:
    static constexpr qint64 kDefaultBudget = 256ll * 1024 * 1024;

    explicit MeshCache(qint64 budget = kDefaultBudget) : budget_(budget) {}
    // Waits for the files still being read.
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The one cache that every ObjGeometry of the process shares.
    static MeshCache& shared();

    // Starts reading each file that is neither cached nor being read, each on a thread of its own; a
    // file that reads whole and not empty is inserted. One that fails is left for the view, which
    // reads it again and reports why.
    void readAhead(const QStringList& paths);

    // Waits while key is being read ahead. A hit becomes the most recently used entry.
    std::optional<CachedMesh> take(const QString& key);
    // Meshes of 1 byte up to the budget are kept; returns false for those that are not.
    bool insert(const QString& key, const QByteArray& vertexData, const QVector3D& boundsMin,
                const QVector3D& boundsMax);

    bool contains(const QString& key) const;
    qint64 totalBytes() const;
    qint64 budget() const;
    // Lowers or raises the budget; takes effect at the next insertion.
    void setBudget(qint64 budget);
    // Waits for the files being read ahead, then forgets every mesh.
    void clear();

  private:
    void touch(const QString& key);
    void evict();
    void waitForReads();

    mutable std::mutex mutex_;
    QHash<QString, CachedMesh> meshes_;
    QStringList order_; // most recently used first
    qint64 total_ = 0;
    qint64 budget_;
    // Last, so that the reads end before what they insert into goes.
    QHash<QString, std::shared_future<void>> reading_;
};
