// What a document save leaves on disk: the file at the document's name, its mode, links and locks.
#include "change_time.h"
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "documents/document_file_writer.h"
#include "documents/document_lock.h"
#include "documents/document_store.h"
#include "documents/render_state/render_state_folder.h"
#include "file_acl.h"
#include "other_user.h"
#include "platform/file_names.h"
#include "platform/text_files.h"
#include "preview/preview_cache.h"
#include "test_environment.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <brakmor_engine.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct stat statOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// A group of this process other than the file's own, or -1 when it has only one.
gid_t otherGroupOf(gid_t current) {
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != current)
            return groups[i];
    // The superuser may give a file any group.
    return ::geteuid() == 0 ? current + 1 : static_cast<gid_t>(-1);
}

// The events of one folder's entries, by name, while it lives.
class FolderEvents {
  public:
    explicit FolderEvents(const QString& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                            IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB);
    }
    ~FolderEvents() { ::close(fd_); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // The names that had events, in the order of their first.
    QStringList names() {
        of(QString());
        QStringList out;
        for (const auto& [file, mask] : events_)
            if (!out.contains(file))
                out.append(file);
        return out;
    }

    // Each event on name, as IN_ masks in order.
    QList<uint32_t> of(const QString& name) {
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0)
                    events_.append({QFile::decodeName(event->name), event->mask});
                p += sizeof(inotify_event) + event->len;
            }
        }
        QList<uint32_t> out;
        for (const auto& [file, mask] : events_)
            if (file == name)
                out.append(mask);
        return out;
    }

  private:
    int fd_ = -1;
    QList<std::pair<QString, uint32_t>> events_;
};
// Whether the file's mode and group came before its first byte: its first change of attributes
// before its first write.
bool modeBeforeFirstByte(const QList<uint32_t>& events) {
    const auto first = [&](uint32_t mask) {
        return std::find_if(events.begin(), events.end(), [mask](uint32_t e) { return (e & mask) != 0; }) -
               events.begin();
    };
    return first(IN_ATTRIB) < first(IN_MODIFY);
}

// Turns this process, a child just forked, into the user's of that group alone, for good.
bool becomeUser(uid_t user, gid_t group) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0 &&
           ::setresuid(user, user, user) == 0;
}
// ... into nobody's.
bool becomeNobody() {
    return becomeUser(65534, 65534);
}

// Another user (nobody) watching a folder, as a process of its own: each staged file made there is
// opened at once, for appending where it may, else for reading. What it managed is told at the end: 'w' for
// each open for appending, 'r' for each for reading.
class OtherUserWatch {
  public:
    explicit OtherUserWatch(const QString& folder) {
        const QByteArray base = QFile::encodeName(folder) + '/';
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(report_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork from here on.
            if (!becomeNobody())
                ::_exit(2);
            const int events = ::inotify_init1(IN_CLOEXEC);
            if (events < 0 || ::inotify_add_watch(events, base.constData(), IN_CREATE) < 0)
                ::_exit(3);
            if (::write(ready[1], "k", 1) != 1)
                ::_exit(4);
            alignas(inotify_event) char buffer[4096];
            char name[4096];
            for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;) {
                for (char* p = buffer; p < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(p);
                    p += sizeof(inotify_event) + event->len;
                    if (event->len == 0 || size_t(base.size()) + event->len >= sizeof name ||
                        std::strstr(event->name, ".saving-") == nullptr)
                        continue;
                    std::memcpy(name, base.constData(), size_t(base.size()));
                    std::memcpy(name + base.size(), event->name, event->len);
                    int fd = ::open(name, O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
                    char what = 'w';
                    if (fd < 0) {
                        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                        what = 'r';
                    }
                    if (fd >= 0 && ::write(report_[1], &what, 1) == 1)
                        ::close(fd);
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char ok = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'k';
        ::close(ready[0]);
        ::close(report_[1]);
    }
    ~OtherUserWatch() { stop(); }
    OtherUserWatch(const OtherUserWatch&) = delete;
    OtherUserWatch& operator=(const OtherUserWatch&) = delete;

    bool ready() const { return ready_; }
    // What it opened, once it is stopped.
    QByteArray stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            char buffer[256];
            for (ssize_t n; (n = ::read(report_[0], buffer, sizeof buffer)) > 0;)
                opened_.append(buffer, n);
            ::close(report_[0]);
        }
        return opened_;
    }

  private:
    pid_t pid_ = -1;
    int report_[2] = {-1, -1};
    bool ready_ = false;
    QByteArray opened_;
};

// Runs what in a child process as the user of that group (only calls safe after a fork); its exit
// code, or -1.
template <typename What> int asUser(uid_t user, gid_t group, What what) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(becomeUser(user, group) ? what() : 100);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
template <typename What> int asNobody(What what) {
    return asUser(65534, 65534, what);
}

// Whether the user of that group may open path so.
bool userOpens(uid_t user, gid_t group, const QString& path, int flags) {
    const QByteArray name = QFile::encodeName(path);
    return asUser(user, group,
                  [&] { return ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK) >= 0 ? 0 : 1; }) == 0;
}
bool nobodyOpens(const QString& path, int flags) {
    return userOpens(65534, 65534, path, flags);
}

