#include "settings/settings_formats.h"

#include "settings/plain_ini_format.h"
#include "settings/settings_text_file.h"

#include "platform/settings_write_failures.h"

#include <QFileDevice>

namespace {

bool writeSettingsFile(QIODevice& device, const QSettings::SettingsMap& map) {
    // What the name leads to may have become someone else's file since it was checked (a link
    // pointed at a script, its file rewritten): only settings text is written over. Told here, as
    // whoever wrote (the interface's own settings too) may never ask the store how its write went.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file != nullptr && !notSettingsTextBecause(file->fileName()).isEmpty()) {
        SettingsWriteFailures::tell(file->fileName());
        return false;
    }
    return PlainIniFormat::write(device, map);
}

QSettings::Format registered(const QString& extension) {
    return QSettings::registerFormat(extension, &PlainIniFormat::read, &writeSettingsFile,
                                     PlainIniFormat::keyCase);
}

} // namespace

QSettings::Format SettingsFormats::application() {
    static const QSettings::Format format = registered(QStringLiteral("ini"));
    return format;
}

QSettings::Format SettingsFormats::native() {
    static const QSettings::Format format = registered(QStringLiteral("conf"));
    return format;
}
