/*
 * Turns the source URL into a local path, takes that path's mesh from the shared MeshCache or
 * reads it with the cache's budget as the limit, and hands the vertex bytes and bounds to Qt Quick
 * 3D through showMesh(). A failed or empty read is logged and shown as a geometry without
 * vertices.
 */
#include "geometry/obj_geometry.h"

#include "geometry/mesh_cache.h"
#include "geometry/mesh_file.h"

#include <QDebug>
#include <QFileInfo>

ObjGeometry::ObjGeometry(QQuick3DObject* parent) : QQuick3DGeometry(parent) {
    clear();
}

// The renderer divides by the stride, so even a geometry without vertices keeps the layout.
void ObjGeometry::showMesh(const QByteArray& vertexData, const QVector3D& boundsMin,
                           const QVector3D& boundsMax) {
    setPrimitiveType(PrimitiveType::Triangles);
    setStride(kMeshVertexStride);
    setBounds(boundsMin, boundsMax);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    setVertexData(vertexData);
    update();
}

void ObjGeometry::showNothing() {
    showMesh(QByteArray(), QVector3D(), QVector3D());
}

void ObjGeometry::setSource(const QUrl& url) {
    if (url == source_)
        return;
    source_ = url;
    emit sourceChanged();
    reload();
}

void ObjGeometry::reload() {
    // clear() drops the previous attributes; without it the addAttribute() calls in showMesh()
    // would add a second position and normal.
    clear();
    // The "?rev=" query only makes the URL differ so the view reloads; the file is the same.
    QUrl fileUrl = source_;
    fileUrl.setQuery(QString());
    fileUrl.setFragment(QString());
    const QString path = fileUrl.toLocalFile();
    if (path.isEmpty()) {
        showNothing();
        return;
    }
    const QString key = QFileInfo(path).absoluteFilePath();
    MeshCache& cache = MeshCache::shared();
    if (std::optional<CachedMesh> hit = cache.take(key)) {
        showMesh(hit->vertexData, hit->boundsMin, hit->boundsMax);
        return;
    }
    // A miss is read on this thread with the cache's budget as the cap, so a mesh too large to
    // cache is refused rather than shown uncached.
    const MeshFile file = MeshFile::read(path, cache.budget());
    if (file.outcome == MeshFile::Outcome::Failed) {
        qWarning() << "[Native] ObjGeometry parse failed:" << path << file.error;
        showNothing();
        return;
    }
    if (file.outcome == MeshFile::Outcome::Empty) {
        qWarning() << "[Native] ObjGeometry parsed empty mesh:" << path << (file.bk3d ? "(bk3d)" : "(obj)");
        showNothing();
        return;
    }
    const DecodedMesh& mesh = file.mesh;
    cache.insert(key, mesh.vertexData, mesh.boundsMin, mesh.boundsMax);
    showMesh(mesh.vertexData, mesh.boundsMin, mesh.boundsMax);
}
