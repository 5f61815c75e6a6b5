#pragma once

// What a part that keeps a setting asks once it changed one: the settings written anew.
class SettingsWriter {
  public:
    virtual void saveSettings() = 0;

  protected:
    ~SettingsWriter() = default;
};
