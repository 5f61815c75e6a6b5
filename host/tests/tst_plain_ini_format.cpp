/*
 * Tests PlainIniFormat, the reader and writer of settings text. parse turns bytes into a
 * SettingsMap of plain string values only. isText and isTextOf decide whether bytes are settings
 * text at all, and isTextOf also requires every key to pass a predicate. read fills a QSettings
 * map from a device, and compose writes a map back out. The data-driven rows pair crafted inputs
 * with the sorted "key=value" lines that linesOf prints for the map the reader builds, and the
 * round-trip tests check that compose and parse agree with each other and with Qt's own IniFormat.
 */
#include "crafted_settings.h"
#include "settings/plain_ini_format.h"
#include "test_environment.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The map as "key=value" lines, in key order.
QStringList linesOf(const QSettings::SettingsMap& map) {
    QStringList lines;
    // QSettings::SettingsMap is a QMap, so iteration runs in ascending key order. That is why
    // every expected list below is written sorted. toString flattens each value, so a non-string
    // variant is compared by its text.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        lines << it.key() + "=" + it.value().toString();
    return lines;
}

// Plain values of every kind the program and its interface store, with what needs escaping.
QVariantMap plainValues() {
    // All values are QStrings. Keys such as "General/key", "a b/c%d" and "deep/er/key" exercise
    // the writer's key escaping and section splitting, and "at/one" and "at/two" start with "@",
    // which the writer must escape to read back as plain text.
    return {{"ui/language", "en"},
            {"ui/units", "imperial"},
            {"viewer/orthographic", "true"},
            {"viewer/dismissedUpdateVersion", "1.21"},
            {"documents/documentFolder", "file:///home/a b/ñandú, €/x=y;z"},
            {"stack/cellsJson", "[1,2,2,1]"},
            {"stack/editorDraft", "{\"cells\":[1,2],\"note\":\"a \\\"quoted\\\" \\\\ text\"}"},
            {"deform/twistTurns", "2.5"},
            {"padded", "  blanks around  "},
            {"controls", QString("line\nbreak\ttab\r\x01"
                                 "a\x1f"
                                 "9")},
            {"at/one", "@Variant(not a variant)"},
            {"at/two", "@@two"},
            {"General/key", "in a group named general"},
            {"a b/c%d", "key escapes"},
            {"deep/er/key", "slashes in the key"},
            {"empty", ""},
            {"wide", QString::fromUtf8("\xf0\x9f\x94\xa8 martillo")}};
}
} // namespace

// Builds the predicate isTextOf takes. The lambda captures the list by value, so the predicate
// outlives the argument, and it matches keys with PlainIniFormat::keyCase so that case sensitivity
// follows the format's own rule.
static std::function<bool(const QString&)> oneOf(const QStringList& keys) {
    return [keys](const QString& key) { return keys.contains(key, PlainIniFormat::keyCase); };
}

class PlainIniFormatTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }

    // What the reader makes of crafted texts: plain values only, never an "@" form, whatever Qt's
    // line rules (CR ends, "\" continuations, quoted keys, ";" comments) make of the lines.
    void craftedTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        // The reader must drop this value: every row that puts it under a key expects that key to
        // be missing from the result, while the plain keys around it survive.
        const QByteArray nested = nestedVariant(30000);
        QTest::newRow("plain values") << QByteArray("[ui]\nlanguage=en\nunits=imperial\n")
                                      << QStringList{"ui/language=en", "ui/units=imperial"};
        QTest::newRow("nested variant") << "[ui]\nlanguage=en\northographic=" + nested + "\n"
                                        << QStringList{"ui/language=en"};
        // A lone CR ends a line just as LF does, so the [viewer] section after the dropped key is
        // still read.
        QTest::newRow("CR line ends") << "[ui]\rlanguage=en\rx=" + nested + "\r[viewer]\rorthographic=true\r"
                                      << QStringList{"ui/language=en", "viewer/orthographic=true"};
        QTest::newRow("CR LF line ends") << "[ui]\r\nlanguage=en\r\nx=" + nested + "\r\n"
                                         << QStringList{"ui/language=en"};
        // The CR in the middle splits "language=en" from the following "x=" line, so only x is
        // lost.
        QTest::newRow("lone CR inside a line") << "[ui]\nlanguage=en\rx=" + nested + "\n"
                                               << QStringList{"ui/language=en"};
        // A backslash at the end of a line joins the next line to it: "e" and "n" read as "en",
        // and x's value continues into the dropped value.
        QTest::newRow("continuation into an @ form") << "[ui]\nlanguage=e\\\nn\nx=\\\n" + nested + "\n"
                                                     << QStringList{"ui/language=en"};
        QTest::newRow("CR continuation")
            << "[ui]\rx=\\\r\n" + nested + "\rlanguage=en\r" << QStringList{"ui/language=en"};
        // Quotes keep an "=" inside a key from ending it, and they stay part of the key in the
        // result.
        QTest::newRow("quoted key with =") << "[a]\n\"a=b\"=" + nested + "\n\"c=d\"=1\n"
                                           << QStringList{"a/\"c=d\"=1"};
        // A backslash in a key reads as "/", and the "=" right after it does not end the key, so
        // "c\=d=2" gives the key "a/c/=d" with the value "2".
        QTest::newRow("escaped = in key") << "[a]\na\\=b=" + nested + "\nc\\=d=2\n"
                                          << QStringList{"a/c/=d=2"};
        // A line whose first non-blank character is "#" is a note, even when the rest looks like a
        // key.
        QTest::newRow("# comments") << "[a]\n#x=" + nested + "\n#y=3\n  # z=4\n\t#\n" << QStringList{};
        QTest::newRow("# notes around the keys")
            << QByteArray("# my defaults\n[stack]\ndefaultWidthMm=55\n# 55 is my usual width\n")
            << QStringList{"stack/defaultWidthMm=55"};
        QTest::newRow("# note after a byte-order mark")
            << QByteArray("\xef\xbb\xbf# my defaults\n[stack]\ndefaultWidthMm=55\n")
            << QStringList{"stack/defaultWidthMm=55"};
        // Only a leading "#" makes a note: inside a value or a key it is kept as text.
        QTest::newRow("# inside a line") << QByteArray("[a]\nb=#fff\nc=1 # one\nd#=2\n")
                                         << QStringList{"a/b=#fff", "a/c=1 # one", "a/d#=2"};
        // ";" starts a comment anywhere outside quotes: "x=1;two" keeps "1", the indented ";y=2"
        // is dropped, and the quoted "4;5" is kept whole.
        QTest::newRow("; comments") << QByteArray("; note\n[a]\nx=1;two\n ;y=2\nz=\"4;5\"\n")
                                    << QStringList{"a/x=1", "a/z=4;5"};
        // Quoting does not turn an "@" form into a plain value: the key is still dropped.
        QTest::newRow("quoted variant")
            << QByteArray("[a]\nb=\"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x1)\"\n") << QStringList{};
        // Escapes are decoded before the "@" check, so b is dropped. In c, the escape plus the
        // literal "@" make an "@@" prefix, which reads as one literal "@".
        QTest::newRow("hex-escaped @")
            << QByteArray("[a]\nb=\\x40Variant(\\0)\nc=\\x40@d\n") << QStringList{"a/c=@d"};
        QTest::newRow("octal-escaped @") << QByteArray("[a]\nb=\\100Variant(\\0)\n") << QStringList{};
        // An unquoted comma makes a list, and lists are left out: both b and c are dropped. The
        // quoted "x, y" stays one string.
        QTest::newRow("lists") << "[a]\nb=1, " + nested + "\nc=x, y\nd=\"x, y\"\n" << QStringList{"a/d=x, y"};
        QTest::newRow("byte array") << QByteArray("[a]\nb=@ByteArray(x)\n") << QStringList{};
        QTest::newRow("point, size, rect")
            << QByteArray("[a]\np=@Point(1 2)\ns=@Size(3 4)\nr=@Rect(1 2 3 4)\n") << QStringList{};
        QTest::newRow("other @ forms")
            << QByteArray("[a]\ns=@String(x)\ni=@Invalid()\nd=@DateTime(x)\nq=@x\n") << QStringList{};
        QTest::newRow("@@ escape") << QByteArray("[viewer]\nnote=@@Variant(x)\n")
                                   << QStringList{"viewer/note=@Variant(x)"};
        // A dropped later value removes b altogether rather than falling back to "1", and c's
        // later plain "2" replaces its dropped value.
        QTest::newRow("later key wins") << "[a]\nb=1\nb=" + nested + "\nc=" + nested + "\nc=2\n"
                                        << QStringList{"a/c=2"};
        // Keys before any section and keys under [General] get no group prefix. "[%General]" is
        // the escaped spelling of a group that really is named General.
        QTest::newRow("general sections") << QByteArray("top=1\n[General]\nroot=2\n[%General]\nin=3\n")
                                          << QStringList{"General/in=3", "root=2", "top=1"};
        // In keys, "%20" and "%25" are percent-decoded, a backslash becomes "/", and "%U00F1"
        // decodes a four-hex-digit code point. "%zz" is no valid escape and is kept as written.
        QTest::newRow("key escapes") << QByteArray("[a%20b]\nc%25d=1\ne\\f=2\n%U00F1=3\n%zz=4\n")
                                     << QStringList{"a b/%zz=4", "a b/c%d=1", "a b/e/f=2",
                                                    QString::fromUtf8("a b/ñ=3")};
        QTest::newRow("byte-order mark")
            << QByteArray("\xef\xbb\xbf[ui]\nlanguage=en\n") << QStringList{"ui/language=en"};
        QTest::newRow("section without ]")
            << QByteArray("[ui\nlanguage=en\n") << QStringList{"ui/language=en"};
        // A line with no "=", or with nothing before it, is skipped without ending the section.
        QTest::newRow("no = or no key") << QByteArray("[a]\njunk\n=1\n  =2\nb=3\n") << QStringList{"a/b=3"};
        // Nesting depth does not bound a plain string: 30000 brackets come back whole.
        QTest::newRow("brackets nested deep") << "[stack]\neditorDraft=" + QByteArray(30000, '[') + "\n"
                                              << QStringList{"stack/editorDraft=" + QString(30000, '[')};
        // Blanks around an unquoted value are trimmed, and quotes keep them. The trailing
        // backslash on d pulls the next line into its value, and the hex and octal escapes there
        // both decode to "A".
        QTest::newRow("value escapes")
            << QByteArray("[a]\nb=  x\\ty \\\"q\\\"  \nc=\"  kept  \"\nd=e\\=f\\\nx=\\x41\\101\n")
            << QStringList{"a/b=x\ty \"q\"", "a/c=  kept  ", "a/d=efx=AA"};
    }
    void craftedTexts() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // parse is given raw bytes, with no device or QSettings involved.
        QCOMPARE(linesOf(PlainIniFormat::parse(text)), expected);
    }

    // Bytes that are no settings text give no keys, and the reader tells QSettings so.
    void bytesThatAreNoText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QTest::newRow("plain") << QByteArray("[ui]\nlanguage=en\n") << true;
        // "[a]\nb=" is six bytes and the final newline one more, so the text is exactly kMaxBytes
        // long and still counts as text. The next row is seven bytes past the limit.
        QTest::newRow("largest") << "[a]\nb=" + QByteArray(PlainIniFormat::kMaxBytes - 7, 'x') + "\n" << true;
        QTest::newRow("too large") << "[a]\nb=" + QByteArray(PlainIniFormat::kMaxBytes, 'x') + "\n" << false;
        // The explicit length of 18 keeps the embedded NUL and the bytes after it; without it,
        // construction would stop at the NUL.
        QTest::newRow("NUL byte") << QByteArray("[ui]\nlanguage=e\0n\n", 18) << false;
        QTest::newRow("not UTF-8") << QByteArray("[ui]\nlanguage=\xe9\n") << false;
    }
    void bytesThatAreNoText() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        // read must report the same verdict as isText on the same bytes.
        QCOMPARE(PlainIniFormat::isText(bytes), text);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QSettings::SettingsMap map{{"kept", "no"}};
        QCOMPARE(PlainIniFormat::read(device, map), text);
        // The map is never empty after a read: accepted text brings "ui/language" or "a/b", and
        // refused bytes leave the "kept" entry.
        QCOMPARE(map.isEmpty(), false);
        // Accepted text replaces the map's contents, so "kept" disappears. Refused bytes leave the
        // caller's map untouched.
        QCOMPARE(map.contains("kept"), !text);
    }

    // The program's own file is settings text when it is text and the reader reads some line of it,
    // or it holds none but comments and blanks: a line the reader does not read is skipped. A file a
    // link leads to is someone's: it is settings text only when it holds nothing but sections, the
    // program's keys, comments and blank lines (a script or an .env file of "NAME=value" lines is not).
    void settingsTextIsWhatTheReaderReads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("linked");
        // "own" is what isText says of the program's own file. "linked" is what isTextOf says when
        // only the program's keys, the list built in the test below, are allowed.
        QTest::newRow("empty") << QByteArray() << true << true;
        QTest::newRow("blank and comment lines") << QByteArray("\n  \n; kept for later\n") << true << true;
        QTest::newRow("comments only") << QByteArray("; one\r\n;two\r\n") << true << true;
        QTest::newRow("# notes only") << QByteArray("# one\n  # two\r\n\t#three=3\n") << true << true;
        QTest::newRow("edited by hand")
            << QByteArray("; mine\n[ui]\r\n  language = en  \r\n") << true << true;
        QTest::newRow("# notes around the keys")
            << QByteArray("# my defaults\n[ui]\nlanguage=en\n  # en at home\n") << true << true;
        QTest::newRow("# note after a byte-order mark")
            << QByteArray("\xef\xbb\xbf# mine\n[ui]\nunits=imperial\n") << true << true;
        QTest::newRow("a note among the keys")
            << QByteArray("; mine\n[ui]\r\n  language = en  \r\nnote to self\n") << true << false;
        // The reader takes the top-level key "units", but it is not one of the program's keys, so
        // the linked check refuses it. The next row's "ui/units" is one of them.
        QTest::newRow("keys outside a section") << QByteArray("units=imperial\n") << true << false;
        QTest::newRow("the program's keys outside a section")
            << QByteArray("ui/units=imperial\n") << true << true;
        QTest::newRow("a section alone") << QByteArray("[%General]\n") << true << true;
        QTest::newRow("empty section names") << QByteArray("[]\n[ ]\n") << true << true;
        // The escapes decode to a key outside the program's list, so only the own check passes.
        QTest::newRow("escaped keys") << QByteArray("[a%20b]\nc\\d%U00F1=1\n") << true << false;
        QTest::newRow("keys with slashes")
            << QByteArray("stack/defaultWidthMm=55\nstack/defaultLayers=12\n") << true << true;
        QTest::newRow("keys with blanks and quotes")
            << QByteArray("[my forge]\nlast \"a=b\" = 1\n") << true << false;
        // "a/b" and "a/c" are in the test's key list, so lines whose values the reader drops still
        // count as the program's keys.
        QTest::newRow("values the reader leaves out")
            << QByteArray("[a]\nb=1, 2\nc=@Point(1 2)\n") << true << true;
        QTest::newRow("a value over two lines")
            << QByteArray("[a]\nb=one\\\n two\nc=\"x\ny\"\n") << true << true;
        QTest::newRow("written settings") << PlainIniFormat::compose(plainValues()) << true << true;
        QTest::newRow("a shell script")
            << QByteArray(
                   "#!/bin/sh\n# the forge notes, nightly\nSRC=/home/u\nrsync -a \"$SRC/\" /mnt/backup/\n")
            << true << false;
        QTest::newRow("an .env file")
            << QByteArray("# database\nDB_HOST=localhost\nexport DB_PORT=5432\n") << true << false;
        QTest::newRow("NAME=value lines only")
            << QByteArray("DB_HOST=localhost\nexport PATH=/usr/bin:/bin\n") << true << false;
        QTest::newRow("a Python file")
            << QByteArray("import os\n\nHOME = os.environ['HOME']\nprint(HOME)\n") << true << false;
        QTest::newRow("a key and no =") << QByteArray("[ui]\nlanguage=en\nunits\n") << true << false;
        QTest::newRow("an = and no key") << QByteArray("[ui]\nlanguage=en\n  =2\n") << true << false;
        // Text in which the reader reads no line, and which is not only comments and blanks, is
        // not settings text even for the program's own file.
        QTest::newRow("JSON document")
            << QByteArray("{\n  \"stack\": {\"nx\": 10, \"note\": \"a=b\"},\n  \"ops\": [\n  ]\n}\n") << false
            << false;
        QTest::newRow("JSON on one line") << QByteArray("{\"a=b\":[1,2]}") << false << false;
        // "[1, 2]" and "[" read as section headers, so the own check passes. The linked check
        // refuses the bare "]" line.
        QTest::newRow("a JSON array") << QByteArray("[1, 2]\n[\n]\n") << true << false;
        QTest::newRow("prose") << QByteArray("Dear smith,\nthe forge is ready.\n") << false << false;
        // "line two = something" reads as a key, which is enough for the own check. "line one" has
        // no "=" and fails the linked check.
        QTest::newRow("prose with an =") << QByteArray("line one\nline two = something\n") << true << false;
        QTest::newRow("# notes and prose") << QByteArray("# to do\nsharpen the chisels\n") << false << false;
    }
    void settingsTextIsWhatTheReaderReads() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, own);
        QFETCH(bool, linked);
        // Besides the keys plainValues holds, the list carries the keys that the rows above use
        // under their own sections.
        const QStringList keys =
            plainValues().keys() + QStringList{"stack/defaultWidthMm", "stack/defaultLayers", "a/b", "a/c"};
        QCOMPARE(PlainIniFormat::isText(bytes), own);
        QCOMPARE(PlainIniFormat::isTextOf(bytes, oneOf(keys)), linked);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QSettings::SettingsMap map;
        // read agrees with isText, not with the stricter linked check.
        QCOMPARE(PlainIniFormat::read(device, map), own);
    }

    // What the writer writes of any key the reader read, the reader reads back as the same key, and
    // the writer writes it again unchanged: a hand-edited key that ends in "/" or is one "/".
    void writtenKeysReadBack_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a key that ends in /") << QByteArray("[stack]\ndefaultWidthMm/=40\n");
        QTest::newRow("an escaped / ending a key") << QByteArray("note%2F=x\n");
        QTest::newRow("a key of one /") << QByteArray("%2F=1\n[ui]\nunits=imperial\n");
        QTest::newRow("a key of two /") << QByteArray("[a]\n%2F%2F=1\n");
        QTest::newRow("a key after an empty section") << QByteArray("[]\nk=1\n");
        // The backslash in the section name reads as "/", so the group ends in "/".
        QTest::newRow("a section that ends in /") << QByteArray("[stack\\]\nk=1\n");
        QTest::newRow("a key of a general section") << QByteArray("[%General]\n%2F=1\n");
        QTest::newRow("keys of every kind") << PlainIniFormat::compose(plainValues());
    }
    void writtenKeysReadBack() {
        QFETCH(QByteArray, text);
        const QSettings::SettingsMap read = PlainIniFormat::parse(text);
        QVERIFY(!read.isEmpty());
        const QByteArray written = PlainIniFormat::compose(read);
        // Each written text must pass the linked check for exactly the keys it was written from.
        QVERIFY2(PlainIniFormat::isTextOf(written, oneOf(read.keys())), written.constData());
        // Reading the written text gives back the same keys and values that were first read.
        QCOMPARE(linesOf(PlainIniFormat::parse(written)), linesOf(read));
        // After one round, compose output is a fixed point: parsing and composing again yields
        // identical bytes.
        QCOMPARE(PlainIniFormat::compose(PlainIniFormat::parse(written)), written);
    }

    // A file Qt's INI format wrote reads the same here, and what is written here reads the same in
    // Qt's INI format: the files of earlier versions and of this one are one text.
    void textIsQtsIniText() {
        QTemporaryDir folder;
        const QVariantMap values = plainValues();
        const QString qtFile = folder.filePath("qt.ini");
        {
            QSettings qt(qtFile, QSettings::IniFormat);
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                qt.setValue(it.key(), it.value());
        }
        QFile written(qtFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray qtText = written.readAll();
        const QSettings::SettingsMap read = PlainIniFormat::parse(qtText);
        // Both maps are QMaps, so the key lists compare in the same sorted order.
        QCOMPARE(read.keys(), values.keys());
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            QCOMPARE(read.value(it.key()).toString(), it.value().toString());

        const QByteArray ours = PlainIniFormat::compose(values);
        const QString oursFile = folder.filePath("ours.ini");
        QFile out(oursFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ours);
        out.close();
        // Qt reads the composed file back with the same number of keys and the same text for each
        // value.
        QSettings qt(oursFile, QSettings::IniFormat);
        QCOMPARE(qt.allKeys().size(), values.size());
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            QCOMPARE(qt.value(it.key()).toString(), it.value().toString());
        QCOMPARE(linesOf(PlainIniFormat::parse(ours)), linesOf(read));
    }

    // Numbers and flags are written as Qt writes them; lists and invalid values are not written.
    void writtenValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text");
        // A double with no fraction is written with no decimal point, as Qt writes it.
        QTest::newRow("double") << QVariant(40.0) << QByteArray("[a]\nb=40\n");
        QTest::newRow("fraction") << QVariant(0.8) << QByteArray("[a]\nb=0.8\n");
        QTest::newRow("int") << QVariant(-5) << QByteArray("[a]\nb=-5\n");
        QTest::newRow("bool") << QVariant(true) << QByteArray("[a]\nb=true\n");
        // A leading "@" is doubled so that the reader takes it as text.
        QTest::newRow("leading @") << QVariant("@x") << QByteArray("[a]\nb=@@x\n");
        // A list or an invalid value leaves the output empty, without even a section header for
        // its group.
        QTest::newRow("list") << QVariant(QStringList{"x", "y"}) << QByteArray();
        QTest::newRow("invalid") << QVariant() << QByteArray();
    }
    void writtenValues() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        QCOMPARE(PlainIniFormat::compose({{"a/b", value}}), text);
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(PlainIniFormatTest)
#include "tst_plain_ini_format.moc"
