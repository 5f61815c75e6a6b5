#pragma once

#include <QList>
#include <QString>

class CreatedStacks;
class EngineGpuChoice;
class EngineHandle;
class ErrorReport;
class HistoryUpdates;
class InterfaceLanguage;
class LengthUnits;
class SettingsWriter;
class StatePreview;
class VoxelResolution;

// The calls that start the engine's history anew: a layered stack, a matrix stack, and the discard
// that leaves no stack. A create returns whether the engine took it and its preview is on show.
class StackCreation {
  public:
    // resolution is the current voxel resolution; the settings are written once a create kept its defaults.
    StackCreation(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                  const LengthUnits& units, StatePreview& preview, HistoryUpdates& history,
                  CreatedStacks& stack, EngineGpuChoice& gpu, const VoxelResolution& resolution,
                  SettingsWriter& settings);

    bool createStackFromConfigValues(double widthMm, double lengthMm, int layers, double layerThicknessMm);
    bool createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                           const QList<int>& materialIds, const QString& label);
    bool createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                               const QString& cellsJson, double widthMm, double lengthMm);
    // A fresh engine without a stack; false when none could be made.
    bool discardCurrentStack();

  private:
    EngineHandle& engine_;
    ErrorReport& errors_;
    const InterfaceLanguage& language_;
    const LengthUnits& units_;
    StatePreview& preview_;
    HistoryUpdates& history_;
    CreatedStacks& stack_;
    EngineGpuChoice& gpu_;
    const VoxelResolution& resolution_;
    SettingsWriter& settings_;
};
