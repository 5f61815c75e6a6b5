#include "settings/settings_keys.h"

#include "language/interface_language.h"
#include "language/length_units.h"

namespace {
// What the interface's Settings objects keep: Main.qml's "viewer", DocumentFlows.qml's "documents"
// and UpdateCheck.qml's "update" groups.
constexpr QLatin1String kInterfaceKeys[] = {
    QLatin1String("viewer/orthographic"), QLatin1String("viewer/dismissedUpdateVersion"),
    QLatin1String("documents/documentFolder"), QLatin1String("update/host")};
} // namespace

QStringList programSettingsKeys() {
    QStringList keys{InterfaceLanguage::settingsKey, LengthUnits::settingsKey};
    for (QLatin1String key : native_keys::all)
        keys.append(key);
    for (QLatin1String key : kInterfaceKeys)
        keys.append(key);
    return keys;
}
