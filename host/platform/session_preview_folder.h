#pragma once

#include <QString>

// The folder of this process's preview images and mesh sets inside the private temporary folder,
// "previews-<process id>-<6 letters>". It is marked live by a lock on the file "live.lock" inside it,
// held while the object lives (and let go by the system when the process ends), so that another
// instance, also one in another process-id namespace, leaves it alone. Before it is made, the preview
// folders no live process holds are removed, with the loose preview files of earlier versions.
class SessionPreviewFolder {
  public:
    explicit SessionPreviewFolder(const QString& privateFolder);
    ~SessionPreviewFolder();
    SessionPreviewFolder(const SessionPreviewFolder&) = delete;
    SessionPreviewFolder& operator=(const SessionPreviewFolder&) = delete;

    // Empty when there is no private folder or no folder could be made in it.
    const QString& path() const { return path_; }

    static constexpr QLatin1String kLockFileName{"live.lock"};

  private:
    QString path_;
#ifdef Q_OS_WIN
    void* lock_ = nullptr;
#else
    int lock_ = -1;
#endif
};
