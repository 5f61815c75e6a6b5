#pragma once

#include <QSettings>
#include <QString>

#include <functional>

// Where a settings file that could not be written is told, the one teller of that. QSettings tells no
// failure unless asked: a store synced through sync() is asked once, after its write, whether its
// lock or its text was refused (a full disk refuses either), and that one failure is told here. The
// format tells here itself when it refuses a file that is no longer settings text, whichever store
// wrote (the interface's too), and sync() then does not tell it again. Whoever wants to hear of them listens
// while an object of this class lives. Listeners are told on the thread that wrote: they must not
// open the settings there.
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
