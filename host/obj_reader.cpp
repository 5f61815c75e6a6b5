/*
 * Reads OBJ text into a flat, non-indexed vertex buffer of triangles, each vertex being six
 * floats: the position, then the face normal. Vertex lines feed a position list and a running
 * bounding box. Face lines are fanned into triangles that copy those positions, so a face can use
 * only positions read above it. The read fails with a message when the file cannot be opened, when
 * the buffer would pass maxBytes, or when no triangle results.
 */
#include "decoded_mesh.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstring>

namespace {
void appendVertex(QByteArray& data, const QVector3D& position, const QVector3D& normal) {
    const float values[6] = {position.x(), position.y(), position.z(), normal.x(), normal.y(), normal.z()};
    // Six floats take 24 bytes per vertex, in the machine's byte order.
    data.append(reinterpret_cast<const char*>(values), sizeof values);
}

// Corner index of one "f" item ("7", "7/2", "7//3"); -1 when it cannot be used.
qsizetype cornerIndex(const QString& part, qsizetype positionCount) {
    bool ok = false;
    // Text after the first slash is ignored. An index below 1, including the relative form -1, or
    // one past the positions read so far, gives -1.
    const qlonglong oneBased = part.split(QLatin1Char('/')).first().toLongLong(&ok);
    // Checked before the offset, which would overflow for the lowest index.
    if (!ok || oneBased < 1 || oneBased > positionCount)
        return -1;
    return static_cast<qsizetype>(oneBased - 1);
}
} // namespace

bool readObjFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("open failed: %1").arg(file.errorString());
        return false;
    }
    QList<QVector3D> positions;
    positions.reserve(4096);
    QByteArray data;
    // Without any vertex line no face can name a position, so the read fails before these starting
    // bounds are ever stored.
    QVector3D low{1e9f, 1e9f, 1e9f};
    QVector3D high{-1e9f, -1e9f, -1e9f};
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        line = line.trimmed();
        // Lines are trimmed first, so indented records and comments are still recognised. Only a
        // space separates items; a tab after v or f is not matched.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("v "))) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Fewer than three coordinates skips the line. A number that cannot be read is taken
            // as 0.
            if (parts.size() < 4)
                continue;
            const QVector3D p(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat());
            positions.append(p);
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        } else if (line.startsWith(QStringLiteral("f "))) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A face needs at least three corners.
            if (parts.size() < 4)
                continue;
            QList<qsizetype> corners;
            for (qsizetype k = 1; k < parts.size(); ++k) {
                const qsizetype index = cornerIndex(parts[k], positions.size());
                // One unusable corner drops the whole face. Clearing the list leaves the fan loop
                // nothing to emit.
                if (index < 0) {
                    corners.clear();
                    break;
                }
                corners.append(index);
            }
            // A quad with corners c0 c1 c2 c3 runs j = 1 and j = 2, giving triangles (c0 c1 c2)
            // and (c0 c2 c3).
            for (qsizetype j = 1; j + 1 < corners.size(); ++j) {
                // A line of corners makes a fan of triangles, 72 bytes for every 2 bytes of text.
                if (data.size() > maxBytes - 3 * kMeshVertexStride) {
                    error = QStringLiteral("OBJ demasiado grande");
                    return false;
                }
                const QVector3D& p0 = positions[corners[0]];
                const QVector3D& p1 = positions[corners[j]];
                const QVector3D& p2 = positions[corners[j + 1]];
                const QVector3D cross = QVector3D::crossProduct(p1 - p0, p2 - p0);
                const float length = cross.length();
                // A degenerate triangle, whose cross product is no longer than 1e-6, gets the up
                // normal (0, 1, 0) instead of a division by almost zero.
                const QVector3D normal = length > 1e-6f ? cross / length : QVector3D(0.0f, 1.0f, 0.0f);
                appendVertex(data, p0, normal);
                appendVertex(data, p1, normal);
                appendVertex(data, p2, normal);
            }
        }
    }
    // A file with vertices only, or whose faces were all dropped, ends here.
    if (data.isEmpty()) {
        error = QStringLiteral("OBJ sin triángulos");
        return false;
    }
    mesh.vertexData = std::move(data);
    // The bounds cover every vertex line, including positions no face uses.
    mesh.boundsMin = low;
    mesh.boundsMax = high;
    return true;
}
