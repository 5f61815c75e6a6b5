// One mesh reader (BK3D or OBJ, chosen when building) on arbitrary file contents, with a small
// budget so that a mesh the reader should have refused shows up against libFuzzer's memory limit.
#include "geometry/decoded_mesh.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace {

constexpr qint64 budget = qint64{64} << 20;

const QString& meshPath() {
#ifdef BRAKMOR_FUZZ_BK3D
    static const QString path = QDir::tempPath() + QStringLiteral("/brakmor-fuzz-%1.bk3d").arg(getpid());
#else
    static const QString path = QDir::tempPath() + QStringLiteral("/brakmor-fuzz-%1.obj").arg(getpid());
#endif
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(meshPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    DecodedMesh mesh;
    QString error;
#ifdef BRAKMOR_FUZZ_BK3D
    readBk3dFile(meshPath(), mesh, error, budget);
#else
    readObjFile(meshPath(), mesh, error, budget);
#endif
    return 0;
}
