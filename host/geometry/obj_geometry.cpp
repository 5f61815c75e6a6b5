#include "obj_geometry.h"

#include "decoded_mesh.h"
#include "mesh_cache.h"

#include <QDebug>
#include <QFileInfo>

#include <new>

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

    CachedMesh mesh;
    try {
        if (std::optional<CachedMesh> hit = cache.take(key)) {
            mesh = std::move(*hit);
        } else {
            const bool bk3d =
                QFileInfo(path).suffix().compare(QLatin1String("bk3d"), Qt::CaseInsensitive) == 0;
            DecodedMesh decoded;
            QString error;
            const bool ok = bk3d ? readBk3dFile(path, decoded, error, cache.budget())
                                 : readObjFile(path, decoded, error, cache.budget());
            if (!ok) {
                qWarning() << "[Native] ObjGeometry parse failed:" << path << error;
                showNothing();
                return;
            }
            if (decoded.vertexCount() == 0) {
                qWarning() << "[Native] ObjGeometry parsed empty mesh:" << path
                           << (bk3d ? "(bk3d)" : "(obj)");
                showNothing();
                return;
            }
            cache.insert(key, decoded.vertexData, decoded.boundsMin, decoded.boundsMax);
            mesh = CachedMesh{decoded.vertexData, decoded.boundsMin, decoded.boundsMax,
                              decoded.vertexData.size()};
        }
    } catch (const std::bad_alloc&) {
        // A mesh within the budget can still meet a machine without that much memory to spare.
        qWarning() << "[Native] ObjGeometry parse failed:" << path << "memoria insuficiente";
        showNothing();
        return;
    }
    showMesh(mesh.vertexData, mesh.boundsMin, mesh.boundsMax);
}
