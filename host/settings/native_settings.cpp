/*
 * Opens the platform store under the organization name and "Native", or else the INI file that
 * nativeSettingsFile gives.
 */
#include "settings/native_settings.h"

#include "settings/settings_location.h"

#include <brakmor_version.h>

#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
NativeSettings::NativeSettings()
    : QSettings(QStringLiteral(BRAKMOR_ORGANIZATION_NAME), QStringLiteral("Native")) {}
#else
NativeSettings::NativeSettings() : SettingsStore(nativeSettingsFile()) {}
#endif
