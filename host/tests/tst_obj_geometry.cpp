/*
 * Tests the mesh loaders: the BK3D binary reader, the OBJ text reader, ObjGeometry, which picks a
 * reader by the file suffix and logs refusals as warnings, and MeshCache, a shared
 * least-recently-used cache of decoded vertex bytes with reading ahead on worker threads. The
 * helpers write BK3D files little-endian as a 4-byte magic, a version, a vertex count, six bound
 * floats and then 24 bytes per vertex, and they read positions and normals back out of decoded
 * vertex data. init clears the shared cache and resets its budget before each test, because every
 * ObjGeometry goes through that one instance.
 */
#include "geometry/bk3d_reader.h"
#include "geometry/decoded_mesh.h"
#include "geometry/mesh_cache.h"
#include "geometry/obj_geometry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Position then normal, 24 bytes per vertex, in the same order the BK3D body stores them.
struct Vertex {
    float p[3];
    float n[3];
};

// Header layout: magic (4 bytes), version, count, then min and max bounds as six floats, for 36
// bytes before the vertices; only the first 4 bytes of magic are used.
QByteArray bk3dBytes(quint32 version, quint32 count, QVector3D low, QVector3D high,
                     const std::vector<Vertex>& vertices, const char* magic = "BK3D") {
    QByteArray bytes(magic, 4);
    // Each value is stored little-endian whatever the host's byte order.
    auto u32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    };
    // memcpy moves the float's bit pattern into an integer without breaking aliasing rules.
    auto f32 = [&](float f) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    };
    u32(version);
    u32(count);
    for (float f : {low.x(), low.y(), low.z(), high.x(), high.y(), high.z()})
        f32(f);
    for (const Vertex& v : vertices)
        for (float f : {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2]})
            f32(f);
    return bytes;
}

// Builds count triangles, 3 vertices each, at positions (i, i % 3, 1) with a +z normal; for
// example, triangles(1) gives (0,0,1), (1,1,1) and (2,2,1).
std::vector<Vertex> triangles(int count) {
    std::vector<Vertex> out;
    for (int i = 0; i < count * 3; ++i)
        out.push_back({{float(i), float(i % 3), 1.0f}, {0, 0, 1}});
    return out;
}

// The bytes are on disk once the QFile closes as it leaves scope, before the path is used.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Reads the position of decoded vertex index from its first 12 bytes, at index times the stride.
QVector3D vertexPosition(const QByteArray& data, int index) {
    float f[3];
    std::memcpy(f, data.constData() + index * kMeshVertexStride, sizeof f);
    return {f[0], f[1], f[2]};
}

