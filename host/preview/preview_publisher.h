#pragma once

#include "operations/parameter_limits.h"
#include "operations/stack_config.h"
#include "operations/state_preview.h"
#include "operations/voxel_resolution.h"
#include "preview/document_preview.h"
#include "preview/preview_cache.h"

#include <QObject>
#include <QString>

#include <optional>

class EngineHandle;
class ErrorReport;

// What the interface shows of the engine's current state: the preview image, the mesh list, the
// occupied dimensions and the material statistics, with the cache of earlier states' previews.
class PreviewPublisher : public QObject, public StatePreview, public DocumentPreview {
    Q_OBJECT

  public:
    // resolution is the current voxel resolution.
    PreviewPublisher(const EngineHandle& engine, ErrorReport& errors, QString previewFolder,
                     const VoxelResolution& resolution);

    const QString& previewPath() const { return previewPath_; }
    const QString& lightMeshPath() const { return lightMeshPath_; }
    const QString& darkMeshPath() const { return darkMeshPath_; }
    const QString& materialMeshesJson() const { return materialMeshesJson_; }
    double currentWidthMm() const { return currentWidthMm_; }
    double currentHeightMm() const { return currentHeightMm_; }
    double currentLengthMm() const { return currentLengthMm_; }
    double currentMaterialVolumeMm3() const { return currentMaterialVolumeMm3_; }
    double currentMaterialFillRatio() const { return currentMaterialFillRatio_; }
    CrossSection crossSection() const override { return {currentWidthMm_, currentHeightMm_}; }
    quint64 previewCounter() const { return previewCounter_; }

    // Keyed "<state id>|<resolution>".
    const PreviewCache& previewCache() const override { return previewCache_; }
    PreviewCache& previewCache() override { return previewCache_; }
    QString stateKey() const override;
    int previewMaxDim() const override;

    // The current state from the cache (the exact key, else the same state at the nearest resolution),
    // else rendered; false leaves nothing of an earlier state on show.
    bool renderPreview() override;
    // As renderPreview, but false for a state without a key.
    bool ensurePreview() override;
    void setCurrentDimensions(double width, double height, double length) override;
    void forgetCachedStates() override { previewCache_.clear(); }
    QString cachedKey(const QString& key) override;
    bool cacheCurrentState() override;

    // No stack: nothing on show and no statistics.
    void discard() override;
    PreviewShown shown() const override;
    // As it was, without the re-limiting that new dimensions bring.
    void restoreShown(const PreviewShown& saved) override;

  signals:
    void previewPathChanged();
    void lightMeshPathChanged();
    void darkMeshPathChanged();
    void materialMeshesJsonChanged();
    void currentDimensionsChanged();
    void currentMaterialStatsChanged();

  private:
    // A state's mesh list, exported but not yet on show.
    struct ExportedMeshes {
        QString json;
        int requested = 0, used = 0;
        qsizetype materials = 0;
    };
    // Tries the export sizes in turn and, for a state about to be shown, starts reading the files for
    // the view; nullopt when every size failed.
    std::optional<ExportedMeshes> exportMeshes(bool forView);
    // A new file name in the preview folder for this render, or empty without a folder.
    QString newPreviewImagePath();
    void publishMeshes(const ExportedMeshes& meshes);
    bool syncMaterialStats();
    void setMaterialStats(double volumeMm3, double fillRatio);
    bool restoreFromCache(const QString& key);
    bool applyCacheEntry(const QString& key, PreviewCacheEntry entry);
    void storeCacheEntry(const QString& key);
    void setPreviewPath(const QString& value);
    void setMaterialMeshesJson(const QString& value);
    void setSingleMeshPaths(const QString& light, const QString& dark);
    void withdrawPreview();

    const EngineHandle& engine_;
    ErrorReport& errors_;
    QString previewFolder_;
    const VoxelResolution& resolution_;
    QString previewPath_;
    QString lightMeshPath_;
    QString darkMeshPath_;
    QString materialMeshesJson_ = QStringLiteral("[]");
    // Before any stack: the first start's stack, every cell filled.
    double currentWidthMm_ = StackDefaults{}.widthMm;
    double currentHeightMm_ = StackDefaults::firstHeightMm;
    double currentLengthMm_ = StackDefaults{}.lengthMm;
    double currentMaterialVolumeMm3_ = currentWidthMm_ * currentHeightMm_ * currentLengthMm_;
    double currentMaterialFillRatio_ = 1.0;
    quint64 previewCounter_ = 0;
    PreviewCache previewCache_;
};
