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

// Failures told on this thread so far: a write the format refused is told by the format, and the
// store's own status after that write says the same once more.
thread_local quint64 toldHere = 0;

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
    ++toldHere;
    for (const SettingsWriteFailures* listener : l.all)
        listener->listener_(file);
}

quint64 SettingsWriteFailures::toldOnThisThread() {
    return toldHere;
}
