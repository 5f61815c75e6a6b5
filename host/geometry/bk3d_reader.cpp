#include "geometry/bk3d_reader.h"

#include "platform/regular_file_open.h"

#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "vertex blocks are copied as stored, little-endian");

namespace {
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
static bool checkBk3dHeader(qint64 fileSize, const char* header, qint32& count, QString& error) {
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
    if (fileSize < Bk3dReader::kHeaderSize + qint64(kMeshVertexStride) * qint64(count)) {
        error = QStringLiteral("BK3D truncado");
        return false;
    }
    return true;
}

bool Bk3dReader::open(const QString& path, QString& error) {
    // Unbuffered: the vertex block goes straight into its array.
    QString reason;
    if (!openRegularFile(file_, path, QIODevice::Unbuffered, reason)) {
        error = QStringLiteral("open failed: %1").arg(reason);
        return false;
    }
    if (file_.read(header_, kHeaderSize) != kHeaderSize) {
        error = QStringLiteral("BK3D header incompleto");
        return false;
    }
    return checkBk3dHeader(file_.size(), header_, count_, error);
}

bool Bk3dReader::readVertices(DecodedMesh& mesh, QString& error, qint64 maxBytes) {
    const qint64 dataSize = qint64(kMeshVertexStride) * qint64(count_);
    // A sparse file can claim billions of vertices and still pass the size check.
    if (dataSize > maxBytes) {
        error = QStringLiteral("BK3D demasiado grande");
        return false;
    }
    // Read, not mapped: a mapping faults on pages that another process cuts off the file meanwhile.
    QByteArray data(static_cast<qsizetype>(dataSize), Qt::Uninitialized);
    qint64 got = 0;
    while (got < dataSize) {
        const qint64 n = file_.read(data.data() + got, dataSize - got);
        if (n <= 0) {
            error = QStringLiteral("BK3D read incompleto");
            return false;
        }
        got += n;
    }
    mesh.vertexData = std::move(data);
    mesh.boundsMin = vectorAt(header_ + 12);
    mesh.boundsMax = vectorAt(header_ + 24);
    return true;
}

bool bk3dFileLooksWhole(const QString& path, QString& error) {
    Bk3dReader reader;
    return reader.open(path, error);
}

bool readBk3dFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes) {
    Bk3dReader reader;
    return reader.open(path, error) && reader.readVertices(mesh, error, maxBytes);
}
