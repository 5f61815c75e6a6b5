/*
 * Keeps decoded meshes in a hash keyed by absolute path, with order_ as a most-recently-used-first
 * list and total_ as the sum of cached vertex bytes that evict() brings back under budget_.
 * readAhead() starts one async read per uncached path and keeps its shared future in reading_; the
 * worker inserts through insert(), so take() waits on that future before it looks in meshes_.
 * Every public member locks mutex_, while touch() and evict() expect it already held.
 */
#include "geometry/mesh_cache.h"

#include "geometry/mesh_file.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

MeshCache& MeshCache::shared() {
    static MeshCache cache;
    return cache;
}

MeshCache::~MeshCache() {
    waitForReads();
}

void MeshCache::readAhead(const QStringList& paths) {
    {
        // Reads that ended for files nobody asked for (a refresh that failed after its export).
        const std::lock_guard lock(mutex_);
        // Drops finished futures without waiting; a failed read left here would make the next
        // readAhead() skip its path until take() or clear() removed it.
        reading_.removeIf([](const auto& read) {
            return read.value().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }
    for (const QString& path : paths) {
        const QString key = QFileInfo(path).absoluteFilePath();
        const std::lock_guard lock(mutex_);
        if (meshes_.contains(key) || reading_.contains(key))
            continue;
        // Copied under the lock, so the worker reads with the budget in force when the read
        // started, not one set later.
        const qint64 budget = budget_;
        // The worker captures this; the destructor's waitForReads() keeps the cache alive until
        // every such worker has ended.
        reading_.insert(key, std::async(std::launch::async, [this, key, budget] {
                                 const MeshFile file = MeshFile::read(key, budget);
                                 if (file.outcome == MeshFile::Outcome::Read)
                                     insert(key, file.mesh.vertexData, file.mesh.boundsMin,
                                            file.mesh.boundsMax);
                             }).share());
    }
}

std::optional<CachedMesh> MeshCache::take(const QString& key) {
    std::unique_lock lock(mutex_);
    if (const auto read = reading_.constFind(key); read != reading_.constEnd()) {
        // The future is copied and the lock released before waiting, because the worker's insert()
        // needs the same mutex and would block forever on it.
        const std::shared_future<void> done = *read;
        lock.unlock();
        done.wait();
        lock.lock();
        // Removed whatever the read's outcome, so a failed read is not waited on again.
        reading_.remove(key);
    }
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
    const std::lock_guard lock(mutex_);
    // With a 256 MiB budget, an empty array or a 300 MiB mesh is refused here; a mesh of exactly
    // the budget is kept and may push every other entry out.
    if (size < 1 || size > budget_)
        return false;
    // A key already cached gives back its old bytes first, so replacing a mesh does not count it
    // twice.
    if (const auto it = meshes_.constFind(key); it != meshes_.constEnd())
        total_ = std::max<qint64>(0, total_ - it->byteSize);
    meshes_.insert(key, CachedMesh{vertexData, boundsMin, boundsMax, size});
    total_ += size;
    touch(key);
    evict();
    return true;
}

bool MeshCache::contains(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return meshes_.contains(key);
}

qint64 MeshCache::totalBytes() const {
    const std::lock_guard lock(mutex_);
    return total_;
}

qint64 MeshCache::budget() const {
    const std::lock_guard lock(mutex_);
    return budget_;
}

void MeshCache::setBudget(qint64 budget) {
    const std::lock_guard lock(mutex_);
    budget_ = budget;
}

void MeshCache::clear() {
    waitForReads();
    const std::lock_guard lock(mutex_);
    meshes_.clear();
    order_.clear();
    total_ = 0;
}

void MeshCache::waitForReads() {
    QHash<QString, std::shared_future<void>> reads;
    {
        const std::lock_guard lock(mutex_);
        // Swapped out under the lock and waited on outside it, since each worker calls insert(),
        // which takes the mutex.
        reads.swap(reading_);
    }
    for (const std::shared_future<void>& read : std::as_const(reads))
        read.wait();
}

// Both below run with the mutex held.
void MeshCache::touch(const QString& key) {
    order_.removeOne(key);
    order_.prepend(key);
}

void MeshCache::evict() {
    // Keys come off the back of order_, the least recently used; the entry just inserted sits at
    // the front and goes last.
    while (total_ > budget_ && !order_.isEmpty()) {
        const QString oldest = order_.takeLast();
        if (const auto it = meshes_.constFind(oldest); it != meshes_.constEnd()) {
            total_ = std::max<qint64>(0, total_ - it->byteSize);
            meshes_.erase(it);
        }
    }
}
