#include "geometry/mesh_file.h"

#include <QFileInfo>

#include <new>

MeshFile MeshFile::read(const QString& path, qint64 maxBytes) {
    MeshFile file;
    file.bk3d = QFileInfo(path).suffix().compare(QLatin1String("bk3d"), Qt::CaseInsensitive) == 0;
    try {
        const bool ok = file.bk3d ? readBk3dFile(path, file.mesh, file.error, maxBytes)
                                  : readObjFile(path, file.mesh, file.error, maxBytes);
        if (ok)
            file.outcome = file.mesh.vertexCount() == 0 ? Outcome::Empty : Outcome::Read;
    } catch (const std::bad_alloc&) {
        // A mesh within the budget can still meet a machine without that much memory to spare.
        file.mesh = DecodedMesh{};
        file.error = QStringLiteral("memoria insuficiente");
        file.outcome = Outcome::Failed;
    }
    return file;
}
