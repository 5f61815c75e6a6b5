#include "geometry/decoded_mesh.h"

#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "vertex blocks are copied as stored, little-endian");

namespace {
constexpr qint64 kHeaderSize = 36;

float floatAt(const char* bytes) {
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QVector3D vectorAt(const char* bytes) {
    return {floatAt(bytes), floatAt(bytes + 4), floatAt(bytes + 8)};
}
} // namespace

// The header's checks in the reader's order; count is the vertex count once they pass.
static bool checkBk3dHeader(QFile& file, const char* header, qint32& count, QString& error) {
    if (std::memcmp(header, "BK3D", 4) != 0) {
        error = QStringLiteral("BK3D magic inválido");
        return false;
    }
    const quint32 version = qFromLittleEndian<quint32>(header + 4);
    if (version != 1) {
        error = QStringLiteral("BK3D version %1 no soportada").arg(version);
        return false;
    }
    count = qFromLittleEndian<qint32>(header + 8);
    if (count == 0) {
        error = QStringLiteral("BK3D sin vértices");
        return false;
    }
    if (count < 0) {
        error = QStringLiteral("BK3D demasiado grande");
        return false;
    }
    // Every triangle has its own three vertices; any other count is a broken file.
    if (count % 3 != 0) {
        error = QStringLiteral("BK3D vertex_count no es múltiplo de 3");
        return false;
    }
    if (file.size() < kHeaderSize + qint64(kMeshVertexStride) * qint64(count)) {
        error = QStringLiteral("BK3D truncado");
        return false;
    }
    return true;
}

static bool openBk3d(QFile& file, char* header, qint32& count, QString& error) {
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("open failed: %1").arg(file.errorString());
        return false;
    }
    if (file.read(header, kHeaderSize) != kHeaderSize) {
        error = QStringLiteral("BK3D header incompleto");
        return false;
    }
    return checkBk3dHeader(file, header, count, error);
}

bool bk3dFileLooksWhole(const QString& path, QString& error) {
    QFile file(path);
    char header[kHeaderSize];
    qint32 count = 0;
    return openBk3d(file, header, count, error);
}

bool readBk3dFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes) {
    QFile file(path);
    char header[kHeaderSize];
    qint32 count = 0;
    if (!openBk3d(file, header, count, error))
        return false;
    const QVector3D boundsMin = vectorAt(header + 12);
    const QVector3D boundsMax = vectorAt(header + 24);
    const qint64 dataSize = qint64(kMeshVertexStride) * qint64(count);
    // A sparse file can claim billions of vertices and still pass the size check.
    if (dataSize > maxBytes) {
        error = QStringLiteral("BK3D demasiado grande");
        return false;
    }

    QByteArray data;
    if (const uchar* mapped = file.map(kHeaderSize, dataSize)) {
        data = QByteArray(reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(dataSize));
        file.unmap(const_cast<uchar*>(mapped));
    } else {
        data.resize(static_cast<qsizetype>(dataSize));
        if (file.read(data.data(), dataSize) != dataSize) {
            error = QStringLiteral("BK3D read incompleto");
            return false;
        }
    }
    mesh.vertexData = std::move(data);
    mesh.boundsMin = boundsMin;
    mesh.boundsMax = boundsMax;
    return true;
}
