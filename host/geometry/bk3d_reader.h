#pragma once

#include "geometry/decoded_mesh.h"

#include <QFile>
#include <QString>

// One BK3D file in two steps: open() checks the header against the file's size, readVertices() takes
// the vertices that follow it. Another process may cut or grow the file in between.
class Bk3dReader {
  public:
    static constexpr qint64 kHeaderSize = 36;

    // False with the reason in error.
    bool open(const QString& path, QString& error);
    // The header's bounds and vertex block; a mesh of more than maxBytes vertex bytes is refused
    // before they are allocated, and a file shorter than open() measured is refused too.
    bool readVertices(DecodedMesh& mesh, QString& error, qint64 maxBytes);

  private:
    QFile file_;
    char header_[kHeaderSize] = {};
    qint32 count_ = 0;
};
