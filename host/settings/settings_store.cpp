/*
 * Keeps an in-memory view of one settings file. values() reads the file on first use. setValue and
 * remove edit that view and also record the change in changed_ and removed_. sync() hands both
 * records to SettingsFile::change and then drops the view, so the next read sees what others
 * wrote. The destructor syncs, so pending changes are written when the store goes.
 */
#include "settings/settings_store.h"

namespace {

void removeBelow(QSettings::SettingsMap& map, const QString& prefix) {
    // erase returns the following entry, so nothing is skipped; an empty prefix empties the map.
    for (auto it = map.begin(); it != map.end();)
        it = isSettingsKeyOrBelow(it.key(), prefix) ? map.erase(it) : std::next(it);
}

// A key as QSettings takes it: no slash at either end, none twice.
QString cleanKey(QAnyStringView key) {
    QString text = key.toString();
    // "//a///b/" becomes "a/b".
    while (text.contains(QStringLiteral("//")))
        text.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

SettingsStore::SettingsStore(const QString& path) : file_(path) {}

SettingsStore::~SettingsStore() {
    sync();
}

QSettings::SettingsMap& SettingsStore::values() const {
    // Reads the file after construction and after each sync.
    if (!values_)
        values_ = file_.read();
    return *values_;
}

QString SettingsStore::fullKey(QAnyStringView key) const {
    const QString clean = cleanKey(key);
    // With group "g", key "/k/" gives "g/k" and an empty key gives "g".
    return group_.isEmpty() ? clean : clean.isEmpty() ? group_ : group_ + QLatin1Char('/') + clean;
}

QVariant SettingsStore::value(QAnyStringView key, const QVariant& fallback) const {
    return values().value(fullKey(key), fallback);
}

bool SettingsStore::contains(QAnyStringView key) const {
    return values().contains(fullKey(key));
}

void SettingsStore::setValue(QAnyStringView key, const QVariant& value) {
    const QString full = fullKey(key);
    values().insert(full, value);
    changed_.insert(full, value);
}

void SettingsStore::setChanged(QAnyStringView key, const QVariant& value) {
    // Compares the values as text, so 3 and "3" count as equal and nothing is recorded.
    if (!contains(key) || this->value(key).toString() != value.toString())
        setValue(key, value);
}

void SettingsStore::remove(QAnyStringView key) {
    const QString full = fullKey(key);
    removeBelow(values(), full);
    removeBelow(changed_, full);
    // Recorded even for a key only the file holds, so change() drops it on disk. A later setValue
    // still wins there, because change() applies values after removals.
    removed_.append(full);
}

void SettingsStore::clear() {
    values_ = QSettings::SettingsMap();
    changed_.clear();
    // Every key is below "", so change() drops all of the file's keys.
    removed_ = QStringList{QString()};
}

void SettingsStore::beginGroup(QAnyStringView prefix) {
    group_ = fullKey(prefix);
}

void SettingsStore::endGroup() {
    const qsizetype slash = group_.lastIndexOf(QLatin1Char('/'));
    // Drops one level: "a/b" becomes "a".
    group_ = slash < 0 ? QString() : group_.left(slash);
}

QStringList SettingsStore::allKeys() const {
    QStringList keys;
    const QSettings::SettingsMap& all = values();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (it.key() != group_ && isSettingsKeyOrBelow(it.key(), group_))
            keys.append(group_.isEmpty() ? it.key() : it.key().sliced(group_.size() + 1));
    return keys;
}

QStringList SettingsStore::childKeys() const {
    QStringList keys = allKeys();
    keys.removeIf([](const QString& key) { return key.contains(QLatin1Char('/')); });
    return keys;
}

void SettingsStore::sync() {
    // With nothing pending the file is not touched.
    if (changed_.isEmpty() && removed_.isEmpty())
        return;
    if (!file_.change(changed_, removed_))
        status_ = QSettings::AccessError;
    // Cleared even after a refused write, so those changes are not tried again.
    changed_.clear();
    removed_.clear();
    // Read again when next asked: others' keys may have changed meanwhile.
    values_.reset();
}
