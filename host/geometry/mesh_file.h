#pragma once

#include "geometry/decoded_mesh.h"

#include <QString>

// One mesh file read as the view reads it: BK3D when the suffix says so, else Wavefront OBJ.
struct MeshFile {
    enum class Outcome { Read, Failed, Empty };
    Outcome outcome = Outcome::Failed;
    bool bk3d = false;
    DecodedMesh mesh;
    QString error; // the reader's reason when Failed

    // A mesh of more than maxBytes vertex bytes fails before they are allocated, and so does one the
    // machine has no memory for.
    static MeshFile read(const QString& path, qint64 maxBytes);
};
