// The modes the window's files are created with, seen through its calls to the C library: a program
// of its own, since it stands in for open, write and close.
#include "documents/document_lock.h"
#include "io/created_files.h"
#include "test_environment.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using brakmor::test::CreatedFile;
using brakmor::test::CreatedFiles;

class CreatedModesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }

    // The lock file is created readable and writable by its user alone, whatever the document's
    // mode and the umask: until it is locked and given the access of the document's writers, no one
    // else may open it and so take the lock first.
    void theLockFileIsPrivateUntilItIsLocked_data() {
        QTest::addColumn<int>("documentMode");
        QTest::addColumn<int>("mask");
        QTest::newRow("0666, under umask 000") << 0666 << 0;
        QTest::newRow("0644, under umask 022") << 0644 << 022;
        QTest::newRow("new, under umask 000") << -1 << 0;
    }
    void theLockFileIsPrivateUntilItIsLocked() {
        QFETCH(int, documentMode);
        QFETCH(int, mask);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        if (documentMode >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(documentMode)), 0);
        }
        std::vector<CreatedFile> created;
        {
            const CreatedFiles noted(QFile::encodeName(dir.path()).toStdString());
            const mode_t before = ::umask(mode_t(mask));
            const DocumentLock lock(path);
            ::umask(before);
            QVERIFY(lock.held());
            created = noted.list();
        }
        QCOMPARE(created.size(), size_t(1));
        QCOMPARE(QFileInfo(QString::fromStdString(created.front().path)).fileName(),
                 QFileInfo(DocumentLock::lockFilePath(path)).fileName());
        QCOMPARE(int(created.front().mode_asked), 0600);
    }
};

QTEST_GUILESS_MAIN(CreatedModesTest)
#include "tst_created_modes.moc"
