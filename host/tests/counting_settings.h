#pragma once

#include "operations/settings_writer.h"

// Settings writes counted, never made.
struct CountingSettings final : SettingsWriter {
    int saves = 0;
    void saveSettings() override { ++saves; }
};
