#include "geometry/decoded_mesh.h"

#include "platform/regular_file_open.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

namespace {
// Limits checked before a line is split: a face of thousands of corners fits, a 40 MB one-line face
// does not reach the splitter.
constexpr qint64 kMaxObjLineBytes = 64 * 1024;
constexpr qsizetype kMaxFaceCorners = 4096;

void appendVertex(QByteArray& data, const QVector3D& position, const QVector3D& normal) {
    const float values[6] = {position.x(), position.y(), position.z(), normal.x(), normal.y(), normal.z()};
    data.append(reinterpret_cast<const char*>(values), sizeof values);
}

// Corner index of one "f" item ("7", "7/2", "7//3"); -1 when it cannot be used.
qsizetype cornerIndex(const QString& part, qsizetype positionCount) {
    bool ok = false;
    const qlonglong oneBased = part.split(QLatin1Char('/')).first().toLongLong(&ok);
    // Checked before the offset, which would overflow for the lowest index.
    if (!ok || oneBased < 1 || oneBased > positionCount)
        return -1;
    return static_cast<qsizetype>(oneBased - 1);
}

// Items after the keyword, counted without splitting.
qsizetype itemCount(const QString& line) {
    qsizetype count = 0;
    bool inItem = false;
    for (QChar c : line) {
        const bool blank = c == QLatin1Char(' ');
        if (!blank && !inItem)
            ++count;
        inItem = !blank;
    }
    return count - 1;
}

// One line without its line end into line; false at the end of the file, for a line longer than the
// limit, or past the text's bound by the bytes read: left counts down what may still be read.
bool readBoundedLine(QFile& file, QByteArray& buffer, qint64& left, QString& line, QString& error) {
    // At most one byte past the bound is asked for (readLine's size counts the terminating zero).
    const qint64 wanted = left < buffer.size() - 2 ? left + 2 : buffer.size();
    const qint64 n = file.readLine(buffer.data(), wanted);
    if (n <= 0)
        return false;
    if (n > left) {
        error = QStringLiteral("OBJ demasiado grande");
        return false;
    }
    left -= n;
    const bool ended = buffer[n - 1] == '\n';
    if (!ended && n == buffer.size() - 1 && !file.atEnd()) {
        error = QStringLiteral("OBJ línea demasiado larga");
        return false;
    }
    line = QString::fromUtf8(buffer.constData(), ended ? n - 1 : n);
    return true;
}
} // namespace

bool readObjFile(const QString& path, DecodedMesh& mesh, QString& error, qint64 maxBytes) {
    QFile file;
    QString reason;
    // Not in text mode, which would count a line end of two bytes as one: "\r" goes with the trimming.
    if (!openRegularFile(file, path, {}, reason)) {
        error = QStringLiteral("open failed: %1").arg(reason);
        return false;
    }
    // The text is held to the vertex bound as well: a file can grow, or claim no size and never end.
    if (file.size() > maxBytes) {
        error = QStringLiteral("OBJ demasiado grande");
        return false;
    }
    qint64 left = maxBytes;
    error.clear();
    QList<QVector3D> positions;
    positions.reserve(4096);
    QByteArray data;
    QVector3D low{1e9f, 1e9f, 1e9f};
    QVector3D high{-1e9f, -1e9f, -1e9f};
    QByteArray buffer(kMaxObjLineBytes + 2, '\0'); // the line, its line feed and the terminating zero
    QString line;
    while (readBoundedLine(file, buffer, left, line, error)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("v "))) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() < 4)
                continue;
            const QVector3D p(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat());
            positions.append(p);
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        } else if (line.startsWith(QStringLiteral("f "))) {
            if (itemCount(line) > kMaxFaceCorners) {
                error = QStringLiteral("OBJ cara con demasiados vértices");
                return false;
            }
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() < 4)
                continue;
            QList<qsizetype> corners;
            for (qsizetype k = 1; k < parts.size(); ++k) {
                const qsizetype index = cornerIndex(parts[k], positions.size());
                if (index < 0) {
                    corners.clear();
                    break;
                }
                corners.append(index);
            }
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
                const QVector3D normal = length > 1e-6f ? cross / length : QVector3D(0.0f, 1.0f, 0.0f);
                appendVertex(data, p0, normal);
                appendVertex(data, p1, normal);
                appendVertex(data, p2, normal);
            }
        }
    }
    if (!error.isEmpty())
        return false;
    if (data.isEmpty()) {
        error = QStringLiteral("OBJ sin triángulos");
        return false;
    }
    mesh.vertexData = std::move(data);
    mesh.boundsMin = low;
    mesh.boundsMax = high;
    return true;
}
