#include "change_time.h"
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "platform/file_stamp.h"
#include "platform/temp_folder.h"
#include "platform/text_files.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QStringList logLines(const AppController& c) {
    QFile file(c.diagLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the name holds now against a stamp's text, by the reason's words; empty for no stamp.
QString reasonText(const QString& path, const QString& stamp) {
    const std::optional<FileStamp> then = FileStamp::fromText(stamp);
    if (!then)
        return {};
    switch (stampChangeSince(path, *then)) {
    case StampChange::Same:
        return "same";
    case StampChange::OtherBytes:
        return "other bytes";
    case StampChange::OtherFile:
        return "other file";
    case StampChange::LeadsElsewhere:
        return "leads elsewhere";
    case StampChange::Gone:
        return "gone";
    }
    return "?";
}
} // namespace

class TextFiles : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }

    void readsPathsAndUrls() {
        AppController c;
        QTemporaryDir dir;
        const QString path = dir.filePath("a b%c.txt");
        QVERIFY(c.writeTextFile(path, QStringLiteral("línea 1\nñandú ✓\n")));
        QCOMPARE(bytesOf(path), QByteArray("l\xc3\xadnea 1\n\xc3\xb1"
                                           "and\xc3\xba \xe2\x9c\x93\n"));
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QVERIFY(url.contains("%20") && url.contains("%25"));
        QCOMPARE(c.readTextFile(url), QStringLiteral("línea 1\nñandú ✓\n"));
        QCOMPARE(c.readTextFile(path), QStringLiteral("línea 1\nñandú ✓\n"));
        QVERIFY(logLines(c).last().contains(
            QRegularExpression("^\\d+ readTextFile open=\\d+ms read=\\d+ms total=\\d+ms$")));
    }

    void missingAndEmptyFiles() {
        AppController c;
        QTemporaryDir dir;
        const qsizetype before = logLines(c).size();
        QCOMPARE(c.readTextFile(dir.filePath("missing.txt")), QString());
        QStringList lines = logLines(c);
        QCOMPARE(lines.size(), before + 1);
        QVERIFY(lines.last().contains(QRegularExpression("^\\d+ readTextFile open_fail at=\\d+ms$")));

        QVERIFY(c.writeTextFile(dir.filePath("empty.txt"), QString()));
        QCOMPARE(c.readTextFile(dir.filePath("empty.txt")), QString());
        QVERIFY(logLines(c).last().contains(" readTextFile open="));
    }

    // Neither a named pipe nor /dev/zero is opened: one would hold the window until someone writes to
    // it, the other fill the memory.
    void onlyRegularFilesWithinTheBoundAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("named pipe") << "fifo"
                                    << "error.not_a_file";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "error.not_a_file";
        QTest::newRow("folder") << "folder"
                                << "error.not_a_file";
        QTest::newRow("past the size bound") << "large"
                                             << "error.file_too_large";
        QTest::newRow("at the size bound") << "bound"
                                           << "";
    }
    void onlyRegularFilesWithinTheBoundAreRead() {
        QFETCH(QString, kind);
        QFETCH(QString, errorKey);
        AppController c;
        QTemporaryDir dir;
        QString path = kind.startsWith('/') ? kind : dir.filePath(kind);
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "large" || kind == "bound") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sparse: the bytes are zeros the file system does not store.
            QVERIFY(file.resize(kMaxTextFileBytes + (kind == "large" ? 1 : 0)));
        }
        const QString text = c.readTextFile(QUrl::fromLocalFile(path).toString());
        QCOMPARE(text.size(), kind == "bound" ? kMaxTextFileBytes : 0);
        QVERIFY(
            logLines(c).last().contains(kind == "bound" ? " readTextFile open=" : " readTextFile open_fail"));
        const QString expected =
            errorKey.isEmpty() ? QString() : c.trf(errorKey, {path, kMaxTextFileBytes / (1024 * 1024)});
        QCOMPARE(c.lastErrorText(), expected);
    }

    // A file is read no further than the bound by the bytes that came, whatever size it said when it
    // was opened: a /proc file says 0, /proc/self/pagemap never ends, another process may grow a file
    // (with holes, so at no cost) once it is open and its size looked at. Its stamp reads no further
    // either, and is taken all the same.
    void readsStopAtTheBoundByTheBytesRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("says 0, holds more") << "proc";
        QTest::newRow("never ends") << "endless";
        QTest::newRow("grows while read") << "growing";
    }
    void readsStopAtTheBoundByTheBytesRead() {
        QFETCH(QString, kind);
        AppController c;
        QTemporaryDir dir;
        if (kind == "proc") {
            TextRead result = TextRead::Read;
            QCOMPARE(readUtf8File(QStringLiteral("/proc/self/maps"), &result, 64), QString());
            QCOMPARE(result, TextRead::TooLarge);
            return;
        }
        const QString path = dir.filePath("doc.kelm");
        const QString tooLarge =
            c.trf(QStringLiteral("error.file_too_large"), {path, kMaxTextFileBytes / (1024 * 1024)});
        if (kind == "endless") {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/pagemap"), path));
            QCOMPARE(c.readTextFile(path), QString());
            QCOMPARE(c.lastErrorText(), tooLarge);
        } else {
            // At the bound when it is opened and looked at; grown past it at the first read, while the
            // rest is still to come. A try where the read was over before the growth proves nothing
            // and is made again.
            bool grewInTime = false;
            for (int attempt = 0; attempt < 20 && !grewInTime; ++attempt) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
                QVERIFY(fd >= 0);
                QCOMPARE(::ftruncate(fd, kMaxTextFileBytes), 0);
                const int events = ::inotify_init1(IN_CLOEXEC);
                QVERIFY(::inotify_add_watch(events, QFile::encodeName(path).constData(), IN_ACCESS) >= 0);
                std::thread grower([fd, events] {
                    alignas(inotify_event) char buffer[4096];
                    if (::read(events, buffer, sizeof buffer) > 0)
                        ::ftruncate(fd, kMaxTextFileBytes + 64 * 1024 * 1024);
                    ::close(fd);
                });
                const QString text = c.readTextFile(path);
                grower.join();
                ::close(events);
                QVERIFY(text.size() <= kMaxTextFileBytes);
                grewInTime = c.lastErrorText() == tooLarge;
            }
            QVERIFY(grewInTime);
        }
        const std::optional<FileStamp> stamp = FileStamp::fromText(c.fileStamp(path));
        QVERIFY(stamp);
        QCOMPARE(stamp->sha256, QByteArray());
    }

    void pathKinds() {
        AppController c;
        QTemporaryDir dir;
        const QString file = dir.filePath("a b%c.kelm");
        QVERIFY(c.writeTextFile(file, QStringLiteral("{}")));
        QVERIFY(QDir(dir.path()).mkdir("sub folder"));
        const auto url = [](const QString& path) {
            return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        };
        QCOMPARE(c.pathKind(file), QStringLiteral("file"));
        QCOMPARE(c.pathKind(url(file)), QStringLiteral("file"));
        QCOMPARE(c.pathKind(url(dir.filePath("sub folder"))), QStringLiteral("folder"));
        QCOMPARE(c.pathKind(dir.path()), QStringLiteral("folder"));
        QCOMPARE(c.pathKind(url(dir.filePath("missing.kelm"))), QString());
        QCOMPARE(c.pathKind(QString()), QString());
        // A pipe holds nothing a save could replace: it is neither a file nor a folder.
        const QString pipe = dir.filePath("pipe.kelm");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(c.pathKind(url(pipe)), QStringLiteral("other"));
    }

    // The file dialog's new folder: made in the folder given (a path or a URL), with the name as
    // typed; a name that is none, one in use or a folder that is not there is refused in the
    // interface's language, and nothing is made.
    void makesFoldersByTheirNameOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("reasonKey");
        struct Case {
            const char* tag;
            QString name;
            const char* errorKey;
            const char* reasonKey;
        };
        const Case cases[] = {
            {"plain", "blades", "", ""},
            {"blanks and accents kept", " hojas ñandú ", "", ""},
            {"empty", "", "filedialog.folder_name_needed", ""},
            {"blanks only", "   ", "filedialog.folder_name_needed", ""},
            {"dot", ".", "filedialog.folder_name_not_a_name", ""},
            {"dot dot", "..", "filedialog.folder_name_not_a_name", ""},
            {"a path", "a/b", "filedialog.folder_name_not_a_name", ""},
            {"up and out", "../out", "filedialog.folder_name_not_a_name", ""},
            {"backslash", "a\\b", "filedialog.folder_name_not_a_name", ""},
            {"a folder there", "taken folder", "filedialog.folder_name_in_use", ""},
            {"a file there", "taken.kelm", "filedialog.folder_name_in_use", ""},
            {"a link to nowhere there", "dangling", "filedialog.folder_name_in_use", ""},
            {"too long", QString(300, 'x'), "filedialog.folder_not_made", "filedialog.reason_name_too_long"},
            {"in a read-only folder", "locked/inner", "filedialog.folder_not_made",
             "filedialog.reason_not_writable"},
            {"in a missing folder", "missing/inner", "filedialog.no_folder", ""},
        };
        for (const Case& row : cases)
            QTest::newRow(row.tag) << row.name << QString::fromLatin1(row.errorKey)
                                   << QString::fromLatin1(row.reasonKey);
    }
    void makesFoldersByTheirNameOnly() {
        QFETCH(QString, name);
        QFETCH(QString, errorKey);
        QFETCH(QString, reasonKey);
        AppController c;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("taken folder"));
        QVERIFY(c.writeTextFile(dir.filePath("taken.kelm"), QStringLiteral("{}")));
        QVERIFY(QFile::link("nowhere", dir.filePath("dangling")));
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        // "locked/inner" and "missing/inner" are made in the folder before the slash
        QString folder = dir.path();
        QString leaf = name;
        if (name.endsWith("/inner")) {
            folder = dir.filePath(name.section('/', 0, 0));
            leaf = QStringLiteral("inner");
        }
        if (errorKey == "filedialog.folder_name_not_a_name" || errorKey == "filedialog.folder_name_needed")
            folder = dir.filePath("taken folder");
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        if (reasonKey == "filedialog.reason_not_writable" && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        const QString said = c.makeFolder(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded), leaf);
        QString expected;
        if (errorKey == "filedialog.folder_not_made")
            expected = c.trf(errorKey, {leaf, c.tr(reasonKey)});
        else if (errorKey == "filedialog.no_folder")
            expected = c.trf(errorKey, {folder});
        else if (!errorKey.isEmpty())
            expected = c.trf(errorKey, {leaf});
        QCOMPARE(said, expected);
        QVERIFY(!said.startsWith("filedialog."));
        const QStringList after =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        if (errorKey.isEmpty()) {
            QVERIFY(QFileInfo(folder + '/' + leaf).isDir());
            QCOMPARE(after.size(), before.size() + 1);
        } else {
            QCOMPARE(after, before);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A link is a name in use even when it leads nowhere, so a save asks before it replaces it; a loop
    // of links can be neither read nor written, and says so, and stays a loop.
    void linksAreNamesEvenWhenTheyLeadNowhere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leadsTo");
        QTest::addColumn<bool>("loop");
        QTest::newRow("dangling") << "gone.kelm"
                                  << "nowhere/missing.kelm" << false;
        QTest::newRow("loop of two") << "loop1.kelm"
                                     << "loop2.kelm" << true;
        QTest::newRow("loop of one") << "self.kelm"
                                     << "self.kelm" << true;
    }
    void linksAreNamesEvenWhenTheyLeadNowhere() {
        QFETCH(QString, name);
        QFETCH(QString, leadsTo);
        QFETCH(bool, loop);
        AppController c;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(QFile::link(leadsTo, path));
        if (leadsTo == "loop2.kelm")
            QVERIFY(QFile::link(name, dir.filePath(leadsTo)));
        QCOMPARE(c.pathKind(path), QStringLiteral("file"));
        QCOMPARE(c.pathKind(QUrl::fromLocalFile(path).toString()), QStringLiteral("file"));
        QVERIFY(!c.writeTextFile(path, QStringLiteral("{}")));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(dir.filePath(leadsTo)).absoluteFilePath());
        const QString loopText = c.trf(QStringLiteral("error.link_loop"), {path});
        QCOMPARE(c.lastErrorText() == loopText, loop);
        QCOMPARE(c.readTextFile(path), QString());
        QCOMPARE(c.lastErrorText() == loopText, loop);
        QVERIFY(createSmallStack(c));
        QVERIFY(!c.saveRecipeAsPath(path));
        QCOMPARE(c.lastErrorText() == loopText, loop);
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // A file changed since its stamp is told by its size, its time or, when both stay, its bytes, and
    // past what is read by its change time; a name that leads to another file now, or to none, has
    // changed too, each with its reason. A stamp says nothing about another name.
    void aChangedFileIsToldFromItsStamp_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << "" << false << "same";
        QTest::newRow("same bytes written again, same time") << "rewrite" << false << "same";
        QTest::newRow("other bytes, same size and time") << "bytes" << true << "other bytes";
        QTest::newRow("longer") << "size" << true << "other bytes";
        QTest::newRow("touched") << "time" << true << "other bytes";
        QTest::newRow("another file") << "other" << false << "leads elsewhere";
        QTest::newRow("through a link") << "link" << false << "same";
        // Another name of the same file: a link to it tells its change, a hard link is a name of its own.
        QTest::newRow("through a link, other bytes") << "link bytes" << true << "other bytes";
        QTest::newRow("stamped through a link, asked by its name, other bytes")
            << "by name bytes" << true << "other bytes";
        QTest::newRow("through a hard link") << "hard link" << false << "leads elsewhere";
        QTest::newRow("through a hard link, other bytes") << "hard link bytes" << false << "leads elsewhere";
        QTest::newRow("gone") << "gone" << true << "gone";
        QTest::newRow("a link to another file put in its place") << "swapped" << true << "leads elsewhere";
        QTest::newRow("the link it was stamped by aimed elsewhere") << "reaimed" << true << "leads elsewhere";
        QTest::newRow("the link it was stamped by gone") << "link gone" << true << "gone";
        QTest::newRow("no stamp") << "none" << false << "";
        QTest::newRow("grown past what is read") << "huge" << true << "other bytes";
        QTest::newRow("past what is read, a link to another file put in its place")
            << "huge swapped" << true << "leads elsewhere";
        QTest::newRow("past what is read, untouched") << "huge untouched" << false << "same";
        QTest::newRow("past what is read, rewritten in place, its time given back")
            << "huge retimed" << true << "other bytes";
        QTest::newRow("missing, still missing") << "missing" << false << "same";
        QTest::newRow("missing, a link to another file put there")
            << "missing link" << true << "leads elsewhere";
        QTest::newRow("missing, a file made there") << "missing made" << true << "other file";
    }
    void aChangedFileIsToldFromItsStamp() {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        QFETCH(QString, reason);
        AppController c;
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        QVERIFY(write(path, "{\"cols\": 2}"));
        // Past the bound from the start: only its identity is stamped.
        if (change.startsWith("huge "))
            QVERIFY(QFile::resize(path, 40ll * 1024 * 1024));
        const QDateTime time = QFileInfo(path).lastModified();
        // Another file of the same bytes, so that only the name's final target tells.
        const QString other = dir.filePath("other.kelm");
        QVERIFY(write(other, "{\"cols\": 2}"));
        const QString alias = dir.filePath("alias.kelm");
        const bool byLink = change == "reaimed" || change == "link gone" || change == "by name bytes";
        if (byLink)
            QVERIFY(QFile::link(path, alias));
        QString asked = byLink ? alias : path;
        if (change.startsWith("missing"))
            QVERIFY(QFile::remove(path));
        const QString stamp =
            change == "none" ? QString() : c.fileStamp(QUrl::fromLocalFile(asked).toString());
        if (change == "huge")
            QVERIFY(QFile::resize(path, kMaxTextFileBytes + 1));
        if (change.startsWith("missing")) {
            if (change == "missing link")
                QVERIFY(QFile::link(other, path));
            else if (change == "missing made")
                QVERIFY(write(path, "{}"));
            QCOMPARE(c.fileChangedSince(asked, stamp), changed);
            QCOMPARE(reasonText(asked, stamp), reason);
            return;
        }
        const bool otherBytes = change == "bytes" || change.endsWith(" bytes");
        if (change == "rewrite" || otherBytes || change == "size")
            QVERIFY(write(path, change == "rewrite" ? "{\"cols\": 2}"
                                : otherBytes        ? "{\"cols\": 3}"
                                                    : "{\"cols\": 22}"));

        // Written within the same second as the stamp, as a fast second instance would.
        QFile file(path);
        if (change != "size" && change != "gone" && !change.startsWith("huge"))
            QVERIFY(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(change == "time" ? time.addSecs(5) : time,
                                     QFileDevice::FileModificationTime));
        file.close();
        if (change == "huge swapped") {
            QVERIFY(QFile::rename(path, dir.filePath("bar.B.kelm")));
            QVERIFY(QFile::link(other, asked));
        } else if (change == "other") {
            asked = other;
        } else if (change == "link" || change == "link bytes") {
            asked = alias;
            QVERIFY(QFile::link(path, asked));
        } else if (change.startsWith("hard link")) {
            asked = dir.filePath("hard.kelm");
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(asked).constData()), 0);
        } else if (change == "by name bytes") {
            asked = path;
        } else if (change == "gone" || change == "link gone") {
            QVERIFY(QFile::remove(asked));
        } else if (change == "swapped" || change == "reaimed") {
            // From outside: the name moved or unlinked, and a link to the other file made in its place.
            QVERIFY(change == "swapped" ? QFile::rename(path, dir.filePath("bar.B.kelm"))
                                        : QFile::remove(alias));
            QVERIFY(QFile::link(other, asked));
        } else if (change == "huge retimed") {
            // One byte rewritten in place, of the same size, and the old modification time set back.
            const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
            QTRY_VERIFY(changeTimeMovedPast(path));
            QFile inPlace(path);
            // The byte on the disk before the time is set back, so that only the change time tells.
            QVERIFY(inPlace.open(QIODevice::ReadWrite) && inPlace.seek(3) && inPlace.write("9") == 1 &&
                    inPlace.flush());
            QVERIFY(inPlace.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QCOMPARE(c.fileChangedSince(asked, stamp), changed);
        QCOMPARE(reasonText(asked, stamp), reason);
    }

    // A stamp's text is read back only whole, as toText writes it.
    void onlyWholeStampsAreRead_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("read");
        QTest::newRow("whole") << "" << true;
        // Kept by an earlier version: read, its file then known by its bytes.
        QTest::newRow("without statusChangedNs") << "statusChangedNs" << true;
        for (const char* key :
             {"name", "links", "path", "kind", "device", "inode", "size", "modifiedMs", "sha256"})
            QTest::addRow("without %s", key) << QString(key) << false;
    }
    void onlyWholeStampsAreRead() {
        QFETCH(QString, left);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
        file.close();
        const std::optional<FileStamp> stamp = fileStampOf(path);
        QVERIFY(stamp);
        QJsonObject object = QJsonDocument::fromJson(stamp->toText().toUtf8()).object();
        object.remove(left);
        const std::optional<FileStamp> back =
            FileStamp::fromText(QString::fromUtf8(QJsonDocument(object).toJson()));
        QCOMPARE(bool(back), read);
        if (back)
            QCOMPARE(stampChange(*back, *stamp), StampChange::Same);
    }

    void writesReplaceWholeFilesOrNothing() {
        AppController c;
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.txt");
        QVERIFY(c.writeTextFile(QUrl::fromLocalFile(path).toString(),
                                QStringLiteral("a long first content\r\n")));
        QVERIFY(c.writeTextFile(path, QStringLiteral("short")));
        QCOMPARE(bytesOf(path), QByteArray("short"));

        QVERIFY(!c.writeTextFile(dir.filePath("no/such/folder/x.txt"), QStringLiteral("x")));
        // A target that cannot be replaced leaves everything as it was, with no stray temporary file.
        QDir().mkpath(dir.filePath("folder"));
        QVERIFY(!c.writeTextFile(dir.filePath("folder"), QStringLiteral("x")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"doc.txt"});
    }

    void diagLogAppendsInOrder() {
        AppController c;
        const qsizetype before = logLines(c).size();
        c.diagLog(QStringLiteral("first"));
        c.diagLog(QStringLiteral("second ✓"));
        const QStringList lines = logLines(c);
        QCOMPARE(lines.size(), before + 2);
        const QRegularExpression first("^(\\d+) first$");
        const QRegularExpression second("^(\\d+) second ✓$");
        const auto m1 = first.match(lines.at(before));
        const auto m2 = second.match(lines.at(before + 1));
        QVERIFY(m1.hasMatch() && m2.hasMatch());
        QVERIFY(m1.captured(1).toLongLong() <= m2.captured(1).toLongLong());
    }

    void logLivesInAPrivateFolderOfTheUser() {
        AppController c;
        const QString folder = c.tempFolder();
        QCOMPARE(QFileInfo(folder).path(), QDir::tempPath());
        QCOMPARE(c.diagLogPath(), folder + "/brakmor_diag.log");
        struct stat info {};
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, getuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    // 33 short sessions once left 5 GB of previews behind: each process keeps its own folder, and a
    // start-up removes those of processes that ended and the loose files of earlier versions.
    void previewsOfEndedProcessesGoAtStartUp() {
        startAtResolutionZero();
        const QString folder = privateTempFolder();
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString endedFolder = folder + QStringLiteral("/previews-%1").arg(endedPid);
        const QString runningFolder = folder + QStringLiteral("/previews-%1").arg(getppid());
        for (const QString& sub : {endedFolder, runningFolder})
            QVERIFY(QDir().mkpath(sub));
        const QStringList loose{"tarsquell_xy_1700000000000_3.png",
                                "tarsquell_mat_1700000000000_3_mat002.bk3d"};
        const QStringList kept{"brakmor_diag.log", "tarsquell_notes.txt", "previews-x"};
        for (const QString& name : loose + kept)
            QVERIFY(QFile(folder + "/" + name).open(QIODevice::WriteOnly));
        QVERIFY(QFile(endedFolder + "/tarsquell_xy_1_1.png").open(QIODevice::WriteOnly));

        AppController c;
        QVERIFY(createSmallStack(c));
        const QString preview = QUrl(c.previewPath()).toLocalFile();
        QVERIFY(QFileInfo(preview).absolutePath().startsWith(
            folder + QStringLiteral("/previews-%1-").arg(QCoreApplication::applicationPid())));
        for (const QString& mesh : meshFilesOf(c.materialMeshesJson()))
            QCOMPARE(QFileInfo(mesh).absolutePath(), QFileInfo(preview).absolutePath());
        QVERIFY(!QFileInfo::exists(endedFolder));
        QVERIFY(QFileInfo::exists(runningFolder));
        for (const QString& name : loose)
            QVERIFY2(!QFileInfo::exists(folder + "/" + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(folder + "/" + name), qPrintable(name));
        QVERIFY(QDir(runningFolder).removeRecursively());

        // The folder is made again when it was removed while the program ran.
        QVERIFY(QDir(QFileInfo(preview).absolutePath()).removeRecursively());
        QVERIFY(c.operations().applyTwistWith(1.0));
        QVERIFY(QFileInfo::exists(QUrl(c.previewPath()).toLocalFile()));
    }

    // A previews folder is live while its process holds the lock inside it, whatever its process id
    // says here (a process of another pid namespace); without its lock file, the id decides.
    void previewFoldersGoOnlyWhenNoProcessHoldsThem_data() {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<bool>("lockFile");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("kept");
        const QString ended = QStringLiteral("999999999");
        const QString running = QString::number(::getppid());
        QTest::newRow("held, id unknown here") << ended << true << true << true;
        QTest::newRow("held, id running") << running << true << true << true;
        QTest::newRow("let go, id running") << running << true << false << false;
        QTest::newRow("let go, id unknown here") << ended << true << false << false;
        QTest::newRow("no lock file, id running") << running << false << false << true;
        QTest::newRow("no lock file, id ended") << ended << false << false << false;
    }
    void previewFoldersGoOnlyWhenNoProcessHoldsThem() {
        QFETCH(QString, pid);
        QFETCH(bool, lockFile);
        QFETCH(bool, held);
        QFETCH(bool, kept);
        startAtResolutionZero();
        const QString other = privateTempFolder() + "/previews-" + pid + "-Ab3dE9";
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile(other + "/tarsquell_xy_1_1.png").open(QIODevice::WriteOnly));
        int lock = -1;
        if (lockFile) {
            lock = ::open(QFile::encodeName(other + "/live.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                          0600);
            QVERIFY(lock >= 0);
            if (held)
                QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        {
            AppController c;
            QCOMPARE(QFileInfo::exists(other), kept);
            // This process's own folder is held as long as it runs.
            QVERIFY(!c.sessionPreviews().path().isEmpty());
            AppController second;
            QVERIFY(QFileInfo::exists(c.sessionPreviews().path() + "/live.lock"));
        }
        if (lock >= 0)
            ::close(lock);
        QDir(other).removeRecursively();
    }

    void foreignOrLinkedFolderIsNotUsed() {
        const QString fixed = QDir::tempPath() + QStringLiteral("/brakmor-%1").arg(getuid());
        QDir(fixed).removeRecursively();
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), fixed));
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder != fixed);
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        QVERIFY(QFile::remove(fixed));

        // A folder of ours with open rights is closed again.
        QVERIFY(QDir().mkpath(fixed));
        QVERIFY(QFile::setPermissions(fixed, QFile::Permissions(0x7777)));
        QCOMPARE(privateTempFolder(), fixed);
        struct stat info {};
        QCOMPARE(lstat(QFile::encodeName(fixed).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }
};

QTEST_GUILESS_MAIN(TextFiles)
#include "tst_text_files.moc"