// The locks of files taken from elsewhere as another process's would be, by this user or by nobody
// (who may only read them, or makes them first where they are not there), while it lives.
class OtherLock {
  public:
    OtherLock(const QString& path, bool byNobody) : OtherLock(QStringList{path}, byNobody) {}
    OtherLock(const QStringList& paths, bool byNobody) {
        QList<QByteArray> names;
        for (const QString& path : paths)
            names.append(QFile::encodeName(path));
        if (!byNobody) {
            fd_ = ::open(names.first().constData(), O_RDONLY | O_CLOEXEC);
            held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
            return;
        }
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            char what = 'n';
            if (becomeNobody()) {
                what = 'k';
                for (const QByteArray& name : names) {
                    const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
                    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                        what = 'n';
                }
            }
            if (::write(ready[1], &what, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char what = 0;
        held_ = pid_ > 0 && ::read(ready[0], &what, 1) == 1 && what == 'k';
        ::close(ready[0]);
    }
    ~OtherLock() {
        if (fd_ >= 0)
            ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    OtherLock(const OtherLock&) = delete;
    OtherLock& operator=(const OtherLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    pid_t pid_ = -1;
    bool held_ = false;
};

// A small disk of its own (a tmpfs at folder, the superuser's), filled up but for leftPages pages of
// 4096 bytes; gone with it.
class FullTmpfs {
  public:
    explicit FullTmpfs(const QString& folder, qint64 leftPages = 0,
                       const char* options = "size=256k,mode=0755")
        : folder_(QFile::encodeName(folder)) {
        if (!QDir().mkpath(folder) || ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options) != 0)
            return;
        mounted_ = true;
        const int fd = ::open((folder_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        struct stat filled {};
        if (fd >= 0 && leftPages > 0 && ::fstat(fd, &filled) == 0)
            mounted_ = ::ftruncate(fd, filled.st_size - leftPages * 4096) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~FullTmpfs() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;
    bool mounted() const { return mounted_; }

  private:
    QByteArray folder_;
    bool mounted_ = false;
};

// A folder "shared" of the superuser's in dir (which others may pass), of this mode and group; empty
// when it cannot be made so.
QString sharedFolder(const QTemporaryDir& dir, mode_t mode, gid_t group) {
    const QString folder = dir.filePath("shared");
    const bool made = ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0 &&
                      QDir().mkpath(folder) &&
                      ::chown(QFile::encodeName(folder).constData(), 0, group) == 0 &&
                      ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
    return made ? folder : QString();
}

// A saved document of the small stack, and the controller left on it.
bool saveSmallStack(AppController& c, const QString& path) {
    return createSmallStack(c) && c.saveRecipeAsPath(path);
}

// The entries of the render-state description in the document at path.
QJsonArray renderStateEntries(const QString& path) {
    const QJsonObject ui = documentAt(path).value("ui").toObject();
    return ui.value("renderState").toObject().value("entries").toArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Rows of each case (its tag and kind) on both roads: a project document's save and a matrix file's.
void addRowsOnBothRoads(std::initializer_list<std::pair<const char*, const char*>> cases) {
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("kind");
    for (bool project : {true, false})
        for (const auto& [tag, kind] : cases)
            QTest::addRow("%s, %s", project ? "project" : "matrix", tag) << project << QString(kind);
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, fileBytes(folder + "/" + name));
    return files;
}

// A disk that is full for some writes: each replacement takes the next outcome (once they run out,
// it fails), and those that pass are really written.
class FullDisk final : public DocumentFileWriter {
  public:
    explicit FullDisk(QList<bool> outcomes) : outcomes_(std::move(outcomes)) {}
    SaveStop replace(SaveTarget& target, const QByteArray& bytes) override {
        if (outcomes_.isEmpty() || !outcomes_.takeFirst())
            return SaveStop::WriteFailed;
        return real_.replace(target, bytes);
    }

  private:
    QList<bool> outcomes_;
    AtomicFileWriter real_;
};
// A writer that lets something else happen while a save holds the document's lock, just before it
// writes: a second window's save of the same name.
class WhileSaving final : public DocumentFileWriter {
  public:
    explicit WhileSaving(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
    SaveStop replace(SaveTarget& target, const QByteArray& bytes) override {
        if (meanwhile_)
            std::exchange(meanwhile_, nullptr)();
        return real_.replace(target, bytes);
    }

  private:
    std::function<void()> meanwhile_;
    AtomicFileWriter real_;
};

// A writer that lets something else happen once the document is in place, while its save still holds
// the lock.
class AfterWriting final : public DocumentFileWriter {
  public:
    explicit AfterWriting(std::function<void()> then) : then_(std::move(then)) {}
    SaveStop replace(SaveTarget& target, const QByteArray& bytes) override {
        const SaveStop written = real_.replace(target, bytes);
        if (then_)
            std::exchange(then_, nullptr)();
        return written;
    }

  private:
    std::function<void()> then_;
    AtomicFileWriter real_;
};

// A node that is no regular file at path: a named pipe, or a listening unix socket (open until the
// returned descriptor is closed); -1 when it could not be made.
int makeNode(const QString& kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0644) == 0 ? 0 : -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file type bits of what is at path itself (a link is not followed).
mode_t nodeTypeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}
} // namespace

class DocumentFiles : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    void init() { startAtResolutionZero(); }

    // The name only ever holds a whole document: the old one until the new one, "ui" and all, is
    // renamed over it in one step. Nothing is written in place, and the engine's form never lands there.
    void theDocumentsNameOnlyEverHoldsAWholeDocument() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path));
        QVERIFY(c.applyTwist());
        FolderEvents events(dir.path());
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(events.of("bar.kelm"), QList<uint32_t>{IN_MOVED_TO});
        const QJsonObject document = documentAt(path);
        QVERIFY(document.contains("ui"));
        QCOMPARE(document.value("ops").toArray().size(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"bar.kelm"});
    }

    // The bytes are the engine's form rewritten by Qt, as before: the engine's text plus "ui".
    void theSavedBytesAreTheEnginesFormWithUi() {
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        const QString path = dir.filePath("bar.kelm");
        QVERIFY(c.saveRecipeAsPath(path));
        QVERIFY(engine_save_recipe(c.engine().get(), dir.filePath("engine.json").toUtf8().constData()));
        QJsonObject expected = QJsonDocument::fromJson(fileBytes(dir.filePath("engine.json"))).object();
        expected.insert("ui", documentAt(path).value("ui"));
        QCOMPARE(fileBytes(path), QJsonDocument(expected).toJson(QJsonDocument::Indented));
    }

    // A private document stays private, with its group; a new one takes the umask's mode.
    void aSaveKeepsTheModeAndGroup_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0660") << 0660;
        QTest::newRow("0644") << 0644;
    }
    void aSaveKeepsTheModeAndGroup() {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("private.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const gid_t group = otherGroupOf(statOf(path).st_gid);
        if (group != static_cast<gid_t>(-1))
            QCOMPARE(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), group), 0);
        const gid_t before = statOf(path).st_gid;
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(int(statOf(path).st_mode & 07777), mode);
        QCOMPARE(statOf(path).st_gid, before);
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);

        const mode_t mask = ::umask(027);
        const bool saved = c.saveRecipeAsPath(dir.filePath("new.kelm"));
        ::umask(mask);
        QVERIFY(saved);
        QCOMPARE(int(statOf(dir.filePath("new.kelm")).st_mode & 07777), 0640);
    }

    // A file a save stages is made private and given its final mode and group before its first
    // byte, also under a umask that leaves new files open to all: another user who opens each new
    // file in the folder at once gets none of a private document's bytes. The previews' copies too.
    void aStagedFileIsPrivateFromItsFirstByte_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<int>("mask");
        for (bool project : {true, false})
            for (int mask : {022, 0})
                QTest::addRow("%s, umask %03o", project ? "project" : "text file", mask) << project << mask;
    }
    void aStagedFileIsPrivateFromItsFirstByte() {
        QFETCH(bool, project);
        QFETCH(int, mask);
        QTemporaryDir dir;
        // Others may look in, as in a home folder.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath("private.kelm");
        // Many bytes, so that the write takes its time.
        const QString text = "{\"notes\": \"" + QString(8 * 1024 * 1024, QLatin1Char('x')) + "\"}";
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, text));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(c.applyTwist());
        std::optional<OtherUserWatch> other;
        if (::geteuid() == 0) {
            other.emplace(dir.path());
            QVERIFY(other->ready());
        }
        FolderEvents events(dir.path());
        std::optional<FolderEvents> copyEvents;
        if (project)
            copyEvents.emplace(renderStatePath(path));
        const mode_t before = ::umask(mode_t(mask));
        const bool saved = project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, text + " ");
        ::umask(before);
        QVERIFY(saved);
        QCOMPARE(int(statOf(path).st_mode & 07777), 0600);
        int staged = 0;
        for (const QString& name : events.names())
            if (name.contains(".saving-")) {
                ++staged;
                QVERIFY2(modeBeforeFirstByte(events.of(name)), qPrintable(name));
            }
        QCOMPARE(staged, 1);
        if (copyEvents) {
            const QStringList copies = copyEvents->names();
            QVERIFY(!copies.isEmpty());
            for (const QString& name : copies)
                QVERIFY2(modeBeforeFirstByte(copyEvents->of(name)), qPrintable(name));
        }
        if (other)
            QCOMPARE(other->stop(), QByteArray());
    }

    // In a setgid folder a document's previews keep to the document's group: the render-state folder
    // and its files take it, and the folder keeps the setgid bit, whether it is made by this save or
    // kept from an earlier one.
    void previewsInASetgidFolderTakeTheDocumentsGroup_data() {
        QTest::addColumn<bool>("keptFolder");
        QTest::newRow("folder made by the save") << false;
        QTest::newRow("folder kept from before") << true;
    }
    void previewsInASetgidFolderTakeTheDocumentsGroup() {
        QFETCH(bool, keptFolder);
        if (::geteuid() != 0)
            QSKIP("giving a file another group needs the superuser");
        constexpr gid_t folderGroup = 100;
        constexpr gid_t documentGroup = 65534;
        QTemporaryDir dir;
        const QString folder = dir.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), static_cast<uid_t>(-1), folderGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        const QString path = folder + "/bar.kelm";
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), documentGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const QString previews = renderStatePath(path);
        if (!keptFolder)
            QVERIFY(QDir(previews).removeRecursively());
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(statOf(path).st_gid, documentGroup);
        QCOMPARE(statOf(previews).st_gid, documentGroup);
        QCOMPARE(int(statOf(previews).st_mode & 07777), 02750);
        const QStringList files = QDir(previews).entryList(QDir::Files);
        QVERIFY(files.size() >= 2);
        for (const QString& name : files) {
            QCOMPARE(statOf(previews + "/" + name).st_gid, documentGroup);
            QCOMPARE(int(statOf(previews + "/" + name).st_mode & 07777), 0640);
        }
    }

    // A save that fails for a full disk says so, on either road, and leaves no staged file.
    void aFullDiskIsToldByItsName_data() {
        QTest::addColumn<bool>("project");
        QTest::newRow("project") << true;
        QTest::newRow("text file") << false;
    }
    void aFullDiskIsToldByItsName() {
        QFETCH(bool, project);
        if (::geteuid() != 0)
            QSKIP("a disk of its own needs the superuser");
        QTemporaryDir dir;
        const FullTmpfs disk(dir.filePath("disk"));
        if (!disk.mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = dir.filePath("disk/bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        if (project)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recipe ui metadata: no se pudo escribir"));
        QVERIFY(
            !(project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, QStringLiteral("{\"cols\": 2}"))));
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("filedialog.reason_disk_full")));
        QCOMPARE(QDir(dir.filePath("disk")).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    }

    // Previews that meet a full disk once the document has its room: the document is saved with the
    // previews that fit, and the notice says how many steps keep theirs and that the disk is full.
    void previewsOnAFullDiskAreToldAsTheyAre() {
        if (::geteuid() != 0)
            QSKIP("a disk of its own needs the superuser");
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        // What the save takes, measured where there is room: the document's pages and each step's copies'.
        QVERIFY(QDir().mkpath(dir.filePath("room")));
        const QString measured = dir.filePath("room/bar.kelm");
        QVERIFY(c.saveRecipeAsPath(measured));
        const auto pages = [](const QString& file) { return (QFileInfo(file).size() + 4095) / 4096; };
        QMap<int, qint64> stepPages;
        QMap<int, qint64> previewPages;
        const QJsonArray entries = renderStateEntries(measured);
        QCOMPARE(entries.size(), 2);
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            const int step = entry.value("step").toInt();
            const auto copy = [&](const QJsonValue& name) {
                return renderStatePath(measured) + "/" + name.toString();
            };
            previewPages[step] = pages(copy(entry.value("previewFile")));
            stepPages[step] += previewPages[step] + pages(copy(entry.value("lightMeshFile"))) +
                               pages(copy(entry.value("darkMeshFile")));
            for (const QJsonValue& mesh : entry.value("meshes").toArray())
                stepPages[step] += pages(copy(mesh.toObject().value("file")));
        }
        // Room for the first step's copies and the document, not for the second step's preview.
        const FullTmpfs disk(dir.filePath("disk"), stepPages[0] + pages(measured) + previewPages[1] - 1,
                             "size=8m,mode=0755");
        if (!disk.mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = dir.filePath("disk/bar.kelm");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renderState: no se pudo actualizar"));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.saveWarningText(), c.trf(QStringLiteral("notice.saved_some_previews_disk_full"), {1, 2}));
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        const QJsonArray kept = renderStateEntries(path);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().toObject().value("step").toInt(), 0);
    }

    // A document reached through a link is saved into the link's target; the link stays a link.
    void aLinkedDocumentIsSavedIntoItsTarget() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString target = dir.filePath("real/bar.kelm");
        const QString link = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(target));
        QVERIFY(QFile::link("real/bar.kelm", link));
        QVERIFY(QFile::link("bar.kelm", dir.filePath("second.kelm"))); // a link to the link
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(documentAt(target).value("ops").toArray().size(), 1);
        QVERIFY(documentAt(target).contains("ui"));
        QCOMPARE(int(statOf(target).st_mode & 07777), 0600);
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(dir.filePath("second.kelm")));
        QVERIFY(QFileInfo(dir.filePath("second.kelm")).isSymLink());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(documentAt(target).value("ops").toArray().size(), 2);
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files), QStringList{"bar.kelm"});
        // Opening through the link shows the document saved through it.
        QVERIFY(c.loadRecipeFromPath(link));
        QCOMPARE(c.historyStepCount(), 3);
    }

    // What the name held when the replace question was asked is what a save may replace: moved away
    // with a link to another file put in its place, or rewritten by someone else since, the name is
    // refused under the lock before anything is written, and every file stays as it was.
    void aNameChangedSinceItsReplaceQuestionIsNotWritten_data() {
        addRowsOnBothRoads({{"unchanged", ""},
                            {"a link to another file in its place", "link"},
                            {"rewritten", "rewritten"},
                            {"past the bound, a link to another file in its place", "large link"},
                            {"past the bound, rewritten", "large rewritten"},
                            {"past the bound, rewritten in place, its time given back", "large retimed"},
                            {"missing, a link to another file put there", "missing link"},
                            {"missing, still missing", "missing"}});
    }
    void aNameChangedSinceItsReplaceQuestionIsNotWritten() {
        QFETCH(bool, project);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.kelm");
        const QString other = dir.filePath("other.kelm");
        const QString moved = dir.filePath("a.old");
        const QByteArray old = R"({"cols": 1, "rows": 1, "cells": [1]})";
        // Past the bound, sparse: no bytes of it are read, its identity tells.
        const bool large = kind.startsWith("large");
        if (!kind.startsWith("missing"))
            writeBytes(path, old);
        if (large)
            QVERIFY(QFile::resize(path, 40ll * 1024 * 1024));
        writeBytes(other, R"({"mine": true})");
        AppController c;
        QVERIFY(createSmallStack(c));
        const QString asked = c.fileStamp(path);
        QVERIFY(!asked.isEmpty());
        if (kind.endsWith("link")) {
            if (!kind.startsWith("missing"))
                QVERIFY(QFile::rename(path, moved));
            QVERIFY(QFile::link("other.kelm", path));
        } else if (kind.endsWith("rewritten") || kind.endsWith("retimed")) {
            const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
            if (kind.endsWith("retimed"))
                QTRY_VERIFY(changeTimeMovedPast(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The byte on the disk before the time is set back, so that only the change time tells.
            QVERIFY(file.seek(7) && file.write("2") == 1 && file.flush());
            if (kind.endsWith("retimed"))
                QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const QByteArray before = QFileInfo(path).size() > 1024 ? QByteArray() : fileBytes(path);
        const qint64 sizeBefore = QFileInfo(path).size();
        const bool unchanged = kind.isEmpty() || kind == "missing";
        const bool saved = project ? c.saveRecipeAsPath(path, asked)
                                   : c.writeTextFile(path, QStringLiteral("{\"cols\": 3}"), asked);
        QCOMPARE(saved, unchanged);
        if (unchanged) {
            QVERIFY(fileBytes(path).startsWith("{"));
            QVERIFY(fileBytes(path) != old);
            return;
        }
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.changed_since_replace_question")));
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        if (!before.isEmpty())
            QCOMPARE(fileBytes(path), before);
        QCOMPARE(fileBytes(other), QByteArray(R"({"mine": true})"));
        QVERIFY(!QFileInfo::exists(renderStatePath(other)) && !QFileInfo::exists(renderStatePath(path)));
        if (kind == "link")
            QCOMPARE(fileBytes(moved), old);
        if (kind == "large link")
            QCOMPARE(QFileInfo(moved).size(), 40ll * 1024 * 1024);
    }

    // A name that leads elsewhere by the time of the write (the file moved away and a link to another
    // put in its place, after every check before it) is told as the change it is, and every file stays.
    void aNameThatLeadsElsewhereAtTheWriteIsToldAsChanged_data() {
        addRowsOnBothRoads({{"asked about", "asked"}, {"new to this window", ""}});
    }
    void aNameThatLeadsElsewhereAtTheWriteIsToldAsChanged() {
        QFETCH(bool, project);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.kelm");
        const QString other = dir.filePath("other.kelm");
        const QByteArray old = R"({"cols": 1, "rows": 1, "cells": [1]})";
        writeBytes(path, old);
        writeBytes(other, R"({"mine": true})");
        AppController c;
        QVERIFY(createSmallStack(c));
        WhileSaving meanwhile([&] {
            QVERIFY(QFile::rename(path, dir.filePath("a.old")));
            QVERIFY(QFile::link("other.kelm", path));
        });
        c.documents().setFileWriter(meanwhile);
        const QString asked = kind == "asked" ? c.fileStamp(path) : QString();
        if (project)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recipe ui metadata: no se pudo escribir"));
        QVERIFY(!(project ? c.saveRecipeAsPath(path, asked)
                          : c.writeTextFile(path, QStringLiteral("{\"cols\": 3}"), asked)));
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.changed_since_replace_question")));
        QCOMPARE(fileBytes(other), QByteArray(R"({"mine": true})"));
        QCOMPARE(fileBytes(dir.filePath("a.old")), old);
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(!QFileInfo::exists(renderStatePath(other)));
    }

    // A link's text is taken from the link's real folder, as the system takes it: through a link to a
    // folder, "../shared/doc.kelm" leads to the real folder's neighbour, not to one beside the link to
    // the folder. The lock, the stamp, the previews and the write all take that one file.
    void aRelativeLinkThroughAFolderLinkIsSavedWhereTheSystemLeads_data() {
        addRowsOnBothRoads({{"asked about", "asked"}, {"new to this window", ""}});
    }
    void aRelativeLinkThroughAFolderLinkIsSavedWhereTheSystemLeads() {
        QFETCH(bool, project);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QDir root(dir.path());
        for (const char* folder : {"home/shared", "real/billet", "real/shared"})
            QVERIFY(root.mkpath(folder));
        QVERIFY(QFile::link(dir.filePath("real/billet"), dir.filePath("home/proj")));
        QVERIFY(QFile::link("../shared/doc.kelm", dir.filePath("real/billet/doc.kelm")));
        const QString reached = dir.filePath("real/shared/doc.kelm");
        const QString beside = dir.filePath("home/shared/doc.kelm");
        writeBytes(reached, R"({"cols": 1})");
        writeBytes(beside, R"({"mine": true})");
        const QString path = dir.filePath("home/proj/doc.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        const QString asked = kind == "asked" ? c.fileStamp(path) : QString();
        QVERIFY(project ? c.saveRecipeAsPath(path, asked)
                        : c.writeTextFile(path, QStringLiteral("{\"cols\": 3}"), asked));
        QCOMPARE(fileBytes(beside), QByteArray(R"({"mine": true})"));
        QVERIFY(!QFileInfo::exists(dir.filePath("home/shared/doc.renderstate")));
        QCOMPARE(QDir(dir.filePath("home/shared"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"doc.kelm"});
        QVERIFY(QFileInfo(dir.filePath("real/billet/doc.kelm")).isSymLink());
        if (project) {
            QCOMPARE(documentAt(reached).value("ops").toArray().size(), 1);
            QVERIFY(QFileInfo(dir.filePath("real/shared/doc.renderstate")).isDir());
        } else {
            QCOMPARE(fileBytes(reached), QByteArray("{\"cols\": 3}"));
        }
    }

    // Blanks around a name are part of it: the open, the rebuild and the save take the name as it was
    // chosen, beside a document of the name without them, or with none there.
    void aNameWithBlanksAroundItIsTheOneNameOfTheRoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("besideTheBareName");
        for (const char* name : {"t.kelm ", " t.kelm"})
            for (bool beside : {true, false})
                QTest::addRow("\"%s\", %s", name, beside ? "beside t.kelm" : "alone")
                    << QString(name) << beside;
    }
    void aNameWithBlanksAroundItIsTheOneNameOfTheRoad() {
        QFETCH(QString, name);
        QFETCH(bool, besideTheBareName);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(name);
        const QString bare = dir.filePath("t.kelm");
        AppController c;
        if (besideTheBareName)
            QVERIFY(saveSmallStack(c, bare));
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        QVERIFY(c.applyTwist());
        const QString written = c.documentSavePath(chosen);
        QVERIFY(c.saveRecipeAsPath(chosen));
        QCOMPARE(c.defaultRecipePath(), written);
        QVERIFY(documentAt(written).contains("ui"));
        // The previews go beside it, in the folder named for it.
        QVERIFY(
            QFileInfo(dir.filePath(name == "t.kelm " ? "t.kelm .renderstate" : " t.renderstate")).isDir());
        QCOMPARE(QFileInfo::exists(bare), besideTheBareName);
        if (besideTheBareName)
            QCOMPARE(documentAt(bare).value("ops").toArray().size(), 0);
        // A document of the very name chosen, made elsewhere, is the one rebuilt.
        QVERIFY(written == chosen || QFile::copy(written, chosen));
        for (const QString& opened : {chosen, QUrl::fromLocalFile(chosen).toString()}) {
            QVERIFY(c.discardCurrentStack());
            QVERIFY(c.loadRecipeFromPath(opened));
            QCOMPARE(c.historyStepCount(), 3);
            QCOMPARE(c.defaultRecipePath(), chosen);
        }
    }

    // A name or a path the system would refuse at the write is refused with its length and the limit,
    // on either road, and nothing is left behind; the longest path that fits is saved.
    void aNameTooLongIsRefusedWithItsLimit_data() {
        addRowsOnBothRoads({{"a name of 256 bytes", "name"},
                            {"a path past the limit", "path"},
                            {"the longest path", "fits"}});
    }
    void aNameTooLongIsRefusedWithItsLimit() {
        QFETCH(bool, project);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path;
        if (kind == "name") {
            path = dir.filePath(QString(251, QLatin1Char('n')) + ".kelm");
        } else {
            // Folders of 200 bytes down to a name that leaves the path at the limit, or one byte past it.
            const qsizetype wanted = kPathMaxBytes - kTempSuffixMaxBytes + (kind == "path" ? 1 : 0);
            QString folder = dir.path();
            while (folder.size() + 1 + 200 + 1 + 20 < wanted)
                folder += "/" + QString(200, QLatin1Char('d'));
            QVERIFY(QDir().mkpath(folder));
            path = folder + "/" + QString(wanted - folder.size() - 1 - 5, QLatin1Char('n')) + ".kelm";
            QCOMPARE(QFile::encodeName(path).size(), wanted);
        }
        AppController c;
        QVERIFY(createSmallStack(c));
        const bool saved =
            project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, QStringLiteral("{\"cols\": 1}"));
        QCOMPARE(saved, kind == "fits");
        if (kind == "fits") {
            QVERIFY(QFileInfo(path).isFile());
            return;
        }
        const qsizetype bytes =
            kind == "name" ? QFileInfo(path).fileName().toUtf8().size() : QFile::encodeName(path).size();
        QCOMPARE(c.lastErrorText(),
                 kind == "name" ? c.trf(QStringLiteral("error.name_too_long"), {bytes, kFileNameMaxBytes})
                                : c.trf(QStringLiteral("error.path_too_long"),
                                        {bytes, kPathMaxBytes - kTempSuffixMaxBytes}));
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A lock file that a killed save left goes when the document is opened, unless another instance
    // holds it.
    void aStaleLockFileGoesWhenTheDocumentIsOpened_data() {
        QTest::addColumn<bool>("held");
        QTest::newRow("no one holds it") << false;
        QTest::newRow("another instance holds it") << true;
    }
    void aStaleLockFileGoesWhenTheDocumentIsOpened() {
        QFETCH(bool, held);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        const QString lock = DocumentLock::lockFilePath(path);
        QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
        std::optional<DocumentLock> other;
        if (held)
            other.emplace(path);
        QVERIFY(c.loadRecipeFromPath(path));
        QCOMPARE(QFileInfo::exists(lock), held);
    }

    // While something other than an instance's lock file holds the document's own lock (another
    // program, or a user who may only read the document), a save is refused as locked by another
    // program, and the document and its folder stay as they were.
    void aDocumentLockedByAnotherProgramIsNotSaved_data() {
        QTest::addColumn<bool>("reader");
        QTest::newRow("this user") << false;
        QTest::newRow("a user who may only read it") << true;
    }
    void aDocumentLockedByAnotherProgramIsNotSaved() {
        QFETCH(bool, reader);
        if (reader && ::geteuid() != 0)
            QSKIP("another user needs the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        const QByteArray before = fileBytes(path);
        const QStringList previews = QDir(dir.filePath("bar.renderstate")).entryList(QDir::Files);
        QVERIFY(c.applyTwist());
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        {
            // Another open of the file takes the lock as a second process would.
            const OtherLock other(path, reader);
            QVERIFY(other.held());
            QVERIFY(!c.saveRecipeAsPath(path));
        }
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.locked_by_other_program")));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.filePath("bar.renderstate")).entryList(QDir::Files), previews);
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.lastErrorText(), QString());
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
    }

    // A lock file made beforehand by a user who may only read the document, and held, is no other
    // instance's: the owner's save goes on and leaves it as it is, also where the folder's sticky bit
    // keeps the owner from removing it. Held with the document's own lock, it is told as another user's.
    void aLockFileOfAReaderDoesNotBlockTheOwnersSave_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("documentLocked");
        QTest::newRow("a folder anyone may write") << 0777 << false;
        QTest::newRow("a sticky folder") << 01777 << false;
        QTest::newRow("a sticky folder, the document locked too") << 01777 << true;
    }
    void aLockFileOfAReaderDoesNotBlockTheOwnersSave() {
        QFETCH(int, folderMode);
        QFETCH(bool, documentLocked);
        if (::geteuid() != 0)
            QSKIP("another user needs the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)), 0);
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QByteArray before = fileBytes(path);
        QVERIFY(c.applyTwist());
        const QString lockFile = DocumentLock::lockFilePath(path);
        const OtherLock planted(documentLocked ? QStringList{lockFile, path} : QStringList{lockFile}, true);
        QVERIFY(planted.held());
        QCOMPARE(statOf(lockFile).st_uid, uid_t(65534));
        QCOMPARE(c.saveRecipeAsPath(path), !documentLocked);
        if (documentLocked) {
            QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.locked_by_other_user")));
            QCOMPARE(fileBytes(path), before);
        } else {
            QCOMPARE(c.lastErrorText(), QString());
            QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        }
        QVERIFY(QFileInfo::exists(lockFile));
        QCOMPARE(statOf(lockFile).st_uid, uid_t(65534));
    }

    // Under an access ACL the lock file opens to those the ACL lets write the document, not to what
    // its mask shows as the group's bits: a colleague granted writing opens it, and is told that
    // another user holds it, a member of the group who may only read does not.
    void theLockFileFollowsWhoMayWriteByTheAcl() {
        if (::geteuid() != 0)
            QSKIP("other users need the superuser");
        constexpr gid_t readers = 4242; // the document's group, which may only read it
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath("plan.kelm");
        writeBytes(path, "{}");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, readers), 0);
        QCOMPARE(QProcess::execute("setfacl", {"--set", "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---", path}),
                 0);
        QCOMPARE(int(statOf(path).st_mode & 07777), 0660);
        const DocumentLock lock(path);
        QVERIFY(lock.held());
        const QString lockFile = DocumentLock::lockFilePath(path);
        QVERIFY(nobodyOpens(lockFile, O_RDWR));
        QVERIFY(!userOpens(4242, readers, lockFile, O_RDONLY));
        QVERIFY(!userOpens(4243, 4243, lockFile, O_RDONLY));
        {
            const brakmor::test::AsNobody colleague;
            QVERIFY(colleague.active());
            QCOMPARE(DocumentLock(path).refusal(), DocumentLock::Refusal::AnotherUser);
        }
        QCOMPARE(statOf(lockFile).st_uid, uid_t(0));
    }

    // Where the lock file goes, a folder (with files in it), a link or a pipe is left as it is, and the
    // save is refused with what stands there.
    void aLockFileThatIsNoFileIsLeftAsItIs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link") << "link";
        QTest::newRow("a pipe") << "fifo";
    }
    void aLockFileThatIsNoFileIsLeftAsItIs() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("m.kelm");
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        const QByteArray before = fileBytes(path);
        QVERIFY(c.applyTwist());
        const QString lockFile = DocumentLock::lockFilePath(path);
        const QByteArray lockName = QFile::encodeName(lockFile);
        const QString aside = dir.filePath("aside");
        writeBytes(aside, "aside");
        QCOMPARE(::chmod(QFile::encodeName(aside).constData(), 0644), 0);
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(lockFile));
            writeBytes(lockFile + "/inside", "inside");
            QCOMPARE(::chmod(lockName.constData(), 0755), 0);
        } else if (kind == "link") {
            QCOMPARE(::symlink(QFile::encodeName(aside).constData(), lockName.constData()), 0);
        } else {
            QCOMPARE(::mkfifo(lockName.constData(), 0644), 0);
        }
        const mode_t node = nodeTypeOf(lockFile);
        QVERIFY(!c.saveRecipeAsPath(path));
        QCOMPARE(c.lastErrorText(), c.trf(QStringLiteral("error.lock_not_a_file"), {lockFile}));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(nodeTypeOf(lockFile), node);
        struct stat there {};
        QCOMPARE(::lstat(lockName.constData(), &there), 0);
        if (kind != "link")
            QCOMPARE(int(there.st_mode & 07777), kind == "folder" ? 0755 : 0644);
        QCOMPARE(int(statOf(aside).st_mode & 07777), 0644);
        if (kind == "folder")
            QCOMPARE(fileBytes(lockFile + "/inside"), QByteArray("inside"));
        QVERIFY(!c.writeTextFile(path, QStringLiteral("{}")));
        QCOMPARE(fileBytes(path), before);
    }

    // A save of a document this user may not write is refused as such before any lock is taken: no
    // lock file is made beside it, and while its owner saves it, the reason is still that this user
    // may not write it.
    void aDocumentThisUserMayNotWriteTakesNoLock_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("ownerSaving");
        for (bool project : {true, false})
            for (bool ownerSaving : {false, true})
                QTest::addRow("%s%s", project ? "project" : "matrix",
                              ownerSaving ? ", while its owner saves it" : "")
                    << project << ownerSaving;
    }
    void aDocumentThisUserMayNotWriteTakesNoLock() {
        QFETCH(bool, project);
        QFETCH(bool, ownerSaving);
        if (::geteuid() != 0)
            QSKIP("another user needs the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath("bar.kelm");
        writeBytes(path, "{}");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        AppController c;
        QVERIFY(createSmallStack(c));
        std::optional<DocumentLock> owner;
        if (ownerSaving)
            QVERIFY(owner.emplace(path).held());
        FolderEvents events(dir.path());
        bool saved = true;
        {
            const brakmor::test::AsNobody reader;
            QVERIFY(reader.active());
            saved =
                project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, QStringLiteral("{\"cols\": 3}"));
        }
        QVERIFY(!saved);
        QCOMPARE(c.lastErrorText(), c.trf(QStringLiteral("error.not_writable"), {path}));
        QCOMPARE(events.names(), QStringList());
        QCOMPARE(fileBytes(path), QByteArray("{}"));
    }

    // A new document is locked as soon as it is in place: another user's instance, finding the lock
    // file held beside a document now there, does not take it for no one's while the save ends.
    void aNewDocumentIsLockedOnceItIsInPlace() {
        if (::geteuid() != 0)
            QSKIP("another user needs the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath("nuevo.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        std::optional<DocumentLock::Refusal> colleague;
        AfterWriting then([&] {
            const brakmor::test::AsNobody other;
            if (other.active())
                colleague = DocumentLock(path).refusal();
        });
        c.documents().setFileWriter(then);
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(colleague, std::optional(DocumentLock::Refusal::AnotherUser));
        QVERIFY(!QFileInfo::exists(DocumentLock::lockFilePath(path)));
    }

    // A save that cannot replace the document leaves it and every file its description names as they
    // were, and reopening shows the old billet from its own previews.
    void aFailedSaveLeavesTheOldDocumentAndItsPreviews() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        const QString folder = renderStatePath(path);
        QByteArray oldPreview;
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            QVERIFY(c.applyTwist());
            QVERIFY(c.saveRecipeAsPath(path));
            oldPreview = fileBytes(QUrl(c.previewPath()).toLocalFile());
        }
        const QByteArray before = fileBytes(path);
        const QMap<QString, QByteArray> previews = filesOf(folder);
        AppController c;
        // Another billet with as many steps: its copies would take the same names.
        QVERIFY(c.createStackFromMatrix(2, 2, 2.0, QStringLiteral("[2,1,1,2]"), 40, 100));
        QVERIFY(c.applyTwist());
        QVERIFY(fileBytes(QUrl(c.previewPath()).toLocalFile()) != oldPreview);
        FullDisk full({});
        c.documents().setFileWriter(full);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recipe ui metadata: no se pudo escribir"));
        QVERIFY(!c.saveRecipeAsPath(path));
        QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.file_write")));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(filesOf(folder), previews);

        AppController reopened;
        QVERIFY(reopened.loadRecipeFromPath(path));
        QCOMPARE(reopened.preview().previewCounter(), quint64(0));
        QCOMPARE(fileBytes(QUrl(reopened.previewPath()).toLocalFile()), oldPreview);
    }

    // A document saved without its "ui" names no previews, so its old copies go once it is on disk.
    void aDocumentSavedWithoutUiKeepsNoCopies() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        QVERIFY(c.applyTwist());
        // The host's form does not fit; the engine's, smaller, does.
        FullDisk nearlyFull({false, true});
        c.documents().setFileWriter(nearlyFull);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recipe ui metadata: no se pudo escribir"));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_ui")));
        QVERIFY(!documentAt(path).contains("ui"));
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        QVERIFY(!QFileInfo::exists(renderStatePath(path)));
    }

    // The lock file opens only to those who may write the document: a user who may only read it can
    // neither open the lock file nor so block a save, one who may write it can.
    void theLockFileIsForThoseWhoMayWriteTheDocument_data() {
        QTest::addColumn<int>("documentMode");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("lockMode");
        QTest::addColumn<bool>("otherGroup");
        QTest::newRow("0644") << 0644 << 022 << 0600 << false;
        QTest::newRow("0664, under umask 022") << 0664 << 022 << 0660 << false;
        QTest::newRow("0664 of another group") << 0664 << 022 << 0660 << true;
        QTest::newRow("0666") << 0666 << 022 << 0666 << false;
        QTest::newRow("0600") << 0600 << 0 << 0600 << false;
        QTest::newRow("new, in a folder of its user") << -1 << 002 << 0600 << false;
        QTest::newRow("new, in a folder its group may write") << -2 << 022 << 0660 << false;
        QTest::newRow("new, in a folder of another group") << -2 << 022 << 0660 << true;
    }
    void theLockFileIsForThoseWhoMayWriteTheDocument() {
        QFETCH(int, documentMode);
        QFETCH(int, mask);
        QFETCH(int, lockMode);
        QFETCH(bool, otherGroup);
        if (otherGroup && ::geteuid() != 0)
            QSKIP("giving a file another group needs the superuser");
        QTemporaryDir dir;
        // A new document (-2: in a setgid folder its group may write) is for whoever may make it there.
        const QByteArray folder = QFile::encodeName(dir.path());
        if (documentMode == -2 && otherGroup)
            QCOMPARE(::chown(folder.constData(), static_cast<uid_t>(-1), 65534), 0);
        QCOMPARE(::chmod(folder.constData(), documentMode == -2 ? 02775 : 0755), 0);
        const QString path = dir.filePath("bar.kelm");
        if (documentMode >= 0) {
            writeBytes(path, "{}");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(documentMode)), 0);
            if (otherGroup)
                QCOMPARE(::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), 65534), 0);
        }
        const mode_t before = ::umask(mode_t(mask));
        const DocumentLock lock(path);
        ::umask(before);
        QVERIFY(lock.held());
        const QString lockFile = DocumentLock::lockFilePath(path);
        QCOMPARE(int(statOf(lockFile).st_mode & 07777), lockMode);
        QCOMPARE(statOf(lockFile).st_gid,
                 documentMode >= 0 ? statOf(path).st_gid : statOf(dir.path()).st_gid);
        if (::geteuid() == 0) {
            // nobody is of the other group.
            const bool nobodyWrites = documentMode == -2
                                          ? otherGroup
                                          : documentMode >= 0 && ((documentMode & 0002) != 0 ||
                                                                  (otherGroup && (documentMode & 0020) != 0));
            QCOMPARE(nobodyOpens(lockFile, O_RDONLY), nobodyWrites);
        }
    }

    // While another instance saves a document, new or not, this one is refused with the reason and
    // writes nothing there; once it is done, the save goes through and the lock file is gone.
    void aDocumentAnotherInstanceSavesIsRefused_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new document") << false;
        QTest::newRow("saved document") << true;
    }
    void aDocumentAnotherInstanceSavesIsRefused() {
        QFETCH(bool, existing);
        AppController c;
        QVERIFY(createSmallStack(c));
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        if (existing)
            QVERIFY(c.saveRecipeAsPath(path));
        const QMap<QString, QByteArray> before = filesOf(dir.path());
        QVERIFY(c.applyTwist());
        {
            const DocumentLock other(path);
            QVERIFY(other.held());
            QVERIFY(!c.saveRecipeAsPath(path));
            QCOMPARE(c.lastErrorText(), c.tr(QStringLiteral("error.document_busy")));
            QVERIFY(!DocumentLock(path).held());
        }
        QCOMPARE(filesOf(dir.path()), before);
        QCOMPARE(QFileInfo::exists(renderStatePath(path)), existing);
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        QVERIFY(!QFileInfo::exists(DocumentLock::lockFilePath(path)));
    }

    // Two windows save the same new name at once, one a project, the other a matrix file: whichever
    // writes second while the first holds the lock is refused with the reason, and the name holds the
    // first one's file.
    void aMatrixAndAProjectOfOneNameAreNotSavedAtOnce_data() {
        QTest::addColumn<bool>("projectFirst");
        QTest::newRow("matrix while the project is saved") << true;
        QTest::newRow("project while the matrix is saved") << false;
    }
    void aMatrixAndAProjectOfOneNameAreNotSavedAtOnce() {
        QFETCH(bool, projectFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath("cinco.kelm");
        const QString matrix = QStringLiteral("{\n  \"cols\": 2\n}");
        AppController project;
        AppController editor;
        QVERIFY(createSmallStack(project));
        QVERIFY(project.applyTwist());
        bool secondSaved = true;
        AppController& second = projectFirst ? editor : project;
        WhileSaving meanwhile([&] {
            secondSaved = projectFirst ? editor.writeTextFile(path, matrix) : project.saveRecipeAsPath(path);
        });
        (projectFirst ? project : editor).documents().setFileWriter(meanwhile);
        QVERIFY(projectFirst ? project.saveRecipeAsPath(path) : editor.writeTextFile(path, matrix));
        QVERIFY(!secondSaved);
        QCOMPARE(second.lastErrorText(), second.tr(QStringLiteral("error.document_busy")));
        if (projectFirst)
            QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);
        else
            QCOMPARE(fileBytes(path), matrix.toUtf8());
        QVERIFY(!QFileInfo::exists(DocumentLock::lockFilePath(path)));
    }

    // In a folder anyone may write, or a group's project folder, a colleague's document this user may
    // read but not write is not replaced, on either road: the save says so and is not done, and the
    // document keeps its bytes and its owner.
    void aDocumentThisUserMayNotWriteIsNotReplaced_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("folderGroup");
        for (const bool project : {false, true}) {
            const char* what = project ? "project" : "text file";
            QTest::addRow("%s, a folder anyone may write", what) << project << 0777 << 0;
            QTest::addRow("%s, a group's project folder", what)
                << project << 02775 << int(brakmor::test::nogroup_gid);
        }
    }
    void aDocumentThisUserMayNotWriteIsNotReplaced() {
        QFETCH(bool, project);
        QFETCH(int, folderMode);
        QFETCH(int, folderGroup);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs the superuser");
        QTemporaryDir dir;
        const QString folder = sharedFolder(dir, mode_t(folderMode), gid_t(folderGroup));
        QVERIFY(!folder.isEmpty());
        const QString path = folder + "/colleague.kelm";
        QVERIFY(replaceFileContents(path, "colleague's"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        AppController c;
        QVERIFY(createSmallStack(c));
        bool saved = true;
        {
            const brakmor::test::AsNobody other;
            QVERIFY(other.active());
            saved = project ? c.saveRecipeAsPath(path) : c.writeTextFile(path, QStringLiteral("{}"));
        }
        QVERIFY(!saved);
        QCOMPARE(c.lastErrorText(), c.trf(QStringLiteral("error.not_writable"), {path}));
        QCOMPARE(fileBytes(path), QByteArray("colleague's"));
        QCOMPARE(statOf(path).st_uid, uid_t(0));
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.filter(QStringLiteral(".saving-")), QStringList());
    }

    // A new name in a folder where this user may not make files, or on a disk mounted read-only, is
    // told by the folder and why on every road (both were "the file could not be written"), and nothing
    // is made there.
    void aNewNameWhereNoFileMayBeMadeIsToldSo_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("folderMode"); // of the superuser's folder; 0: a read-only disk
        for (const char* road : {"matrix", "worksheet", "project"}) {
            QTest::addRow("%s, a group's folder of a group this user is not in", road) << road << 02775;
            QTest::addRow("%s, another user's folder", road) << road << 0755;
            QTest::addRow("%s, a read-only disk", road) << road << 0;
        }
    }
    void aNewNameWhereNoFileMayBeMadeIsToldSo() {
        QFETCH(QString, road);
        QFETCH(int, folderMode);
        if (::geteuid() != 0)
            QSKIP("acting as another user and mounting a disk need the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath("closed");
        std::optional<FullTmpfs> disk;
        if (folderMode == 0) {
            disk.emplace(folder, 0, "ro,size=64k,mode=0755");
            if (!disk->mounted())
                QSKIP("no tmpfs can be mounted here");
        } else {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        }
        const QString path = folder + (road == "worksheet" ? "/report.pdf" : "/new.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        bool saved = true;
        {
            std::optional<brakmor::test::AsNobody> other;
            if (folderMode != 0) {
                other.emplace();
                QVERIFY(other->active());
            }
            saved =
                road == "project" ? c.saveRecipeAsPath(path) : c.writeTextFile(path, QStringLiteral("{}"));
        }
        QVERIFY(!saved);
        QCOMPARE(c.lastErrorText(), c.trf(folderMode == 0 ? QStringLiteral("error.read_only_disk")
                                                          : QStringLiteral("error.folder_not_writable"),
                                          {folder}));
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    // A colleague's document this user may write but a rename could not keep (a grant by an ACL, a
    // sticky folder, the superuser's folder that takes no new file) is saved in place on either road,
    // also after the replace question: it stays its owner's with its mode and ACL, and no copy stays
    // anywhere. It became this user's, was refused as "the file could not be written", or after the
    // question as changed on the disk by the save's own bytes.
    void aDocumentARenameCannotKeepIsSavedInPlace_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<QString>("acl");
        for (const bool project : {false, true}) {
            for (const bool asked : {false, true}) {
                const char* what = project ? "project" : "text file";
                const char* question = asked ? ", replace asked" : "";
                QTest::addRow("%s%s, a colleague granted write by an ACL", what, question)
                    << project << asked << 0777 << 0640 << "u:nobody:rw-";
                QTest::addRow("%s%s, a sticky folder", what, question)
                    << project << asked << 01777 << 0666 << "";
                QTest::addRow("%s%s, the superuser's folder", what, question)
                    << project << asked << 0755 << 0666 << "";
            }
        }
    }
    void aDocumentARenameCannotKeepIsSavedInPlace() {
        QFETCH(bool, project);
        QFETCH(bool, asked);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(QString, acl);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs the superuser");
        QTemporaryDir dir;
        const QString folder = sharedFolder(dir, mode_t(folderMode), 0);
        QVERIFY(!folder.isEmpty());
        const QString path = folder + "/plan.kelm";
        QVERIFY(replaceFileContents(path, "colleague's"));
        const uid_t colleague = folderMode == 0755 ? 0 : 4242;
        QCOMPARE(::chown(QFile::encodeName(path).constData(), colleague, colleague), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
        if (!acl.isEmpty())
            QCOMPARE(QProcess::execute("setfacl", {"-m", acl, path}), 0);
        const struct stat before = statOf(path);
        const QStringList beside =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The program's own data folder is its user's.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(QDir().mkpath(data));
        QCOMPARE(::chown(QFile::encodeName(data).constData(), brakmor::test::nobody_uid,
                         brakmor::test::nogroup_gid),
                 0);
        AppController c;
        QVERIFY(createSmallStack(c));
        bool saved = false;
        {
            const brakmor::test::AsNobody other;
            QVERIFY(other.active());
            if (project && folderMode == 0755)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renderState"));
            const QString stamp = asked ? c.fileStamp(path) : QString();
            QVERIFY(!asked || !stamp.isEmpty());
            saved = project ? c.saveRecipeAsPath(path, stamp)
                            : c.writeTextFile(path, QStringLiteral("{}"), stamp);
        }
        QVERIFY2(saved, qPrintable(c.lastErrorText()));
        QVERIFY(fileBytes(path) != QByteArray("colleague's"));
        const struct stat after = statOf(path);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(copyLeftByASave(path), QString());
        QCOMPARE(QDir(data + "/copies before saving").entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(::chown(QFile::encodeName(data).constData(), 0, 0), 0);
        if (!project)
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
    }

    // A name the system cannot reach is not cleaned by text into another one, on any road: nothing is
    // made, the document keeps its bytes and the link stays a link.
    void aNameTheSystemRefusesIsNotWritten_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("reason");
        for (const char* road : {"replace", "text file", "project"}) {
            QTest::addRow("%s, missing/../new.kelm", road) << road << "missing/../new.kelm" << ENOENT;
            QTest::addRow("%s, doc.kelm/.", road) << road << "doc.kelm/." << ENOTDIR;
            QTest::addRow("%s, link.kelm/.", road) << road << "link.kelm/." << ENOTDIR;
        }
    }
    void aNameTheSystemRefusesIsNotWritten() {
        QFETCH(QString, road);
        QFETCH(QString, name);
        QFETCH(int, reason);
        QTemporaryDir dir;
        QVERIFY(replaceFileContents(dir.filePath("doc.kelm"), "kept"));
        QVERIFY(QFile::link(QStringLiteral("doc.kelm"), dir.filePath("link.kelm")));
        const QString path = dir.path() + "/" + name;
        AppController c;
        QVERIFY(createSmallStack(c));
        if (road == "replace") {
            const FileReplaced written = replaceFileContents(path, "new");
            QVERIFY(!written);
            QCOMPARE(written.error, reason);
        } else {
            QVERIFY(!(road == "project" ? c.saveRecipeAsPath(path)
                                        : c.writeTextFile(path, QStringLiteral("{}"))));
        }
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList({"doc.kelm", "link.kelm"}));
        QCOMPARE(fileBytes(dir.filePath("doc.kelm")), QByteArray("kept"));
        QVERIFY(QFileInfo(dir.filePath("link.kelm")).isSymLink());
    }

    // The superuser saving over another user's document leaves it that user's, and so are the
    // previews' folder and copies beside it.
    void aSaveKeepsTheDocumentsOwner() {
        if (::geteuid() != 0)
            QSKIP("giving a file another owner needs the superuser");
        QTemporaryDir dir;
        const QString path = dir.filePath("theirs.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), brakmor::test::nobody_uid,
                         brakmor::test::nogroup_gid),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        const QString previews = renderStatePath(path);
        QVERIFY(QDir(previews).removeRecursively());
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(statOf(path).st_uid, brakmor::test::nobody_uid);
        QCOMPARE(statOf(path).st_gid, brakmor::test::nogroup_gid);
        QCOMPARE(int(statOf(path).st_mode & 07777), 0600);
        QCOMPARE(statOf(previews).st_uid, brakmor::test::nobody_uid);
        const QStringList files = QDir(previews).entryList(QDir::Files);
        QVERIFY(files.size() >= 2);
        for (const QString& name : files) {
            QCOMPARE(statOf(previews + "/" + name).st_uid, brakmor::test::nobody_uid);
            QCOMPARE(statOf(previews + "/" + name).st_gid, brakmor::test::nogroup_gid);
        }
    }

    // The previews take the document's access as its writer gives it, its ACL too: a group that may
    // only read the document (its mode bits show the ACL's mask, which a named user's write widens)
    // may only read its previews, and the named user may write them as the document.
    void thePreviewsTakeTheDocumentsAcl() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs the superuser");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath("shared.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        // nobody is of the document's group; uid 1 may write it by the ACL.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, brakmor::test::nogroup_gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QVERIFY(setAcl("-m u:1:rw-", path));
        QVERIFY(nobodyOpens(path, O_RDONLY) && !nobodyOpens(path, O_WRONLY));
        const QString previews = renderStatePath(path);
        QVERIFY(c.applyTwist());
        QVERIFY(c.saveRecipeAsPath(path));
        const std::optional<std::string> acl = aclOf(path);
        QVERIFY(acl && !acl->empty());
        const QStringList files = QDir(previews).entryList(QDir::Files);
        QVERIFY(files.size() >= 2);
        for (const QString& name : files) {
            const QString copy = previews + "/" + name;
            QVERIFY2(aclOf(copy) == acl, qPrintable(name));
            QCOMPARE(int(statOf(copy).st_mode & 0777), int(statOf(path).st_mode & 0777));
            QVERIFY2(nobodyOpens(copy, O_RDONLY), qPrintable(name));
            QVERIFY2(!nobodyOpens(copy, O_WRONLY), qPrintable(name));
        }
    }

    // Another user who saves over a colleague's document (granted write by an ACL, in an open or a
    // sticky folder) makes its previews anew, and cannot make them the colleague's: they grant the
    // document's owner and group by name what the document gives them, so both still reach them.
    void anotherUsersSaveLeavesThePreviewsToTheDocumentsOwner_data() {
        QTest::addColumn<int>("folderMode");
        QTest::newRow("an open folder") << 0777;
        QTest::newRow("a sticky folder") << 01777;
    }
    void anotherUsersSaveLeavesThePreviewsToTheDocumentsOwner() {
        QFETCH(int, folderMode);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs the superuser");
        constexpr uid_t owner = 4242;
        constexpr uid_t member = 4243; // of the document's group alone
        QTemporaryDir dir;
        const QString folder = sharedFolder(dir, mode_t(folderMode), 0);
        QVERIFY(!folder.isEmpty());
        const QString path = folder + "/plan.kelm";
        const QString previews = renderStatePath(path);
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        QVERIFY(QDir(previews).removeRecursively());
        QCOMPARE(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QVERIFY(setAcl("-m u:nobody:rw-", path));
        // The program's own data folder is its user's.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(QDir().mkpath(data));
        QCOMPARE(::chown(QFile::encodeName(data).constData(), brakmor::test::nobody_uid,
                         brakmor::test::nogroup_gid),
                 0);
        QVERIFY(c.applyTwist());
        // The session's previews, which the save copies, are the saving user's.
        const QString session = c.sessionPreviews().path();
        QCOMPARE(::chmod(QFile::encodeName(QFileInfo(session).path()).constData(), 0711), 0);
        QStringList sessionFiles{session};
        for (QDirIterator each(session, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
             each.hasNext();)
            sessionFiles.append(each.next());
        for (const QString& file : sessionFiles)
            QCOMPARE(::chown(QFile::encodeName(file).constData(), brakmor::test::nobody_uid,
                             brakmor::test::nogroup_gid),
                     0);
        bool saved = false;
        {
            const brakmor::test::AsNobody other;
            QVERIFY(other.active());
            saved = c.saveRecipeAsPath(path);
        }
        QCOMPARE(::chown(QFile::encodeName(data).constData(), 0, 0), 0);
        QVERIFY2(saved, qPrintable(c.lastErrorText()));
        QCOMPARE(statOf(path).st_uid, owner);
        QCOMPARE(statOf(previews).st_uid, brakmor::test::nobody_uid);
        const auto reaches = [](uid_t user, gid_t group, const QString& path, int how) {
            const QByteArray name = QFile::encodeName(path);
            return asUser(user, group, [&] { return ::access(name.constData(), how) == 0 ? 0 : 1; }) == 0;
        };
        // The owner may replace them; its group may read them; no one else may.
        QVERIFY(reaches(owner, owner, previews, R_OK | W_OK | X_OK));
        QVERIFY(reaches(member, owner, previews, R_OK | X_OK));
        QVERIFY(!reaches(member, owner, previews, W_OK));
        QVERIFY(!reaches(member, member, previews, X_OK));
        const QStringList files = QDir(previews).entryList(QDir::Files);
        QVERIFY(files.size() >= 2);
        for (const QString& name : files) {
            const QString copy = previews + "/" + name;
            QVERIFY2(userOpens(owner, owner, copy, O_RDWR), qPrintable(name));
            QVERIFY2(userOpens(member, owner, copy, O_RDONLY), qPrintable(name));
            QVERIFY2(!userOpens(member, owner, copy, O_WRONLY), qPrintable(name));
        }
    }

    // A previews' folder made in a setgid folder keeps its setgid bit when the document's group is one
    // this user cannot give, made now or kept from before: new files in it go on taking its group.
    void aPreviewsFolderKeepsItsSetgidBitWithoutTheDocumentsGroup_data() {
        QTest::addColumn<bool>("keptFolder");
        QTest::newRow("folder made now") << false;
        QTest::newRow("folder kept from before") << true;
    }
    void aPreviewsFolderKeepsItsSetgidBitWithoutTheDocumentsGroup() {
        QFETCH(bool, keptFolder);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs the superuser");
        // The user's project group, which the folder gives what is made in it.
        constexpr gid_t folderGroup = brakmor::test::nogroup_gid;
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, folderGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02777), 0);
        const QString previews = folder + "/mine.renderstate";
        // The user's own document's access, of a group the user is not in.
        const FileAccess document{0640, brakmor::test::nobody_uid, 0u, std::nullopt};
        bool made = false;
        {
            const brakmor::test::AsNobody other;
            QVERIFY(other.active());
            made = makeRenderStateFolder(previews, document) &&
                   (!keptFolder || makeRenderStateFolder(previews, document));
        }
        QVERIFY(made);
        const struct stat info = statOf(previews);
        QCOMPARE(info.st_gid, folderGroup);
        // Without the document's group, the group's bits go; the setgid bit stays.
        QCOMPARE(int(info.st_mode & 07777), 02700);
    }

    // A pipe or a socket at the name, or at a link's end, stays where it is: every save there, a
    // project's or a plain file's, is refused as the open refuses it. A link to a regular file is
    // followed.
    void aNameThatIsNoRegularFileIsNotSavedOver_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("project");
        for (const bool project : {false, true}) {
            const char* what = project ? "project over " : "text file over ";
            QTest::newRow(QByteArray(what).append("a named pipe")) << "fifo" << false << project;
            QTest::newRow(QByteArray(what).append("a unix socket")) << "socket" << false << project;
            QTest::newRow(QByteArray(what).append("a link to a named pipe")) << "fifo" << true << project;
        }
    }
    void aNameThatIsNoRegularFileIsNotSavedOver() {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(bool, project);
        QTemporaryDir dir;
        const QString node = dir.filePath("node.kelm");
        const int fd = makeNode(kind, node);
        QVERIFY(fd >= 0);
        const QString name = throughLink ? dir.filePath("alias.kelm") : node;
        if (throughLink)
            QVERIFY(QFile::link(node, name));
        const mode_t type = nodeTypeOf(node);
        AppController c;
        if (project)
            QVERIFY(createSmallStack(c));
        QVERIFY(!(project ? c.saveRecipeAsPath(name) : c.writeTextFile(name, QStringLiteral("{}"))));
        if (fd > 0)
            ::close(fd);
        QCOMPARE(c.lastErrorText(), c.trf(QStringLiteral("error.not_a_file"), {name}));
        QCOMPARE(nodeTypeOf(node), type);
        QCOMPARE(throughLink, QFileInfo(name).isSymLink());
        QStringList expected{"node.kelm"};
        if (throughLink)
            expected.prepend("alias.kelm");
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            expected);

        // The same link to a regular file is written through.
        QVERIFY(QFile::remove(node));
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        QVERIFY(project ? c.saveRecipeAsPath(name) : c.writeTextFile(name, QStringLiteral("{}")));
        QCOMPARE(nodeTypeOf(node), mode_t(S_IFREG));
        QVERIFY(fileBytes(node).startsWith("{"));
    }

    // A document that grew past what the host reads since it was asked about (here a sparse file) is
    // not handed to the engine: the open is refused at once with the reason, and nothing changes.
    void aDocumentGrownPastTheBoundIsNotRebuilt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        QVERIFY(c.applyTwist());
        QVERIFY(QFile::resize(path, kMaxTextFileBytes + 1));
        QVERIFY(!c.loadRecipeFromPath(path));
        QCOMPARE(c.lastErrorText(),
                 c.trf(QStringLiteral("error.file_too_large"), {path, kMaxTextFileBytes / (1024 * 1024)}));
        QCOMPARE(c.historyStepCount(), 2);
    }

    // The lock file a killed save left is no one's: the next save takes it and removes it.
    void aLockFileNoOneHoldsIsTakenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        QVERIFY(QFile(DocumentLock::lockFilePath(path)).open(QIODevice::WriteOnly));
        AppController c;
        QVERIFY(saveSmallStack(c, path));
        QVERIFY(!QFileInfo::exists(DocumentLock::lockFilePath(path)));
    }

    // Saved through a link of another name, the previews go beside the link's final target, named for
    // it, and opening either name shows them.
    void previewsOfALinkedDocumentGoBesideItsTarget() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString target = dir.filePath("real/bar.kelm");
        const QString link = dir.filePath("alias.kelm");
        QVERIFY(QFile::link("real/bar.kelm", link));
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            QVERIFY(c.applyTwist());
            QVERIFY(c.saveRecipeAsPath(link));
            QCOMPARE(c.defaultRecipePath(), link);
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(dir.filePath("real/bar.renderstate")).isDir());
        QVERIFY(!QFileInfo::exists(dir.filePath("alias.renderstate")));
        QCOMPARE(documentAt(target).value("ui").toObject().value("renderState").toObject().value("cacheDir"),
                 QJsonValue("bar.renderstate"));
        for (const QString& name : {target, link}) {
            AppController c;
            QVERIFY(c.loadRecipeFromPath(name));
            QCOMPARE(c.preview().previewCounter(), quint64(0));
        }
    }

    // Previews that cannot be copied into the render-state folder leave the document saved and say
    // so, as a folder that cannot be made does.
    void previewsThatCannotBeCopiedAreTold() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.applyTwist());
        const QString folder = dir.filePath("bar.renderstate");
        // A folder where the second step's preview copy would go: that copy fails.
        const QString stem = renderStateCopyStem(previewCacheKey(2, c.resolution()), "bar.kelm") + "_" +
                             renderStateSourceTag(QFileInfo(QUrl(c.previewPath()).toLocalFile()));
        QVERIFY(QDir().mkpath(folder + "/" + stem + "_preview.png"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renderState: no se pudo actualizar"));
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_previews")));
        QCOMPARE(documentAt(path).value("ops").toArray().size(), 1);

        QVERIFY(QDir(folder + "/" + stem + "_preview.png").removeRecursively());
        if (::geteuid() != 0) {
            // A folder the user may not write into (the superuser may write anything).
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renderState: no se pudo crear carpeta"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renderState: no se pudo actualizar"));
            QVERIFY(c.saveRecipeAsPath(path));
            QCOMPARE(c.saveWarningText(), c.tr(QStringLiteral("notice.saved_without_previews")));
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(c.saveWarningText(), QString());
    }

    // A killed write's temporary file of the same name goes with the next save; a live process's
    // does not.
    void leftoversOfAKilledSaveGo() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        const QString gone = path + ".saving-999999999-3";
        const QString live = path + QStringLiteral(".saving-%1-0").arg(::getppid());
        QVERIFY(QFile(gone).open(QIODevice::WriteOnly));
        QVERIFY(QFile(live).open(QIODevice::WriteOnly));
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo::exists(live));
    }
};

QTEST_GUILESS_MAIN(DocumentFiles)
#include "tst_document_files.moc"
