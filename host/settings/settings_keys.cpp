/*
 * Builds and recognises the keys this program keeps in its settings files. Draft slot keys are
 * made by editorDraftKey and parsed back by editorDraftSlot. isProgramSettingsKey matches a key
 * against the language and units keys, the native store's keys, the interface's keys and the draft
 * slots, ignoring or minding case as the settings files do.
 */
#include "settings/settings_keys.h"

#include "language/interface_language.h"
#include "language/length_units.h"
#include "settings/plain_ini_format.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace {
// What the interface's Settings objects keep: Main.qml's "viewer", DocumentFlows.qml's "documents"
// and UpdateCheck.qml's "update" groups.
constexpr QLatin1String kInterfaceKeys[] = {
    QLatin1String("viewer/orthographic"), QLatin1String("viewer/dismissedUpdateVersion"),
    QLatin1String("documents/documentFolder"), QLatin1String("update/host")};
} // namespace

QString native_keys::editorDraftKey(int slot) {
    // Slot 0 is the bare key and slot 1 becomes "stack/editorDraft2", so a written suffix is never
    // below 2.
    return slot == 0 ? QString(editorDraft) : editorDraft + QString::number(slot + 1);
}

int native_keys::editorDraftSlot(const QString& key) {
    if (!key.startsWith(editorDraft, PlainIniFormat::keyCase))
        return -1;
    const QStringView number = QStringView(key).mid(editorDraft.size());
    if (number.isEmpty())
        return 0;
    bool ok = false;
    // For "stack/editorDraft3" the slot is 2. "stack/editorDraft1", "stack/editorDraft02" and
    // "stack/editorDraftX" all give -1.
    const int n = number.toInt(&ok);
    // only the spelling the writer gives: no sign, no leading zero
    return ok && n >= 2 && QString::number(n) == number ? n - 1 : -1;
}

bool isProgramSettingsKey(const QString& key) {
    const auto same = [&key](QLatin1String known) {
        return key.compare(known, PlainIniFormat::keyCase) == 0;
    };
    return same(InterfaceLanguage::settingsKey) || same(LengthUnits::settingsKey) ||
           std::any_of(std::begin(native_keys::all), std::end(native_keys::all), same) ||
           std::any_of(std::begin(kInterfaceKeys), std::end(kInterfaceKeys), same) ||
           native_keys::editorDraftSlot(key) >= 0;
}
