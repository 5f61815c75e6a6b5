#pragma once

// Creates the per-user application configuration folder and makes it the home of INI settings, which
// the application's default settings store then uses.
void configureSettingsLocation();
