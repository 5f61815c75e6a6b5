/*
 * Binds the settings store to the application settings file.
 */
#include "settings/application_settings.h"

#include "settings/settings_location.h"

ApplicationSettings::ApplicationSettings() : SettingsStore(applicationSettingsFile()) {}
