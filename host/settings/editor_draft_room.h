#pragma once

#include "settings/native_settings.h"
#include "settings/plain_ini_format.h"

#include <QString>

// The room the editor's stored drafts take in the native settings. Each one is a window's unsaved
// matrix, and the file that holds them must stay one the next start reads: the drafts are held to a
// count and a size well within the reader's bound. A draft that would pass them makes room by
// dropping the oldest of the other windows' drafts, and how many went is kept for the next start to
// tell. Oldest means least recently written; drafts written by earlier versions count as the oldest.
class EditorDraftRoom {
  public:
    static constexpr int kMaxDrafts = 8;
    // As written in the file: eight drafts of a full 256 x 256 matrix fit (about 131 KB each).
    static constexpr qint64 kMaxBytes = 3ll * 512 * 1024;
    // The matrix of the last stack, written beside the drafts: 256 x 256 ids of up to three digits.
    static constexpr qint64 kMatrixBytes = 256ll * 256 * 4;
    static_assert(kMaxBytes + kMatrixBytes < PlainIniFormat::kMaxBytes / 2,
                  "the stored drafts leave half the reader's bound to spare");

    // Makes room in store for text in slot (the draft there now is replaced, so it takes none):
    // false, and nothing changed, when text alone passes the size. Run before the draft is written.
    static bool makeRoom(NativeSettings& store, int slot, const QString& text);
    // The slot was written (the newest now) or cleared.
    static void noteWritten(NativeSettings& store, int slot);
    static void noteCleared(NativeSettings& store, int slot);
    // How many drafts were dropped since the last start; forgotten once read.
    static int takeDroppedCount(NativeSettings& store);
};
