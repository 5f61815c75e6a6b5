#pragma once

#include <QQuick3DGeometry>
#include <QUrl>

// Qt Quick 3D geometry of one mesh file: BK3D when the suffix says so, else Wavefront OBJ. Decoded
// meshes are shared through the process-wide MeshCache.
class ObjGeometry : public QQuick3DGeometry {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

  public:
    explicit ObjGeometry(QQuick3DObject* parent = nullptr);

    QUrl source() const { return source_; }
    void setSource(const QUrl& url);

  signals:
    void sourceChanged();

  private:
    void reload();
    void showMesh(const QByteArray& vertexData, const QVector3D& boundsMin, const QVector3D& boundsMax);
    void showNothing();

    QUrl source_;
};