// The normal follows the position at byte 12, which is the offset the geometry declares for its
// normal attribute.
QVector3D vertexNormal(const QByteArray& data, int index) {
    float f[3];
    std::memcpy(f, data.constData() + index * kMeshVertexStride + 12, sizeof f);
    return {f[0], f[1], f[2]};
}
// Runs read on a thread of its own. A read still blocked on the pipe at path after a generous wait is
// let go by opening the pipe's other end, so a reader that blocks fails the test instead of hanging it.
bool endsWithoutBlocking(const QString& path, const std::function<void()>& read) {
    // std::launch::async forces a thread of its own, so a blocked read cannot stall the polling
    // below.
    std::future<void> done = std::async(std::launch::async, read);
    const bool ended = QTest::qWaitFor(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    if (!ended) {
        // Opening the write end lets a reader blocked opening the FIFO return; closing it at once
        // gives that reader end-of-file. With O_NONBLOCK this open itself never waits.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Waits even after a timeout, because the read captures the caller's locals by reference and
    // must end before they go away.
    done.wait();
    return ended;
}

// Hands the geometry to the renderer's node as the render thread does before a frame.
class RenderedGeometry : public ObjGeometry {
  public:
    // Each call passes back the node returned by the one before, starting from null.
    void syncToRenderer() { node_ = updateSpatialNode(node_); }

  private:
    QSSGRenderGraphObject* node_ = nullptr; // owned by the scene graph; a test has none
};
} // namespace

class MeshGeometry : public QObject {
    Q_OBJECT

  private slots:
    // The shared cache outlives each test, so entries or a lowered budget would otherwise leak
    // into the next one.
    void init() {
        MeshCache::shared().clear();
        MeshCache::shared().setBudget(MeshCache::kDefaultBudget);
    }

    void bk3dGivesTheGeometryLayout() {
        QTemporaryDir dir;
        const std::vector<Vertex> vertices = triangles(2);
        // The header's bounds are taken as they are, not recomputed.
        const QByteArray file = bk3dBytes(1, 6, {-1, -2, -3}, {4, 5, 6}, vertices) + QByteArray("trailing");
        // The upper-case suffix must still select the BK3D reader.
        const QString path = writeFile(dir, "mesh_mat001.BK3D", file);
        ObjGeometry geometry;
        geometry.setSource(QUrl::fromLocalFile(path));
        QCOMPARE(geometry.stride(), kMeshVertexStride);
        QCOMPARE(geometry.primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
        QCOMPARE(geometry.attributeCount(), 2);
        QCOMPARE(geometry.attribute(0).semantic, QQuick3DGeometry::Attribute::PositionSemantic);
        QCOMPARE(geometry.attribute(0).offset, 0);
        QCOMPARE(geometry.attribute(1).semantic, QQuick3DGeometry::Attribute::NormalSemantic);
        QCOMPARE(geometry.attribute(1).offset, 12);
        QCOMPARE(geometry.attribute(1).componentType, QQuick3DGeometry::Attribute::F32Type);
        QCOMPARE(geometry.boundsMin(), QVector3D(-1, -2, -3));
        QCOMPARE(geometry.boundsMax(), QVector3D(4, 5, 6));
        // The vertex data is exactly the 6 × 24 bytes after the 36-byte header, with the trailing
        // text left out.
        QCOMPARE(geometry.vertexData(), file.mid(36, 6 * 24));
    }

    void refusedBk3dFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QVector3D o;
        // Only 8 bytes: magic and version, with no count or bounds.
        QTest::newRow("short header") << QByteArray("BK3D\1\0\0\0", 8) << "BK3D header incompleto";
        QTest::newRow("magic") << bk3dBytes(1, 3, o, o, triangles(1), "BK3X") << "BK3D magic inválido";
        QTest::newRow("version") << bk3dBytes(2, 3, o, o, triangles(1)) << "BK3D version 2 no soportada";
        QTest::newRow("no vertex") << bk3dBytes(1, 0, o, o, {}) << "BK3D sin vértices";
        // The count is refused as too large although only 3 vertices follow, so this check comes
        // before the length check.
        QTest::newRow("2^31") << bk3dBytes(1, 0x80000000u, o, o, triangles(1)) << "BK3D demasiado grande";
        // A count of 4 is refused even though the body holds 6 vertices.
        QTest::newRow("not triangles")
            << bk3dBytes(1, 4, o, o, triangles(2)) << "BK3D vertex_count no es múltiplo de 3";
        // The header claims 6 vertices but the body holds 3.
        QTest::newRow("truncated") << bk3dBytes(1, 6, o, o, triangles(1)) << "BK3D truncado";
        // 24 x count wraps around in 32 bits; the check must not.
        QTest::newRow("wraps in 32 bits")
            << bk3dBytes(1, 715827882u * 3u, o, o, triangles(1)) << "BK3D truncado";
    }

    void refusedBk3dFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "bad.bk3d", bytes);
        DecodedMesh mesh;
        QString text;
        // The reader returns false and puts its reason in text.
        QVERIFY(!readBk3dFile(path, mesh, text, MeshCache::kDefaultBudget));
        QCOMPARE(text, error);

        ObjGeometry geometry;
        // The view must log the path and the reader's reason; an expected message that never
        // appears fails the test.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("[Native] ObjGeometry parse failed: \"%1\" \"%2\"").arg(path, error)));
        geometry.setSource(QUrl::fromLocalFile(path));
        QVERIFY(geometry.vertexData().isEmpty());
        // A refused mesh leaves nothing in the shared cache under its path.
        QVERIFY(!MeshCache::shared().contains(path));
    }

    // A refused mesh once left a geometry without a stride, and the renderer divided by it.
    void refusedMeshesLeaveAValidEmptyGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("4-byte bk3d") << "m.bk3d" << QByteArray("BK3D");
        QTest::newRow("empty obj") << "m.obj" << QByteArray();
        QTest::newRow("obj without faces") << "m.obj" << QByteArray("v 0 0 0\n");
        // An empty name writes no file, so the source points at a path that does not exist.
        QTest::newRow("missing file") << "" << QByteArray();
    }
    void refusedMeshesLeaveAValidEmptyGeometry() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? dir.filePath("gone.bk3d") : writeFile(dir, name, bytes);
        RenderedGeometry geometry;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ObjGeometry parse failed"));
        geometry.setSource(QUrl::fromLocalFile(path));
        // The sync after a refused load must leave the stride set.
        geometry.syncToRenderer();
        QCOMPARE(geometry.stride(), kMeshVertexStride);
        QVERIFY(geometry.vertexData().isEmpty());
        // Clearing the source must keep the stride as well.
        geometry.setSource(QUrl());
        geometry.syncToRenderer();
        QCOMPARE(geometry.stride(), kMeshVertexStride);
    }

    void missingFileAndOtherSchemes() {
        DecodedMesh mesh;
        QString error;
        QVERIFY(!readBk3dFile("/no/such/file.bk3d", mesh, error, MeshCache::kDefaultBudget));
        QVERIFY(error.startsWith("open failed: "));
        QVERIFY(!readObjFile("/no/such/file.obj", mesh, error, MeshCache::kDefaultBudget));
        QVERIFY(error.startsWith("open failed: "));
        ObjGeometry geometry;
        // A URL that is not a local file leaves the geometry empty.
        geometry.setSource(QUrl("https://example.org/mesh.bk3d"));
        QVERIFY(geometry.vertexData().isEmpty());
    }

    void objSubset() {
        QTemporaryDir dir;
        // Twelve vertices are expected: 3 from the first face, 6 from the quad's fan and 3 from
        // the last face. So the faces with negative indices, with index 9, and with a tab after
        // "f" give none. "v 2" takes no index, since "f 6 7 8" must reach (1,2,3).
        const QString path = writeFile(dir, "mesh.obj",
                                       "# comment\n"
                                       "v 0 0 0\n"
                                       "v 1 0 0\n"
                                       "  v 1 1 0 1\n"
                                       "v 0 1 0\n"
                                       "v 9 -9 5\n"
                                       "v 2\n"
                                       "vn 0 0 1\n"
                                       "f 1/2/3 2//3 3\n"
                                       "f -1 -2 -3\n"
                                       "f 1 2 9\n"
                                       "f 1 2 3 4\n"
                                       "f\t1 2 3\n"
                                       "v 1 2 3\n"
                                       "v 2 4 6\n"
                                       "v 3 6 9\n"
                                       "f 6 7 8\n");
        DecodedMesh mesh;
        QString error;
        QVERIFY(readObjFile(path, mesh, error, MeshCache::kDefaultBudget));
        QCOMPARE(mesh.vertexCount(), 12);
        const QByteArray& d = mesh.vertexData;
        // Face 1: positions 1, 2, 3 with the counter-clockwise normal.
        QCOMPARE(vertexPosition(d, 1), QVector3D(1, 0, 0));
        // (1,0,0) - (0,0,0) crossed with (1,1,0) - (0,0,0) gives +z; the vn line and the texture
        // and normal parts of the corners are ignored.
        QCOMPARE(vertexNormal(d, 0), QVector3D(0, 0, 1));
        // The quad as the fan (1, 2, 3), (1, 3, 4).
        QCOMPARE(vertexPosition(d, 3), QVector3D(0, 0, 0));
        QCOMPARE(vertexPosition(d, 5), QVector3D(1, 1, 0));
        QCOMPARE(vertexPosition(d, 6), QVector3D(0, 0, 0));
        QCOMPARE(vertexPosition(d, 7), QVector3D(1, 1, 0));
        QCOMPARE(vertexPosition(d, 8), QVector3D(0, 1, 0));
        // Collinear corners get the up normal.
        QCOMPARE(vertexPosition(d, 9), QVector3D(1, 2, 3));
        // (1,2,3), (2,4,6) and (3,6,9) lie on one line, so the cross product is zero and the
        // normal falls back to +y.
        QCOMPARE(vertexNormal(d, 9), QVector3D(0, 1, 0));
        // Bounds cover every position read, used or not.
        QCOMPARE(mesh.boundsMin, QVector3D(0, -9, 0));
        // (9,-9,5) is in no kept face but still sets the x maximum and the y minimum.
        QCOMPARE(mesh.boundsMax, QVector3D(9, 6, 9));

        // A face with only two corners makes no triangle, and nothing else does either.
        QVERIFY(!readObjFile(writeFile(dir, "none.obj", "v 0 0 0\nf 1 1\n"), mesh, error,
                             MeshCache::kDefaultBudget));
        QCOMPARE(error, QStringLiteral("OBJ sin triángulos"));
    }

    // Files found by fuzzing the readers.
    void craftedMeshFiles() {
        QTemporaryDir dir;
        // The fixture directory comes from a build-time definition.
        const QString fixtures = QStringLiteral(BRAKMOR_TEST_FIXTURES);
        // 36 bytes claiming 1.5 billion vertices, padded to a sparse 36 GB file: refused before the
        // 36 GB are allocated, and the geometry stays empty instead of the program aborting.
        const QString huge = dir.filePath("huge.bk3d");
        QVERIFY(QFile::copy(fixtures + "/huge_vertex_count.bk3d", huge));
        QFile padded(huge);
        // The copied fixture is made writable by its owner so that it can be resized.
        QVERIFY(padded.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // 36 + 24 × 1500000000 is 36000000036 bytes, which takes no disk space on a file system
        // with sparse files.
        if (!padded.resize(36 + 24ll * 1500000000))
            QSKIP("no sparse files here");
        DecodedMesh mesh;
        QString error;
        QVERIFY(!readBk3dFile(huge, mesh, error, MeshCache::kDefaultBudget));
        QCOMPARE(error, QStringLiteral("BK3D demasiado grande"));
        ObjGeometry geometry;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("ObjGeometry parse failed: .* \"BK3D demasiado grande\""));
        geometry.setSource(QUrl::fromLocalFile(huge));
        QVERIFY(geometry.vertexData().isEmpty());

        // Face indices at the ends of the 64-bit range are dropped like any other unknown index.
        QVERIFY(readObjFile(fixtures + "/lowest_face_index.obj", mesh, error, MeshCache::kDefaultBudget));
        // Only the one face with ordinary indices yields a triangle.
        QCOMPARE(mesh.vertexCount(), 3);
    }

    // Long lines and faces are refused before the line is split: a 40 MB one-line face would need
    // gigabytes of parts.
    void objLinesAndFacesAreBounded_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray square = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
        // The corners cycle through 1, 2 and 3, so every index exists and only the count matters.
        const auto face = [](int corners) {
            QByteArray line = "f";
            for (int i = 0; i < corners; ++i)
                line += " " + QByteArray::number(i % 3 + 1);
            return line + "\n";
        };
        QTest::newRow("4096 corners") << square + face(4096) << QString();
        QTest::newRow("4097 corners") << square + face(4097) << "OBJ cara con demasiados vértices";
        // "#" plus 65535 bytes makes a 65536-byte line, which is accepted; one byte more is
        // refused.
        QTest::newRow("line at the limit")
            << square + "#" + QByteArray(64 * 1024 - 1, 'x') + "\n" + face(3) << QString();
        QTest::newRow("line past the limit")
            << square + "#" + QByteArray(64 * 1024, 'x') + "\n" + face(3) << "OBJ línea demasiado larga";
        QTest::newRow("one-line face of 40 MB") << square + "f " + QByteArray(40 * 1024 * 1024, '1') + "\n"
                                                << "OBJ línea demasiado larga";
        // CRLF line ends are read as well as bare LF.
        QTest::newRow("crlf line ends")
            << QByteArray("v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nf 1 2 3\r\n") << QString();
    }
    void objLinesAndFacesAreBounded() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        DecodedMesh mesh;
        QString reason;
        const bool ok =
            readObjFile(writeFile(dir, "long.obj", text), mesh, reason, MeshCache::kDefaultBudget);
        QCOMPARE(reason, error);
        QCOMPARE(ok, error.isEmpty());
    }

    // The vertices are read, not mapped: a file that another process cuts short after it was measured
    // is refused, where a mapping faults on the pages past the new end.
    void aFileCutShortAfterItsCheckIsRefused() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "cut.bk3d", bk3dBytes(1, 3000, {}, {}, triangles(1000)));
        Bk3dReader reader;
        QString error;
        QVERIFY(reader.open(path, error));
        QVERIFY(QFile::resize(path, Bk3dReader::kHeaderSize));
        DecodedMesh mesh;
        QVERIFY(!reader.readVertices(mesh, error, MeshCache::kDefaultBudget));
        QCOMPARE(error, QStringLiteral("BK3D read incompleto"));
        QVERIFY(mesh.vertexData.isEmpty());
    }

    // A pipe or a device put at a mesh's name is refused at once on every road to the view, never
    // waited on, nor read without end.
    void meshesAreReadFromRegularFilesOnly_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("kind");
        // Five roads by two kinds make ten rows.
        for (const char* road : {"bk3d", "bk3d check", "obj", "view", "read ahead"})
            for (const char* kind : {"pipe", "device"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(road, kind))) << road << kind;
    }
    void meshesAreReadFromRegularFilesOnly() {
        QFETCH(QString, road);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(road == "obj" ? "m.obj" : "m_mat001.bk3d");
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link("/dev/zero", path));
        const QString refused = QStringLiteral("open failed: no es un archivo regular");
        if (road == "view")
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(
                    QStringLiteral("[Native] ObjGeometry parse failed: \"%1\" \"%2\"").arg(path, refused)));
        bool read = true;
        QString error;
        QVERIFY(endsWithoutBlocking(path, [&] {
            DecodedMesh mesh;
            if (road == "bk3d") {
                read = readBk3dFile(path, mesh, error, MeshCache::kDefaultBudget);
            } else if (road == "bk3d check") {
                read = bk3dFileLooksWhole(path, error);
            } else if (road == "obj") {
                read = readObjFile(path, mesh, error, MeshCache::kDefaultBudget);
            } else if (road == "view") {
                ObjGeometry geometry;
                geometry.setSource(QUrl::fromLocalFile(path));
                read = !geometry.vertexData().isEmpty();
            } else {
                MeshCache::shared().readAhead({path});
                read = MeshCache::shared().take(path).has_value();
            }
        }));
        QVERIFY(!read);
        // The view and read-ahead roads report no error text here: the view logs it and the cache
        // keeps it to itself.
        if (road != "view" && road != "read ahead")
            QCOMPARE(error, refused);
    }

    // An OBJ text ends at the bound by the bytes read, whatever size the file claims: a file under /proc
    // claims none and holds more.
    void objTextIsBoundedByTheBytesRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        // The file column holds either a target size in bytes or an absolute path to read as it
        // is.
        QTest::newRow("at the bound") << "4096" << QString();
        QTest::newRow("past the bound") << "4097"
                                        << "OBJ demasiado grande";
        QTest::newRow("a proc file that claims no size") << "/proc/self/smaps"
                                                         << "OBJ demasiado grande";
    }
    void objTextIsBoundedByTheBytesRead() {
        QFETCH(QString, file);
        QFETCH(QString, error);
        constexpr qint64 bound = 4096;
        QTemporaryDir dir;
        QString path = file;
        if (file.startsWith('/')) {
            // Runs only where that proc file exists and reports a size of 0.
            if (!QFileInfo::exists(file) || QFileInfo(file).size() != 0)
                QSKIP("no proc file here");
        } else {
            const QByteArray triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
            // The padding makes the file exactly the target size: the triangle text is 32 bytes,
            // "#" and "\n" add 2, so 4096 needs 4062 filler bytes.
            const QByteArray comment = "#" + QByteArray(file.toInt() - triangle.size() - 2, 'x') + "\n";
            path = writeFile(dir, "padded.obj", comment + triangle);
            QCOMPARE(QFileInfo(path).size(), file.toInt());
        }
        DecodedMesh mesh;
        QString reason;
        QCOMPARE(readObjFile(path, mesh, reason, bound), error.isEmpty());
        QCOMPARE(reason, error);
    }

    void meshesBeyondTheBudgetAreRefused() {
        QTemporaryDir dir;
        const QString bk3d = writeFile(dir, "two.bk3d", bk3dBytes(1, 6, {}, {}, triangles(2)));
        // A fan of two triangles from one line of text.
        const QString obj = writeFile(dir, "fan.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
        DecodedMesh mesh;
        QString error;
        // Six decoded vertices take 6 × 24 = 144 bytes; a budget one byte short refuses them.
        QVERIFY(!readBk3dFile(bk3d, mesh, error, 6 * 24 - 1));
        QCOMPARE(error, QStringLiteral("BK3D demasiado grande"));
        QVERIFY(readBk3dFile(bk3d, mesh, error, 6 * 24));
        // The OBJ text is only 42 bytes, so the refusal comes from the 144 decoded bytes, not from
        // the size of the file.
        QVERIFY(!readObjFile(obj, mesh, error, 6 * 24 - 1));
        QCOMPARE(error, QStringLiteral("OBJ demasiado grande"));
        QVERIFY(readObjFile(obj, mesh, error, 6 * 24));
        QCOMPARE(mesh.vertexCount(), 6);
    }

    void suffixChoosesTheReader() {
        QTemporaryDir dir;
        // Only the last suffix counts: ".txt" sends the binary bytes to the OBJ reader, which
        // finds no triangle.
        const QString path = writeFile(dir, "mesh.bk3d.txt", bk3dBytes(1, 3, {}, {}, triangles(1)));
        ObjGeometry geometry;
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("[Native] ObjGeometry parse failed: \"%1\" \"OBJ sin triángulos\"")
                           .arg(path)));
        geometry.setSource(QUrl::fromLocalFile(path));
        QVERIFY(geometry.vertexData().isEmpty());
    }

    void revisionsReloadFromTheCache() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "m_mat002.bk3d", bk3dBytes(1, 3, {}, {1, 1, 1}, triangles(1)));
        ObjGeometry geometry;
        QSignalSpy spy(&geometry, &ObjGeometry::sourceChanged);
        QUrl url = QUrl::fromLocalFile(path);
        url.setQuery("rev=1");
        geometry.setSource(url);
        // Setting the same URL again emits no change.
        geometry.setSource(url);
        QCOMPARE(spy.count(), 1);
        const QByteArray first = geometry.vertexData();
        QVERIFY(QFile::remove(path));
        url.setQuery("rev=2");
        // A new query is a new source, yet the vertices come from the cache keyed by the path,
        // although the file is gone.
        geometry.setSource(url);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(geometry.vertexData(), first);
        // A second instance shares the cached bytes themselves.
        ObjGeometry other;
        other.setSource(url);
        // Both geometries point at the same buffer, so the cache hands out shared bytes rather
        // than copies.
        QCOMPARE(other.vertexData().constData(), first.constData());
    }

    void leastRecentlyUsedGoesFirst() {
        const QByteArray mesh(100, 'x');
        // Budget 250 with 100-byte entries: the third insert would make 300, so the oldest entry,
        // "a", leaves and 200 remain.
        MeshCache cache(250);
        cache.insert("a", mesh, {}, {});
        cache.insert("b", mesh, {}, {});
        cache.insert("c", mesh, {}, {});
        QVERIFY(!cache.contains("a") && cache.contains("b") && cache.contains("c"));
        QCOMPARE(cache.totalBytes(), 200);

        MeshCache touched(250);
        touched.insert("a", mesh, {}, {});
        touched.insert("b", mesh, {}, {});
        // take returns the entry, counts as a use and leaves the entry in place, so "b" becomes
        // the oldest and is evicted.
        QVERIFY(touched.take("a"));
        touched.insert("c", mesh, {}, {});
        QVERIFY(touched.contains("a") && !touched.contains("b") && touched.contains("c"));

        // Exactly the budget stays and pushes out everything else; more is not kept.
        touched.insert("full", QByteArray(250, 'y'), {}, {});
        QCOMPARE(touched.totalBytes(), 250);
        QVERIFY(touched.contains("full") && !touched.contains("a") && !touched.contains("c"));
        // An entry over the budget is refused, and insert returns false without evicting anything.
        QVERIFY(!touched.insert("huge", QByteArray(251, 'z'), {}, {}));
        QVERIFY(!touched.contains("huge") && touched.contains("full"));
        // Replacing an entry counts its size once.
        touched.insert("full", QByteArray(50, 'y'), {}, {});
        QCOMPARE(touched.totalBytes(), 50);
    }

    // Files read ahead on worker threads are shown from the cache, even once gone from disk; a file
    // that fails there is left to the view, which reads it again and reports why.
    void filesReadAheadAreShownWhole() {
        QTemporaryDir dir;
        const QByteArray bytes = bk3dBytes(1, 6, {-1, -1, -1}, {1, 1, 1}, triangles(2));
        QStringList good;
        for (const char* name : {"ahead_mat001.bk3d", "ahead_mat002.bk3d", "ahead_mat003.bk3d"})
            good << writeFile(dir, name, bytes);
        // Claims 6 vertices but holds 3, so it fails with "truncado".
        const QString broken = writeFile(dir, "ahead_mat004.bk3d", bk3dBytes(1, 6, {}, {}, triangles(1)));
        MeshCache& cache = MeshCache::shared();
        cache.readAhead(good + QStringList{broken});
        cache.readAhead(good); // already being read: nothing more
        for (const QString& path : good) {
            // Each entry is taken right after readAhead, with no wait in the test, and take leaves
            // it in place for the view below.
            QVERIFY(cache.take(path));
            QVERIFY(QFile::remove(path));
            ObjGeometry geometry;
            geometry.setSource(QUrl::fromLocalFile(path));
            // The geometry receives the bytes after the 36-byte header, from the cache, after the
            // file has been removed.
            QCOMPARE(geometry.vertexData(), bytes.mid(36));
        }
        // A file that fails during read-ahead is not cached; the view reads it again and logs the
        // reason.
        QVERIFY(!cache.take(broken));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ObjGeometry parse failed.*BK3D truncado"));
        ObjGeometry geometry;
        geometry.setSource(QUrl::fromLocalFile(broken));
        QVERIFY(geometry.vertexData().isEmpty());
        // Reads still running when the cache is cleared finish first.
        cache.readAhead({writeFile(dir, "late.bk3d", bytes)});
        // A total of 0 right after clear means the late read has finished and its result is not
        // kept.
        cache.clear();
        QCOMPARE(cache.totalBytes(), 0);
    }

    void sharedCacheEvictsWithALowerBudget() {
        QTemporaryDir dir;
        // Each one-triangle file decodes to 3 × 24 = 72 bytes, so two fit and the third evicts the
        // first.
        MeshCache::shared().setBudget(2 * 72);
        QStringList paths;
        for (const char* name : {"a.bk3d", "b.bk3d", "c.bk3d"})
            paths << writeFile(dir, name, bk3dBytes(1, 3, {}, {}, triangles(1)));
        ObjGeometry geometry;
        for (const QString& path : paths)
            geometry.setSource(QUrl::fromLocalFile(path));
        QVERIFY(!MeshCache::shared().contains(paths[0]));
        QVERIFY(MeshCache::shared().contains(paths[1]) && MeshCache::shared().contains(paths[2]));
        // The evicted file is read again: gone from disk, it now fails.
        QVERIFY(QFile::remove(paths[0]));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ObjGeometry parse failed"));
        // The evicted file is not in the cache, so it is read from disk again and fails now that
        // it is gone.
        geometry.setSource(QUrl::fromLocalFile(paths[0]));
        QVERIFY(geometry.vertexData().isEmpty());
    }
};

// Unlike the HTTP test, this one creates an application object, which the event-loop waits and
// signal spies run in.
QTEST_MAIN(MeshGeometry)
#include "tst_obj_geometry.moc"
