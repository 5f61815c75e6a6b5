/*
 * Checks the bundled Spanish and English dictionaries, the controller's language switching and its
 * stored choice, TranslationTable lookup and placeholder filling, and the help document search
 * with its log lines. Translations reads dictionaries from the resource tree or from an i18n
 * folder inside a temporary working folder. HelpDocuments builds a temporary application folder
 * for each row and compares the returned file URL. init calls clearStores before each test, and
 * the tests that store a language remove it again. main runs both test objects in one process and
 * returns the OR of their statuses.
 */
#include "controller/app_controller.h"
#include "language/help_documents.h"
#include "language/translation_table.h"
#include "settings/application_settings.h"
#include "test_environment.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Reads a bundled dictionary from the resource tree; a missing resource, or JSON that is not an
// object, gives an empty object, which the first test rejects for Spanish.
QJsonObject dictionary(const QString& code) {
    QFile file(QStringLiteral(":/qt/qml/Brakmor/i18n/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Collects the distinct markers %1 to %9, sorted, so a comparison ignores order and repeats: "%2
// then %1, %1" gives [%1, %2]. Only one digit is taken, so "%10" counts as "%1".
QStringList placeholders(const QString& text) {
    QStringList found;
    for (const auto& match : QRegularExpression(QStringLiteral("%[1-9]")).globalMatch(text))
        found << match.captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

// Creates the parent folders, then writes the bytes; because of QVERIFY, a failed open returns
// from this helper and records a failure, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class Translations : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    void init() { clearStores(); }

    // Both dictionaries must hold the same keys, each value a non-empty string with the same
    // placeholders, so switching language never drops an argument; a failing key is printed with
    // the failure.
    void bothDictionariesHoldTheSameKeys() {
        const QJsonObject es = dictionary(QStringLiteral("es"));
        const QJsonObject en = dictionary(QStringLiteral("en"));
        QVERIFY(!es.isEmpty());
        QCOMPARE(es.keys(), en.keys());
        for (const QString& key : es.keys()) {
            QVERIFY2(es.value(key).isString() && !es.value(key).toString().isEmpty(), qPrintable(key));
            QVERIFY2(en.value(key).isString() && !en.value(key).toString().isEmpty(), qPrintable(key));
            QVERIFY2(placeholders(es.value(key).toString()) == placeholders(en.value(key).toString()),
                     qPrintable(key));
        }
    }

    void languageSwitchReloadsAndStores() {
        AppController c;
        // Spanish is the starting language, and a key missing from the dictionary comes back as
        // itself.
        QCOMPARE(c.tr(QStringLiteral("desc.seed")), QStringLiteral("Semilla"));
        QCOMPARE(c.tr(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        QSignalSpy spy(&c, &AppController::languageChanged);
        // The code is trimmed and lowercased before use, and the choice is stored under
        // ui/language.
        c.setLanguage(QStringLiteral("  EN "));
        QCOMPARE(c.language(), QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.tr(QStringLiteral("desc.seed")), QStringLiteral("Seed"));
        QCOMPARE(ApplicationSettings().value(QStringLiteral("ui/language")).toString(), QStringLiteral("en"));
        // Asking for the language already in use emits no second languageChanged.
        c.setLanguage(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        // A blank code returns to the Spanish default, and trf then fills %1 of the Spanish text.
        c.setLanguage(QStringLiteral("   "));
        QCOMPARE(c.language(), QStringLiteral("es"));
        QCOMPARE(c.trf(QStringLiteral("hist.twist_turns"), {QStringLiteral("2.00")}),
                 QStringLiteral("Torsión · 2.00 vueltas"));
    }

    // A code without a dictionary once showed raw keys everywhere, at every start.
    void codeWithoutDictionaryFallsBackToTheDefault_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("zz") << "zz";
        // The code is lowercased before the check, so the expected log line still holds only the
        // letters a to z.
        QTest::newRow("fr") << "FR";
        // Quoted in part by the log line, as any text from a file.
        QTest::newRow("3 MB of letters") << QString(3 * 1024 * 1024, QLatin1Char('z'));
    }
    void codeWithoutDictionaryFallsBackToTheDefault() {
        QFETCH(QString, code);
        // The warning quotes at most 200 letters; a longer code, such as the 3 MB row, is cut and
        // followed by its length in characters.
        const QRegularExpression unknownLanguageLine(QStringLiteral(
            "^\\[Native\\] idioma sin diccionario: \"[a-z]{1,200}(… \\(\\d+ caracteres\\))?\"$"));
        {
            AppController c;
            c.setLanguage(QStringLiteral("en"));
            QSignalSpy spy(&c, &AppController::languageChanged);
            QTest::ignoreMessage(QtWarningMsg, unknownLanguageLine);
            // An unknown code keeps the current language, here English, with its table, and emits
            // no signal.
            c.setLanguage(code);
            QCOMPARE(c.language(), QStringLiteral("en"));
            QCOMPARE(spy.count(), 0);
            QCOMPARE(c.tr(QStringLiteral("desc.seed")), QStringLiteral("Seed"));
        }
        // Stored directly, the same code must give a new controller the Spanish default, with the
        // same warning at startup; the setting is removed so later tests start without it.
        ApplicationSettings().setValue(QStringLiteral("ui/language"), code);
        QTest::ignoreMessage(QtWarningMsg, unknownLanguageLine);
        AppController next;
        QCOMPARE(next.language(), QStringLiteral("es"));
        QCOMPARE(next.tr(QStringLiteral("desc.seed")), QStringLiteral("Semilla"));
        ApplicationSettings().remove(QStringLiteral("ui/language"));
    }

    void onlyPlainLanguageCodesAreTaken_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("parent folder") << "../es";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("inner blank") << "e s";
        QTest::newRow("suffix") << "es.json";
        QTest::newRow("digits") << "e5";
        QTest::newRow("backslash") << "..\\en";
    }

    // Codes with separators, blanks, suffixes or digits are refused by isPlainLanguageCode and
    // give an empty table from TranslationTable::load; setLanguage then keeps Spanish, stores
    // nothing and emits nothing.
    void onlyPlainLanguageCodesAreTaken() {
        QFETCH(QString, code);
        QVERIFY(!isPlainLanguageCode(code));
        QVERIFY(TranslationTable::load(code).isEmpty());
        AppController c;
        QSignalSpy spy(&c, &AppController::languageChanged);
        c.setLanguage(code);
        QCOMPARE(c.language(), QStringLiteral("es"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!ApplicationSettings().contains(QStringLiteral("ui/language")));
        // A stored code of that kind starts in Spanish.
        ApplicationSettings().setValue(QStringLiteral("ui/language"), code);
        AppController restarted;
        QCOMPARE(restarted.language(), QStringLiteral("es"));
        QCOMPARE(restarted.tr(QStringLiteral("desc.seed")), QStringLiteral("Semilla"));
    }

    void lookupAndPlaceholders() {
        // load reads i18n/<code>.json from the working folder, so the dictionaries are written
        // into a temporary folder that is made current. The old folder is restored before any
        // check can return early.
        QTemporaryDir dir;
        writeFile(dir.filePath("i18n/zz.json"),
                  R"({"empty": "", "number": 5, "two": "a %1 b %2", "tenth": "%10|%1"})");
        writeFile(dir.filePath("i18n/yy.json"), "[1, 2]");
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const TranslationTable zz = TranslationTable::load(QStringLiteral("zz"));
        const TranslationTable yy = TranslationTable::load(QStringLiteral("yy"));
        QDir::setCurrent(before);

        // An empty string and a non-string value both count as missing, so the key itself is
        // returned.
        QCOMPARE(zz.tr("empty"), QStringLiteral("empty"));
        QCOMPARE(zz.tr("number"), QStringLiteral("number"));
        // With no arguments the text comes back unfilled; with one argument only %1 is filled and
        // %2 stays.
        QCOMPARE(zz.trf("two", {}), zz.tr("two"));
        QCOMPARE(zz.trf("two", {7}), QStringLiteral("a 7 b %2"));
        // Arguments of any type become text: 2.5 is written as "2.5".
        QCOMPARE(zz.trf("two", {"x", 2.5}), QStringLiteral("a x b 2.5"));
        // Arguments are filled in order, so an argument holding "%2" is filled again.
        QCOMPARE(zz.trf("two", {"%2", "y"}), QStringLiteral("a y b y"));
        // A key that is not in the table is used as the template itself, so its placeholders are
        // still filled.
        QCOMPARE(zz.trf("missing %1", {"k"}), QStringLiteral("missing k"));
        // A JSON array instead of an object gives an empty table.
        QVERIFY(yy.isEmpty());
    }

    // A dictionary of the working folder is read only from a regular file: a fifo or a device there
    // gives no dictionary at once. Loaded beside the test, so that a load held in its open fails the
    // test instead of holding it; a writer then lets it go.
    void aWorkingFolderDictionaryIsReadFromARegularFileOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to a fifo") << "link to a fifo";
        QTest::newRow("link to a device") << "link to a device";
        // A "qrc:" name is a path of the working folder too.
        QTest::newRow("fifo under qrc:") << "fifo under qrc:";
    }
    void aWorkingFolderDictionaryIsReadFromARegularFileOnly() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The qrc: row makes a real folder named qrc: inside the temporary folder, so the relative
        // name matches the resource path.
        const QString name =
            dir.filePath(kind == "fifo under qrc:" ? "qrc:/qt/qml/Brakmor/i18n/qq.json" : "i18n/qq.json");
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        // For the link rows the fifo is kept apart as pipe, and the dictionary name is a symbolic
        // link to it or to /dev/zero.
        const QString fifo = kind.startsWith("fifo") ? name : dir.filePath("pipe");
        if (kind.contains("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind.startsWith("link"))
            QVERIFY(QFile::link(kind == "link to a fifo" ? fifo : QStringLiteral("/dev/zero"), name));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        std::atomic<bool> done = false;
        TranslationTable table;
        // The load runs on its own thread because opening a fifo for reading blocks until a writer
        // appears. A load that waits there must fail the check below, not stall the whole test.
        std::thread load([&] {
            table = TranslationTable::load(QStringLiteral("qq"));
            done = true;
        });
        // Runs on every exit, a failed check included. If the load may still be blocked on a fifo,
        // it opens a writer without blocking; that open fails when no reader waits, so only a
        // valid descriptor is closed. Joining ensures the thread no longer touches the captured
        // locals, and then the working folder is restored.
        const auto release = qScopeGuard([&] {
            if (!done && kind.contains("fifo")) {
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            load.join();
            QDir::setCurrent(before);
        });
        // Polls for up to ten seconds; the load must come back with no entries for every kind of
        // non-regular file.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(table.isEmpty());
    }
};

class HelpDocuments : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the files made under the application folder, the code asked for and the file
    // expected. The rows show the order of the search: the requested code, then es, then en, with
    // help searched before native/help, and ../help also searched.
    void lookupOrder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("requested language") << QStringList{"help/help-en.html", "help/help-es.html"} << " EN "
                                            << "help/help-en.html";
        QTest::newRow("spanish fallback") << QStringList{"help/help-es.html"} << "en"
                                          << "help/help-es.html";
        QTest::newRow("english fallback") << QStringList{"help/help-en.html"} << "fr"
                                          << "help/help-en.html";
        QTest::newRow("first folder wins")
            << QStringList{"help/help-es.html", "native/help/help-en.html"} << "en"
            << "help/help-es.html";
        QTest::newRow("native folder") << QStringList{"native/help/help-en.html"} << "en"
                                       << "native/help/help-en.html";
        QTest::newRow("parent folder") << QStringList{"../help/help-es.html"} << "es"
                                       << "../help/help-es.html";
        // An empty code is looked up as it is, so help-.html is found before the English fallback.
        QTest::newRow("empty code") << QStringList{"help/help-.html", "help/help-en.html"} << ""
                                    << "help/help-.html";
        // A code holding a path is skipped even though its file exists, and only the es and en
        // fallbacks are tried.
        QTest::newRow("unsafe code only fallbacks")
            << QStringList{"help/help-../x.html", "help/help-en.html"} << "../x"
            << "help/help-en.html";
        // When no file exists anywhere, the result is an empty string, not a URL.
        QTest::newRow("nothing") << QStringList{} << "es"
                                 << "";
    }

    void lookupOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The application folder is bin inside root, so that ../help still lies inside the
        // temporary root.
        QTemporaryDir root;
        const QString appDir = root.filePath("bin");
        QDir().mkpath(appDir);
        QDir().mkpath(root.filePath("x"));
        for (const QString& file : files)
            writeFile(QDir(appDir).filePath(file), "<html></html>");
        const QString url = findHelpDocument("help", "helpHtmlUrl", language, appDir);
        if (expected.isEmpty()) {
            QVERIFY(url.isEmpty());
            return;
        }
        // The expected result is the file URL of the expected file's absolute path.
        QCOMPARE(
            url,
            QUrl::fromLocalFile(QFileInfo(QDir(appDir).filePath(expected)).absoluteFilePath()).toString());
    }

    void logLines() {
        QTemporaryDir root;
        const QString appDir = root.path();
        const QString sep = QDir::separator();
        writeFile(appDir + "/native/help/license-es.html", "<html></html>");
        const QString folder1 = appDir + sep + "help";
        const QString folder2 = appDir + sep + "native" + sep + "help";
        const QString path = QFileInfo(QDir(folder2), "license-es.html").absoluteFilePath();
        // Trace for " En": the trimmed, lowercased code is logged. In help the search tries en, es
        // and en again, and all three miss. In native/help, en misses and es is found, so the
        // search stops there and logs the URL.
        QTest::ignoreMessage(QtInfoMsg, "[help] licenseHtmlUrl idioma pedido: en");
        for (const char* name : {"license-en.html", "license-es.html", "license-en.html"})
            QTest::ignoreMessage(QtInfoMsg, qPrintable("[help] no existe " + folder1 + sep + name));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[help] no existe " + folder2 + sep + "license-en.html"));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[help] found license-es.html en raiz " + folder2 +
                                                   " -> " + QUrl::fromLocalFile(path).toString()));
        QVERIFY(!findHelpDocument("license", "licenseHtmlUrl", " En", appDir).isEmpty());

        QTemporaryDir empty;
        // In an empty folder all nine candidates miss, three folders times three codes (empty, es,
        // en), each logged once, and a final warning names the folder.
        QTest::ignoreMessage(QtInfoMsg, "[help] helpHtmlUrl idioma pedido: (vacío)");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[help\\] no existe "));
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("[help] NINGUN archivo de ayuda encontrado. applicationDirPath= " + empty.path()));
        QVERIFY(findHelpDocument("help", "helpHtmlUrl", "", empty.path()).isEmpty());
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        Translations translations;
        // Both objects get the same arguments; OR-ing the results keeps any failure in the
        // returned status.
        status |= QTest::qExec(&translations, argc, argv);
    }
    {
        HelpDocuments help;
        status |= QTest::qExec(&help, argc, argv);
    }
    return status;
}
#include "tst_translations.moc"
