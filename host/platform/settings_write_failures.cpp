#include "platform/settings_write_failures.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The format's writer is a plain function that QSettings may call on any thread: the listeners are
// the one thing it can reach.
struct Listeners {
    QMutex mutex;
    QList<const SettingsWriteFailures*> all;
};

Listeners& listeners() {
    static Listeners instance;
    return instance;
}

} // namespace

SettingsWriteFailures::SettingsWriteFailures(Listener listener) : listener_(std::move(listener)) {
    Listeners& l = listeners();
    const QMutexLocker lock(&l.mutex);
    l.all.append(this);
}

SettingsWriteFailures::~SettingsWriteFailures() {
    Listeners& l = listeners();
    const QMutexLocker lock(&l.mutex);
    l.all.removeOne(this);
}

void SettingsWriteFailures::tell(const QString& file) {
    Listeners& l = listeners();
    const QMutexLocker lock(&l.mutex);
    for (const SettingsWriteFailures* listener : l.all)
        listener->listener_(file);
}

void SettingsWriteFailures::sync(QSettings& store) {
    store.sync();
    // A file the format could not read is not written over either: its FormatError is a refusal too.
    if (store.status() != QSettings::NoError)
        tell(store.fileName());
}
