#pragma once

#include <QSettings>
#include <QString>

#include <functional>

// Where a settings file that could not be written is told. QSettings calls a format's writer without
// its caller's context and tells no failure unless asked, so the writer tells its failures here, and
// so do the stores whose lock could not be taken (a full disk refuses the lock's bytes too). Whoever
// wants to hear of them listens while an object of this class lives. Listeners are told on the
// thread that wrote, maybe while the store is still locked: they must not open the settings there.
class SettingsWriteFailures {
  public:
    using Listener = std::function<void(const QString& file)>;

    explicit SettingsWriteFailures(Listener listener);
    ~SettingsWriteFailures();
    SettingsWriteFailures(const SettingsWriteFailures&) = delete;
    SettingsWriteFailures& operator=(const SettingsWriteFailures&) = delete;

    // Tells every listener that the file could not be written.
    static void tell(const QString& file);
    // Writes what the store holds and not its file yet, and tells when that failed.
    static void sync(QSettings& store);

  private:
    Listener listener_;
};
