#pragma once

#include <QByteArray>
#include <QVector3D>
#include <QtGlobal>

// Triangles without an index list: 24 bytes per vertex, position x, y, z then normal x, y, z as
// little-endian 32-bit floats, the layout of BK3D files and of the geometry handed to Qt Quick 3D.
inline constexpr int kMeshVertexStride = 24;

struct DecodedMesh {
    QByteArray vertexData;
    QVector3D boundsMin{1e9f, 1e9f, 1e9f};
    QVector3D boundsMax{-1e9f, -1e9f, -1e9f};

    qsizetype vertexCount() const { return vertexData.size() / kMeshVertexStride; }
};

// Each returns false with a reason in error; on success mesh holds the vertices and bounds. Only a
// regular file is read, and a pipe or device at the name is refused without waiting on it. A mesh of
// more than maxBytes vertex bytes is refused before they are allocated, and an OBJ text of more than
// maxBytes by the bytes read, whatever size the file claims.
bool readBk3dFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes);
bool readObjFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes);

// The BK3D header checks and the file's size, without reading the vertices: what a stored preview's
// mesh must pass before the preview is taken as whole.
bool bk3dFileLooksWhole(const QString& path, QString& error);
