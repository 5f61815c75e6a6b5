#pragma once

#include <QSettings>
#include <QString>

#include <functional>

// Where a settings file that could not be written is told, the one teller of that. The host's stores
// tell here themselves when a write of theirs is refused (its lock, its folder, its text, a full disk),
// whoever asked for it (the interface's own keys too), as does the QSettings format when it refuses a
// file that is no longer settings text. QSettings tells no other failure unless asked: a store synced
// through sync() is asked once, after its write, and a failure not told yet is told then. Whoever wants
// to hear of them listens while an object of this class lives. Listeners are told on the thread that
// wrote: they must not open the settings there.
class SettingsWriteFailures {
  public:
    using Listener = std::function<void(const QString& file)>;

    explicit SettingsWriteFailures(Listener listener);
    ~SettingsWriteFailures();
    SettingsWriteFailures(const SettingsWriteFailures&) = delete;
    SettingsWriteFailures& operator=(const SettingsWriteFailures&) = delete;

    // Tells every listener that the file could not be written.
    static void tell(const QString& file);
    // Writes what the store (a QSettings, or one with its sync, status and fileName) holds and not its
    // file yet, and tells when that failed.
    template <class Store> static void sync(Store& store) {
        const quint64 before = toldOnThisThread();
        store.sync();
        if (store.status() == QSettings::AccessError && toldOnThisThread() == before)
            tell(store.fileName());
    }

  private:
    // Failures told on this thread so far.
    static quint64 toldOnThisThread();

    Listener listener_;
};
