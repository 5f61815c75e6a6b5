#pragma once

#include <QString>

// The folder beside a document that holds copies of its cached previews: "<folder>/<base>.renderstate".
QString renderStatePath(const QString& documentPath);

// A "file://" text becomes its local file; a relative path is taken against baseFolder; the result is
// cleaned. Empty for an empty text.
QString resolvePath(const QString& baseFolder, const QString& text);

// First 16 lower-case hex digits of the SHA-1 of the key's UTF-8 bytes.
QString renderStateNameStem(const QString& cacheKey);

// Copies a regular file into folder as nameStem + "." + its lower-case suffix ("bin" without one).
// Returns the copy's absolute path, or empty on failure; a source that already is the copy is kept.
QString copyIntoDir(const QString& sourceFile, const QString& folder, const QString& nameStem);

// The folder exists as a real folder, not a link that could lead elsewhere.
bool isPlainFolder(const QString& folder);

// A name read from a document: the regular file (no link, device or pipe) it names directly inside
// folder, or empty. Absolute paths, URLs and names that climb out of the folder are refused.
QString storedFileInFolder(const QString& folder, const QString& name);

// Names this program gives its copies: "<16 hex>_preview|_light|_dark|_mesh_<n>.<ext>".
bool isRenderStateFileName(const QString& fileName);
