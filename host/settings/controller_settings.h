#pragma once

#include "operations/grid_size.h"
#include "operations/operation_parameters.h"
#include "operations/stack_config.h"

#include <QString>

// Every key of the native settings store, as the controller's parts hold them.
struct StoredSettings {
    StackDefaults defaults;
    QString defaultRecipePath;
    int resolution = defaultResolution;
    bool useGpu = false;
    OperationParameters::Values parameters;
    MatrixConfig matrix;
};

// The native settings store ("Brakmor"/"Native", see NativeSettings): read once at start, rewritten
// whole after every change, and the stack editor's draft beside it.
class ControllerSettings {
  public:
    // The stored values, each held to its rule; a missing key keeps the value given in current. The
    // matrix's cells are read only with exactly columns x rows of them (cellsRead).
    static StoredSettings load(const StoredSettings& current, bool* cellsRead);
    // Where a document is saved when none has been chosen yet.
    static QString defaultRecipePath();
    static void save(const StoredSettings& values);

    static bool saveStackEditorDraft(const QString& json);
    static QString loadStackEditorDraft();
    static void clearStackEditorDraft();
};
