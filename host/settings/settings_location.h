#pragma once

#include <QString>

// Makes the plain INI format the home of the settings: the application's default settings store in
// the per-user application configuration folder (created here), and the native settings in the file
// Qt's native format keeps where that is an INI file.
void configureSettingsLocation();

// The folder of the application's INI settings: the per-user application configuration folder, or
// Qt's own INI folder (the generic configuration folder) where there is none.
QString applicationSettingsFolder();

// The file QSettings writes for the organisation and the application in folder.
QString settingsFileIn(const QString& folder, const QString& application, const QString& extension);
// The application settings' file, and the native settings' where those are an INI file.
QString applicationSettingsFile();
QString nativeSettingsFile();
