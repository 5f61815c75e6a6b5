#pragma once

#include "preview/preview_cache.h"

#include <QString>

// Everything on show, kept aside while a document is opened.
struct PreviewShown {
    QString previewPath, lightMeshPath, darkMeshPath, materialMeshesJson;
    double widthMm = 0.0, heightMm = 0.0, lengthMm = 0.0, volumeMm3 = 0.0, fillRatio = 0.0;
};

// What saving and opening a document ask of the preview: the cache of the states' previews, filled
// without putting them on show, the current state shown, and what an open that fails puts back.
class DocumentPreview {
  public:
    // Keyed "<state id>|<resolution>".
    virtual const PreviewCache& previewCache() const = 0;
    virtual PreviewCache& previewCache() = 0;
    virtual QString stateKey() const = 0;
    // The key of a cached preview of this state whose files are still there (the exact key, else the
    // same state at the nearest resolution), or empty; nothing is put on show.
    virtual QString cachedKey(const QString& key) = 0;
    // The current state rendered into the cache under its key, leaving what is on show as it is;
    // false, with the reason reported, when it could not be rendered.
    virtual bool cacheCurrentState() = 0;
    virtual bool renderPreview() = 0;
    // As renderPreview, but false for a state without a key.
    virtual bool ensurePreview() = 0;
    virtual PreviewShown shown() const = 0;
    // As it was, without the re-limiting that new dimensions bring.
    virtual void restoreShown(const PreviewShown& saved) = 0;

  protected:
    ~DocumentPreview() = default;
};
