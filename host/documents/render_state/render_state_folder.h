#pragma once

#include "platform/file_access.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <limits>
#include <optional>

// The folder beside a document that holds copies of its cached previews: "<folder>/<base>.renderstate".
QString renderStatePath(const QString& documentPath);

// A "file://" text becomes its local file; a relative path is taken against baseFolder; the result is
// cleaned. Empty for an empty text.
QString resolvePath(const QString& baseFolder, const QString& text);

// First 16 lower-case hex digits of the SHA-1 of the key's UTF-8 bytes.
QString renderStateNameStem(const QString& cacheKey);

// Documents of one folder that differ only in their suffix ("bar.kelm", "bar.stack") share one
// render-state folder; each one's copies carry a tag of its own file name: the first 8 hex digits of
// the SHA-1 of that name's UTF-8 bytes.
QString renderStateDocumentTag(const QString& documentFileName);
// The name stem of a document's copy of the preview under cacheKey: "<key stem>_<document tag>".
QString renderStateCopyStem(const QString& cacheKey, const QString& documentFileName);
// The document tag a copy's name carries; empty for names of earlier versions, which carry none.
QString renderStateFileTag(const QString& fileName);
// The other documents beside documentPath whose render-state folder is its own.
QStringList documentsSharingRenderState(const QString& documentPath);

// The voxel counts of one step's grid, as its document gives them, and for the stack's step the most
// boxes one material's mesh of the untouched layer stack holds.
struct StepGrid {
    quint32 nx = 0;
    quint32 ny = 0;
    quint32 nz = 0;
    quint32 seedBoxes = 0;
};
// The largest BK3D file the mesh export writes for one material of the grid at the mesh resolution:
// one quad (two triangles of 24-byte vertices) per voxel face of the reduced grid, and six per box of
// an untouched layer stack.
qint64 largestMeshFileBytes(StepGrid grid, int meshResolution);
// The largest preview image the engine writes for the grid: a PNG of 2 nx x 2 ny pixels of four bytes,
// each row behind its filter byte, stored uncompressed at worst, with the file's framing.
qint64 largestPreviewFileBytes(StepGrid grid);

// How a copy into a render-state folder is made: of a source no larger than maxBytes (read no further
// than that, as a file can grow), with the document's permissions, group and ACL (none: the defaults new
// files get), given before its first byte.
struct CopyRule {
    qint64 maxBytes = std::numeric_limits<qint64>::max();
    std::optional<FileAccess> access;
};

// Copies a regular file into folder as nameStem + "." + its lower-case suffix ("bin" without one).
// Returns the copy's absolute path, or empty on failure; a source that already is the copy is kept.
QString copyIntoDir(const QString& sourceFile, const QString& folder, const QString& nameStem,
                    const CopyRule& rule = {});

// The permissions, owner, group and ACL a document's render-state folder and its files take: the
// document's own, as the writer gives a replaced file.
// Nothing for a document not written yet, which gets the defaults, as do they; nor on Windows, where
// files follow the folder they are in.
std::optional<FileAccess> documentAccess(const QString& documentPath);
// A folder for files of this access: searchable wherever it is readable, by its ACL too.
FileAccess folderAccess(const FileAccess& files);
// Makes the folder if need be and gives it the access for files of these, when given (a setgid bit
// stays); false when it cannot be made or is no plain folder.
bool makeRenderStateFolder(const QString& folder, const std::optional<FileAccess>& files);

// The folder exists as a real folder, not a link that could lead elsewhere.
bool isPlainFolder(const QString& folder);

// A name read from a document: the regular file (no link, device or pipe) it names directly inside
// folder, or empty. Absolute paths, URLs and names that climb out of the folder are refused.
QString storedFileInFolder(const QString& folder, const QString& name);

// First 8 lower-case hex digits of the SHA-1 of a file's identity: its absolute path, size and
// modification time. The preview files a render writes are never written again, so another tag means
// other content; reading the bytes of every mesh on every save would cost as much as the save.
QString renderStateSourceTag(const QFileInfo& file);

// Copies a preview file into folder under a name of its own source: "<nameStem>_<source tag>_<kind>.<ext>",
// so a copy of another render never takes the name of a copy a saved document names. A copy of the same
// source already there is kept, as is a source that already is this document's copy of that kind in
// the folder; a new copy is added to made. Returns the copy's path, or empty, also for a source larger
// than the rule takes.
QString copyUnderSourceName(const QString& sourceFile, const QString& folder, const QString& nameStem,
                            const QString& kind, QStringList* made, const CopyRule& rule = {});

// Names this program gives its copies: "<16 hex>[_<8 hex>[_<8 hex>]]_preview|_light|_dark|_mesh_<n>.<ext>".
bool isRenderStateFileName(const QString& fileName);
