#pragma once

#include "operations/grid_size.h"
#include "operations/operation_parameters.h"
#include "operations/stack_config.h"

#include <QList>
#include <QString>

// Every key of the native settings store, as the controller's parts hold them.
struct StoredSettings {
    StackDefaults defaults;
    QString defaultRecipePath;
    int resolution = defaultResolution;
    bool useGpu = false;
    OperationParameters::Values parameters;
    MatrixConfig matrix;
    // The width and length the editor shows the matrix with, which an opened document may have given.
    BarSize bar;
};

// The native settings store ("Brakmor"/"Native", see NativeSettings): read once at start, rewritten
// whole after every change, and the stack editor's draft beside it.
class ControllerSettings {
  public:
    // The stored values, each held to its rule; a missing key keeps the value given in current. The
    // matrix's cells are read only with exactly columns x rows of them (cellsRead), and its bar only
    // with them (else the defaults' size).
    static StoredSettings load(const StoredSettings& current, bool* cellsRead);
    // Where a document is saved when none has been chosen yet.
    static QString defaultRecipePath();
    static void save(const StoredSettings& values);

    // Drafts by slot: slot 0 is the key every start restores; the others keep the unsaved work of
    // windows on the same settings whose slot another window had taken. A negative slot holds none.
    static bool saveStackEditorDraft(const QString& json, int slot = 0);
    static QString loadStackEditorDraft(int slot = 0);
    static void clearStackEditorDraft(int slot = 0);
    // The slots that hold a draft, lowest first.
    static QList<int> storedEditorDraftSlots();
    // How many drafts of other windows were dropped to keep the stored ones within their room since
    // the last start; forgotten once read.
    static int takeDroppedEditorDrafts();
};
