/*
 * Tests the render-state store: a folder named after a saved document (bar.kelm gives
 * bar.renderstate) that holds copies of preview images and meshes, described by a "renderState"
 * object in the document's "ui" section. loadRenderState reads such a description into a
 * PreviewCache, and the rows here have it refuse entries whose files lie outside the folder, are
 * not plain files, exceed what the step's grid can produce or the preview budget allows, or belong
 * to another document. pruneRenderState deletes the folder's own copies that a description no
 * longer names. Saves through AppController write fresh copies with the document's permissions.
 * Each test starts from startAtResolutionZero, and the size bounds below are worked out at that
 * resolution.
 */
#include "controller/app_controller.h"
#include "controller_fixture.h"
#include "documents/render_state/render_state_folder.h"
#include "documents/render_state/render_state_store.h"
#include "documents/render_state/seed_layer_runs.h"
#include "engine/engine_handle.h"
#include "log_capture.h"
#include "platform/file_url.h"
#include "platform/log_quote.h"
#include "test_environment.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <brakmor_engine.h>

#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace {
// Inside a void helper, a failed QVERIFY records the failure and returns from the helper only. The
// calling test goes on to its own checks.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void writeDocument(const QString& path, const QJsonObject& document) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(document).toJson());
}

// One triangle in the engine's mesh format, as the view accepts it.
QByteArray wholeMesh() {
    // The header holds the magic, a word of value 1 and the vertex count 3, all little-endian.
    // With 24 more zero bytes that makes 36 bytes of header, followed by 24 bytes for each of the
    // three vertices: 108 bytes in all.
    QByteArray bytes("BK3D\x01\0\0\0\x03\0\0\0", 12);
    bytes.append(QByteArray(24 + 3 * 24, '\0'));
    return bytes;
}

// A mesh header claiming count vertices.
QByteArray meshHeader(quint32 count) {
    QByteArray bytes("BK3D\x01\0\0\0", 8);
    // The count is written low byte first. The header ends after 36 bytes and no vertex data
    // follows, so the file size can be chosen freely afterwards.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((count >> shift) & 0xff));
    return bytes + QByteArray(24, '\0');
}

// A file of size bytes that takes no disk: start, then a hole.
void writeSparseFile(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(start), start.size());
    // resize extends the file with a hole, so its reported size is size while only start is
    // actually written. That lets a size check see a 1 GiB file without the test writing 1 GiB.
    QVERIFY(file.resize(size));
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The permission bits, in octal.
QString modeOf(const QString& path) {
    // stat follows symbolic links. A failed stat gives "none", which no expected mode matches. The
    // 0777 mask drops the file-type and special bits, and base 8 prints 0600 as "600".
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    return QString::number(info.st_mode & 0777, 8);
}

// The grid of a saved document's stack.
StepGrid stackGridOf(const QString& path) {
    // Reads nx, ny and nz from the saved document's "stack" object. A missing field converts to 0.
    const QJsonObject stack = documentAt(path).value("stack").toObject();
    return {quint32(stack.value("nx").toInt()), quint32(stack.value("ny").toInt()),
            quint32(stack.value("nz").toInt())};
}

// A saved document of the small stack, with its previews beside it.
void saveSmallDocument(const QString& path) {
    // Saving writes the previews the controller rendered into the document's render-state folder,
    // as the tests below rely on.
    AppController c;
    QVERIFY(createSmallStack(c));
    QVERIFY(c.saveRecipeAsPath(path));
}

// The render-state folder of dir's "bar.kelm", holding the preview "p.png".
QString folderWithPreview(const QTemporaryDir& dir) {
    // The one-byte "p.png" is the previewFile that storedEntry names. It is not a real image, and
    // loading accepts it anyway.
    const QString folder = dir.filePath("bar.renderstate");
    QDir().mkpath(folder);
    writeFile(folder + "/p.png");
    return folder;
}

QJsonObject renderStateOf(const QJsonArray& entries) {
    // The format, version and appVersion fields are the ones descriptionsOfOtherVersionsAreIgnored
    // varies. cacheDir names the folder beside the document.
    return {{"format", "tarsquell-render-state"},
            {"version", 1},
            {"appVersion", "1.20"},
            {"cacheDir", "bar.renderstate"},
            {"entries", entries}};
}

// Steps of the small grid the tests' stacks use.
QList<StepGrid> smallSteps(int count) {
    // One 4 x 4 x 4 grid for each step. The size bounds below are computed for this grid.
    return QList<StepGrid>(count, StepGrid{4, 4, 4});
}

QJsonObject storedEntry(const QJsonArray& meshes) {
    // cacheKey "1|0" and step 0 match. The three dimensions make the entry one with dimensions.
    return {{"cacheKey", "1|0"}, {"step", 0},     {"previewFile", "p.png"}, {"meshes", meshes},
            {"widthMm", 4},      {"heightMm", 5}, {"lengthMm", 6}};
}
} // namespace

class RenderState : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { prepareTestEnvironment(); }
    // Resets the resolution before every test, since the file-size bounds checked below depend on
    // it.
    void init() { startAtResolutionZero(); }

    void namesFollowTheDocumentAndTheKey() {
        // Only the last suffix is replaced. A name that is only ".kelm" keeps it and gets
        // ".renderstate" appended.
        QCOMPARE(renderStatePath("/work/bar.kelm"), QStringLiteral("/work/bar.renderstate"));
        QCOMPARE(renderStatePath("/work/bar.old.kelm"), QStringLiteral("/work/bar.old.renderstate"));
        QCOMPARE(renderStatePath("/work/.kelm"), QStringLiteral("/work/.kelm.renderstate"));
        QCOMPARE(renderStateNameStem("1|55"), QStringLiteral("505b4ab68bb95542"));
        // resolvePath collapses ".." and turns a file URL into a local path, decoding "%20" to a
        // blank.
        QCOMPARE(resolvePath("/work", "a/../b.png"), QStringLiteral("/work/b.png"));
        QCOMPARE(resolvePath("/work", "file:///x%20y/z.png"), QStringLiteral("/x y/z.png"));
        QVERIFY(isRenderStateFileName("505b4ab68bb95542_mesh_12.bk3d"));
        QVERIFY(!isRenderStateFileName("notes.txt"));
        // A stem with a kind but no file extension is not one of the folder's file names.
        QVERIFY(!isRenderStateFileName("505b4ab68bb95542_preview"));
    }

    void copiesTakeTheSourceSuffix() {
        QTemporaryDir dir;
        writeFile(dir.filePath("image.PNG"));
        writeFile(dir.filePath("raw"));
        QDir().mkpath(dir.filePath("out"));
        // The copy takes the source's suffix in lower case. A source with no suffix gets ".bin",
        // copying a file onto its own target path returns that path, and a missing source or a
        // folder gives an empty string.
        QCOMPARE(copyIntoDir(dir.filePath("image.PNG"), dir.filePath("out"), "h_preview"),
                 dir.filePath("out/h_preview.png"));
        QCOMPARE(copyIntoDir(dir.filePath("raw"), dir.filePath("out"), "h_mesh_0"),
                 dir.filePath("out/h_mesh_0.bin"));
        QCOMPARE(copyIntoDir(dir.filePath("out/h_mesh_0.bin"), dir.filePath("out"), "h_mesh_0"),
                 dir.filePath("out/h_mesh_0.bin"));
        QCOMPARE(copyIntoDir(dir.filePath("gone"), dir.filePath("out"), "h"), QString());
        QCOMPARE(copyIntoDir(dir.filePath("out"), dir.filePath("out"), "h"), QString());
    }

    void onlyPlainFilesInsideTheFolderAreAccepted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "p.png" << true;
        QTest::newRow("dot slash") << "./p.png" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("climb") << "../secret.png" << false;
        // Climbing out and back into the same folder is refused as well, so the check looks at the
        // name as written, not only at where it resolves.
        QTest::newRow("climb back in") << "../bar.renderstate/p.png" << false;
        QTest::newRow("absolute") << "%1/secret.png" << false;
        QTest::newRow("url") << "file://%1/secret.png" << false;
        QTest::newRow("subfolder") << "sub/p.png" << false;
        QTest::newRow("folder") << "sub" << false;
        QTest::newRow("link") << "link.png" << false;
        QTest::newRow("pipe") << "pipe.png" << false;
        QTest::newRow("device") << "null.png" << false;
    }
    void onlyPlainFilesInsideTheFolderAreAccepted() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString folder = dir.filePath("bar.renderstate");
        QDir().mkpath(folder + "/sub");
        writeFile(dir.filePath("secret.png"));
        writeFile(folder + "/p.png");
        writeFile(folder + "/sub/p.png");
        // A symbolic link inside the folder to a file outside it, refused by the "link" row.
        QVERIFY(QFile::link(dir.filePath("secret.png"), folder + "/link.png"));
        // A FIFO with a .png name. Opening it for reading would block, and the "pipe" row expects
        // it to be refused.
        QCOMPARE(mkfifo(QFile::encodeName(folder + "/pipe.png").constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/null", folder + "/null.png"));
        // "%1" rows become absolute paths or URLs into the temporary folder.
        const QString text = name.contains("%1") ? name.arg(dir.path()) : name;
        QCOMPARE(!storedFileInFolder(folder, text).isEmpty(), accepted);
    }

    void aDocumentCannotPointOutsideItsFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(path));
        QDir().mkpath(dir.filePath("elsewhere"));
        writeFile(dir.filePath("elsewhere/p.png"));
        writeFile(dir.filePath("elsewhere/m.bk3d"));
        // Every file the three descriptions name exists, so each refusal comes from where the file
        // lies, not from its absence.
        writeFile(dir.filePath("bar.renderstate/p.png"));

        const QJsonArray outside{QJsonObject{{"file", "../elsewhere/m.bk3d"}}};
        QJsonObject foreignFolder = renderStateOf({storedEntry(outside)});
        foreignFolder.insert("cacheDir", "elsewhere");
        const QList<QJsonObject> cases{
            renderStateOf({storedEntry(outside)}), foreignFolder,
            renderStateOf({QJsonObject{{"cacheKey", "1|0"},
                                       {"step", 0},
                                       {"previewFile", dir.filePath("elsewhere/p.png")},
                                       {"meshes", QJsonArray{}}}})};
        for (const QJsonObject& renderState : cases) {
            PreviewCache cache;
            // Each case loads into a fresh cache, so one case's entries cannot hide another's
            // refusal.
            loadRenderState(path, QJsonObject{{"renderState", renderState}}, smallSteps(1), cache);
            QCOMPARE(cache.size(), 0);
        }
    }

    void descriptionsOfOtherVersionsAreIgnored_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("loaded");
        QTest::newRow("version 2") << "version" << QJsonValue(2) << 0;
        QTest::newRow("app 1.19") << "appVersion" << QJsonValue("1.19") << 0;
        // A description with no appVersion at all is still read. Only a differing value refuses
        // it.
        QTest::newRow("no app") << "appVersion" << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("format") << "format" << QJsonValue("other") << 0;
    }
    void descriptionsOfOtherVersionsAreIgnored() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(int, loaded);
        QTemporaryDir dir;
        writeFile(folderWithPreview(dir) + "/m.bk3d", wholeMesh());
        QJsonObject renderState = renderStateOf({storedEntry({QJsonObject{{"file", "m.bk3d"}}})});
        // An Undefined value in the row means the field is removed rather than set.
        if (value.isUndefined())
            renderState.remove(field);
        else
            renderState.insert(field, value);
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderState}}, smallSteps(1), cache);
        QCOMPARE(cache.size(), loaded);
    }

    // A description's texts reach the log cut to their first characters: a crafted 5 MB value is
    // not written whole.
    void longTextsAreQuotedInPart_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("document") << "document";
        QTest::newRow("appVersion") << "appVersion";
        QTest::newRow("cacheDir") << "cacheDir";
    }
    void longTextsAreQuotedInPart() {
        QFETCH(QString, field);
        QTemporaryDir dir;
        writeFile(folderWithPreview(dir) + "/m.bk3d", wholeMesh());
        QJsonObject renderState = renderStateOf({storedEntry({QJsonObject{{"file", "m.bk3d"}}})});
        // A 5 MiB value in one of the fields the log quotes.
        renderState.insert(field, QString(5 * 1024 * 1024, QLatin1Char('d')));
        PreviewCache cache;
        LogCapture log;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderState}}, smallSteps(1), cache);
        QCOMPARE(cache.size(), 0);
        const QStringList lines = log.linesStartingWith("[Native] renderState ignorado");
        QCOMPARE(lines.size(), 1);
        // The logged line stays under twice kLogQuoteChars even though the value is millions of
        // characters long.
        QVERIFY2(lines.first().size() < 2 * kLogQuoteChars, qPrintable(lines.first().left(300)));
        // The line reports the full length, here 5242880 characters, rather than the text itself.
        QVERIFY(lines.first().contains(QStringLiteral("%1 caracteres").arg(5 * 1024 * 1024)));
    }

    void storedEntriesReadBackWithTheirValues() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("bar.renderstate");
        QDir().mkpath(folder);
        writeFile(folder + "/p.png");
        for (const char* name : {"a.bk3d", "b.bk3d"})
            writeFile(folder + "/" + name, wholeMesh());
        // materialId 0 and 300 are outside the range the loaded list shows: they are read back as
        // 1 and 255. The entry with no materialId names a file that does not exist.
        QJsonObject withoutFlags = storedEntry({QJsonObject{{"file", "a.bk3d"}, {"materialId", 0}},
                                                QJsonObject{{"file", "gone.bk3d"}},
                                                QJsonObject{{"file", "b.bk3d"}, {"materialId", 300}}});
        // Every entry carries cacheKey "1|0", yet the checks below find the loaded ones under
        // "1|0", "2|0" and "4|0", for steps 0, 1 and 3. The noStep entry and the entry whose only
        // mesh is missing are the two that are not loaded.
        QJsonObject withoutHeight = withoutFlags;
        withoutHeight.insert("step", 1);
        withoutHeight.remove("heightMm");
        QJsonObject noStep = withoutFlags;
        noStep.remove("step");
        QJsonObject missingMeshes = storedEntry({QJsonObject{{"file", "gone.bk3d"}}});
        missingMeshes.insert("step", 2);
        QJsonObject emptyState = storedEntry({});
        emptyState.insert("step", 3);
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"),
                        {{"renderState",
                          renderStateOf({withoutFlags, withoutHeight, noStep, missingMeshes, emptyState})}},
                        smallSteps(5), cache);
        QCOMPARE(cache.size(), 3);
        const PreviewCacheEntry first = cache.value("1|0");
        QVERIFY(first.hasDimensions);
        QVERIFY(!first.hasMaterialStats);
        QCOMPARE(first.heightMm, 5.0);
        // "gone.bk3d" is left out of an entry that still has meshes on disk.
        QCOMPARE(first.meshFiles, (QStringList{folder + "/a.bk3d", folder + "/b.bk3d"}));
        QCOMPARE(meshFilesOf(first.materialMeshesJson), first.meshFiles);
        // The rebuilt material list starts with material 1 (read from 0) and holds 255 (read from
        // 300).
        QVERIFY(first.materialMeshesJson.startsWith("[{\"materialId\":1,"));
        QVERIFY(first.materialMeshesJson.contains("{\"materialId\":255,"));
        QVERIFY(!cache.value("2|0").hasDimensions);
        // An entry with no meshes is kept, with an empty material list.
        QCOMPARE(cache.value("4|0").materialMeshesJson, QStringLiteral("[]"));
    }

    // A stored mesh the 3D view would refuse would show the billet without that material.
    void refusedMeshesLeaveTheStateToBeRendered_data() {
        QTest::addColumn<QByteArray>("mesh");
        QTest::addColumn<int>("loaded");
        QTest::newRow("whole") << wholeMesh() << 1;
        QTest::newRow("magic only") << QByteArray("BK3D") << 0;
        QTest::newRow("not a mesh") << QByteArray("x") << 0;
        // 60 bytes is fewer than the 108 that the three vertices the header claims need.
        QTest::newRow("truncated") << wholeMesh().left(36 + 24) << 0;
        // A 36-byte header claiming zero vertices.
        QTest::newRow("no vertex") << QByteArray("BK3D\x01\0\0\0\0\0\0\0", 12) + QByteArray(24, '\0') << 0;
    }
    void refusedMeshesLeaveTheStateToBeRendered() {
        QFETCH(QByteArray, mesh);
        QFETCH(int, loaded);
        QTemporaryDir dir;
        const QString folder = folderWithPreview(dir);
        writeFile(folder + "/a.bk3d", wholeMesh());
        writeFile(folder + "/m.bk3d", mesh);
        PreviewCache cache;
        loadRenderState(
            dir.filePath("bar.kelm"),
            {{"renderState",
              renderStateOf({storedEntry({QJsonObject{{"file", "a.bk3d"}, {"materialId", 1}},
                                          QJsonObject{{"file", "m.bk3d"}, {"materialId", 2}}})})}},
            smallSteps(1), cache);
        // One refused mesh refuses the whole entry, although a.bk3d beside it is whole.
        QCOMPARE(cache.size(), loaded);
    }

    void pruningDeletesOnlyOurOwnUnnamedCopies() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("bar.renderstate");
        QDir().mkpath(folder);
        writeFile(folder + "/0123456789abcdef_preview.png");
        writeFile(folder + "/0123456789abcdef_mesh_0.bk3d");
        writeFile(folder + "/notes.txt");
        const QJsonObject ui{
            {"renderState", renderStateOf({QJsonObject{{"previewFile", "0123456789abcdef_preview.png"},
                                                       {"meshes", QJsonArray{}}}})}};
        pruneRenderState(dir.filePath("bar.kelm"), ui);
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"0123456789abcdef_preview.png", "notes.txt"}));
        // An empty ui object names nothing, so the preview goes too.
        pruneRenderState(dir.filePath("bar.kelm"), {});
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"notes.txt"});
        QVERIFY(QFile::remove(folder + "/notes.txt"));
        writeFile(folder + "/0123456789abcdef_dark.bk3d");
        pruneRenderState(dir.filePath("bar.kelm"), {});
        // Once the last copy is deleted and no other file is left, the folder itself is removed.
        // While notes.txt remained, it stayed.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void meshNumbersWithAGapAreRenumberedOnTheNextSave() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        saveSmallDocument(path);
        const QString folder = renderStatePath(path);
        // Each copy is named for the key, the document and the file it was copied from.
        const QString stem = renderStateCopyStem("1|0", "bar.kelm");
        const auto copyEndingIn = [&](const QString& end) {
            const QStringList files = QDir(folder).entryList(QDir::Files);
            // Finds the single copy whose name ends as given, or an empty string if there is none.
            const auto found =
                std::find_if(files.begin(), files.end(), [&](const QString& f) { return f.endsWith(end); });
            return found == files.end() ? QString() : *found;
        };
        const QString mesh0 = copyEndingIn("_mesh_0.bk3d");
        const QString mesh1 = copyEndingIn("_mesh_1.bk3d");
        const QString preview = copyEndingIn("_preview.png");
        for (const auto& [name, kind] :
             {std::pair{mesh0, "mesh_0.bk3d"}, {mesh1, "mesh_1.bk3d"}, {preview, "preview.png"}})
            QVERIFY2(QRegularExpression("^" + stem + "_[0-9a-f]{8}_" + kind).match(name).hasMatch(),
                     qPrintable(name));
        QStringList before{mesh0, mesh1, preview};
        before.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        const QByteArray second = fileBytes(folder + "/" + mesh1);
        // The QString copy matters: replace changes its object in place, and mesh1 is still needed
        // afterwards.
        const QString moved = QString(mesh1).replace("_mesh_1.", "_mesh_2.");
        QVERIFY(QFile::rename(folder + "/" + mesh1, folder + "/" + moved));
        QByteArray text = fileBytes(path);
        // Points the document's description at the renamed file, so that on reopening the mesh
        // numbers are 0 and 2.
        text.replace(mesh1.toUtf8(), moved.toUtf8());
        writeDocument(path, QJsonDocument::fromJson(text).object());
        writeFile(folder + "/notes.txt");

        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        // A counter of 0 means the state was shown from the folder rather than rendered.
        QCOMPARE(c.preview().previewCounter(), quint64(0));
        QVERIFY(c.saveRecipeAsPath(path));
        const QString renumbered = copyEndingIn("_mesh_1.bk3d");
        QStringList after{mesh0, renumbered, preview, "notes.txt"};
        after.sort();
        // The save renames mesh 2 back to 1 and leaves no "_mesh_2" copy. notes.txt stays because
        // it is not a copy's name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), after);
        QCOMPARE(fileBytes(folder + "/" + renumbered), second);
    }

    // bar.kelm and bar.stack share bar.renderstate: saving one leaves the other's copies as they were,
    // and each reopens with its own meshes.
    void documentsOfOneBaseNameKeepTheirOwnPreviews() {
        QTemporaryDir dir;
        const QString kelm = dir.filePath("bar.kelm");
        const QString stack = dir.filePath("bar.stack");
        const QString folder = renderStatePath(kelm);
        // Both documents map to the same folder, so only the tag in each copy's name keeps their
        // files apart.
        QCOMPARE(renderStatePath(stack), folder);
        QHash<QString, QByteArray> kelmCopies;
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            QVERIFY(c.saveRecipeAsPath(kelm));
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                kelmCopies.insert(name, fileBytes(folder + "/" + name));
        }
        QVERIFY(!kelmCopies.isEmpty());
        {
            AppController c;
            QVERIFY(c.createStackFromMatrix(3, 2, 1.0, QStringLiteral("[3,3,3,4,4,4]"), 80, 60));
            QVERIFY(c.saveRecipeAsPath(stack));
            QVERIFY(c.saveRecipeAsPath(stack)); // the second save prunes what the first left
        }
        for (auto it = kelmCopies.cbegin(); it != kelmCopies.cend(); ++it)
            QCOMPARE(fileBytes(folder + "/" + it.key()), it.value());
        // The stack's copies were added beside the kelm's, and the kelm's bytes are unchanged.
        QVERIFY(QDir(folder).entryList(QDir::Files).size() > kelmCopies.size());

        const QString kelmTag = renderStateDocumentTag("bar.kelm");
        const QString stackTag = renderStateDocumentTag("bar.stack");
        QVERIFY(kelmTag != stackTag);
        for (const auto& [path, tag] : {std::pair{kelm, kelmTag}, std::pair{stack, stackTag}}) {
            AppController c;
            QVERIFY(c.loadRecipeFromPath(path));
            QCOMPARE(c.preview().previewCounter(), quint64(0)); // shown from the folder
            const QStringList meshes = meshFilesOf(c.materialMeshesJson());
            QVERIFY(!meshes.isEmpty());
            for (const QString& mesh : meshes)
                QCOMPARE(renderStateFileTag(QFileInfo(mesh).fileName()), tag);
        }
        // One document saved with an empty cache leaves the other's copies too.
        {
            AppController c;
            QVERIFY(c.loadRecipeFromPath(stack));
            // A prune with an empty description deletes only this document's copies.
            pruneRenderState(stack, {});
        }
        for (auto it = kelmCopies.cbegin(); it != kelmCopies.cend(); ++it)
            QVERIFY(QFileInfo::exists(folder + "/" + it.key()));
    }

    // A description names its document; one copied from a sibling, or naming a sibling's copies, is
    // not this document's. A description of an earlier version (no owner, untagged names) still reads.
    void onlyTheOpenedDocumentsEntriesAreUsed_data() {
        QTest::addColumn<QJsonValue>("owner");
        QTest::addColumn<QString>("previewName");
        QTest::addColumn<int>("loaded");
        // The stem is made up, so these rows test the owner field and the tag, not the key.
        const QString kelmPreview = "0123456789abcdef_" + renderStateDocumentTag("bar.kelm") + "_preview.png";
        const QString stackPreview =
            "0123456789abcdef_" + renderStateDocumentTag("bar.stack") + "_preview.png";
        QTest::newRow("own") << QJsonValue("bar.kelm") << kelmPreview << 1;
        QTest::newRow("another document's description") << QJsonValue("bar.stack") << stackPreview << 0;
        QTest::newRow("another document's copy") << QJsonValue("bar.kelm") << stackPreview << 0;
        // A description naming its owner must name tagged copies: an untagged "p.png" is refused.
        QTest::newRow("untagged copy named as own") << QJsonValue("bar.kelm") << "p.png" << 0;
        // With no "document" field, untagged names are read, but a tagged copy of a sibling still
        // is not.
        QTest::newRow("earlier version") << QJsonValue(QJsonValue::Undefined) << "p.png" << 1;
        QTest::newRow("earlier version naming a tagged copy")
            << QJsonValue(QJsonValue::Undefined) << stackPreview << 0;
    }
    void onlyTheOpenedDocumentsEntriesAreUsed() {
        QFETCH(QJsonValue, owner);
        QFETCH(QString, previewName);
        QFETCH(int, loaded);
        QTemporaryDir dir;
        const QString folder = folderWithPreview(dir);
        // The named preview exists, so the owner and the tag are the only things that decide each
        // row.
        writeFile(folder + "/" + previewName);
        QJsonObject entry = storedEntry({});
        entry.insert("previewFile", previewName);
        QJsonObject renderState = renderStateOf({entry});
        if (!owner.isUndefined())
            renderState.insert("document", owner);
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderState}}, smallSteps(1), cache);
        QCOMPARE(cache.size(), loaded);
    }

    // A mesh list read as many times as it names a file multiplied the memory it took: one mesh per
    // material, each file once, none larger than the step's grid can produce.
    void meshListsAreBoundedByTheirState_data() {
        QTest::addColumn<QJsonArray>("meshes");
        QTest::addColumn<int>("loaded");
        const QJsonObject a{{"file", "a.bk3d"}, {"materialId", 1}};
        const QJsonObject b{{"file", "b.bk3d"}, {"materialId", 2}};
        QJsonArray manyTimes;
        // One file named 20000 times, cycling through 255 material ids.
        for (int i = 0; i < 20000; ++i)
            manyTimes.append(QJsonObject{{"file", "a.bk3d"}, {"materialId", 1 + i % 255}});
        QTest::newRow("two materials") << QJsonArray{a, b} << 1;
        QTest::newRow("one file twice")
            << QJsonArray{a, QJsonObject{{"file", "a.bk3d"}, {"materialId", 2}}} << 0;
        QTest::newRow("one file 20000 times") << manyTimes << 0;
        QTest::newRow("one material twice")
            << QJsonArray{a, QJsonObject{{"file", "b.bk3d"}, {"materialId", 1}}} << 0;
        // big.bk3d is one byte over the bound, and its entry also gives no materialId.
        QTest::newRow("larger than the grid gives") << QJsonArray{a, QJsonObject{{"file", "big.bk3d"}}} << 0;
        QTest::newRow("as large as the grid gives")
            << QJsonArray{a, QJsonObject{{"file", "edge.bk3d"}, {"materialId", 3}}} << 1;
    }
    void meshListsAreBoundedByTheirState() {
        QFETCH(QJsonArray, meshes);
        QFETCH(int, loaded);
        QTemporaryDir dir;
        const QString folder = folderWithPreview(dir);
        writeFile(folder + "/a.bk3d", wholeMesh());
        writeFile(folder + "/b.bk3d", wholeMesh());
        // At resolution 0 a 4 x 4 x 4 grid gives meshes of at most 36 + 144 x 240 bytes, and an
        // untouched stack's step six quads more for each box of one material.
        const qint64 largest = largestMeshFileBytes({4, 4, 4}, 96);
        QCOMPARE(largest, 36 + 144 * 240);
        QCOMPARE(largestMeshFileBytes({4, 4, 4, 5}, 96), 36 + 144 * (240 + 30));
        // edge.bk3d is exactly the bound and is accepted. big.bk3d is one byte more and is
        // refused.
        writeFile(folder + "/edge.bk3d", wholeMesh() + QByteArray(largest - wholeMesh().size(), '\0'));
        writeFile(folder + "/big.bk3d", wholeMesh() + QByteArray(largest + 1 - wholeMesh().size(), '\0'));
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderStateOf({storedEntry(meshes)})}},
                        smallSteps(1), cache);
        QCOMPARE(cache.size(), loaded);
    }

    // A stored file larger than what its step's grid gives is refused by its size, before it is read:
    // the image and each mesh as the engine writes them for that grid.
    void storedFilesAreBoundedByTheirStep_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("past"); // bytes past the largest file of its kind
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("kept");
        QTest::newRow("image as large as the grid gives") << "p.png" << qint64(0) << 1 << true;
        QTest::newRow("image larger") << "p.png" << qint64(1) << 0 << false;
        QTest::newRow("image of 1 GiB") << "p.png" << (qint64(1) << 30) << 0 << false;
        QTest::newRow("light mesh as large") << "l.bk3d" << qint64(0) << 1 << true;
        QTest::newRow("light mesh larger") << "l.bk3d" << qint64(1) << 1 << false;
        QTest::newRow("dark mesh larger") << "d.bk3d" << qint64(1) << 1 << false;
    }
    void storedFilesAreBoundedByTheirStep() {
        QFETCH(QString, name);
        QFETCH(qint64, past);
        QFETCH(int, loaded);
        QFETCH(bool, kept);
        // An 8 x 8 image of four bytes a pixel, its rows stored uncompressed, and the PNG's framing.
        QCOMPARE(largestPreviewFileBytes({4, 4, 4}), 8 * (1 + 8 * 4) * 65 / 64 + 4096);
        QTemporaryDir dir;
        const QString folder = folderWithPreview(dir);
        for (const char* mesh : {"a.bk3d", "l.bk3d", "d.bk3d"})
            writeFile(folder + "/" + mesh, wholeMesh());
        const bool image = name.endsWith(".png");
        const qint64 largest =
            image ? largestPreviewFileBytes({4, 4, 4}) : largestMeshFileBytes({4, 4, 4}, 96);
        // The file starts with a genuine signature or mesh header, so only its size can decide the
        // row.
        writeSparseFile(folder + "/" + name, image ? kPngSignature : wholeMesh(), largest + past);
        QJsonObject entry = storedEntry({QJsonObject{{"file", "a.bk3d"}, {"materialId", 1}}});
        entry.insert("lightMeshFile", "l.bk3d");
        entry.insert("darkMeshFile", "d.bk3d");
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderStateOf({entry})}}, smallSteps(1),
                        cache);
        QCOMPARE(cache.size(), loaded);
        // A refused image refuses the entry. An oversized light or dark mesh only drops that path,
        // and the entry is still loaded.
        if (loaded == 0)
            return;
        const PreviewCacheEntry read = cache.value("1|0");
        // Stored paths are kept as file URLs, so the file is compared in that form.
        QCOMPARE((QStringList{read.previewPath, read.lightMeshPath, read.darkMeshPath}.contains(
                     fileUrl(folder + "/" + name))),
                 kept);
    }

    // Twelve sparse meshes, each within what its grid gives, once took the program to 8.5 GB: what one
    // document's previews take is held to the budget its saves keep, and a state past it is rendered
    // anew when shown.
    void aDocumentsStoredPreviewsAreHeldToItsBudget() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        saveSmallDocument(path);
        QJsonObject document = documentAt(path);
        QJsonObject ui = document.value("ui").toObject();
        QJsonObject renderState = ui.value("renderState").toObject();
        QJsonArray entries = renderState.value("entries").toArray();
        QCOMPARE(entries.size(), 1);
        const qint64 largest = largestMeshFileBytes(stackGridOf(path), 96);
        // Twelve meshes, each at the largest size its grid gives, exceed kPreviewBudgetBytes
        // together, although each passes the per-file bound.
        QVERIFY(12 * largest > DocumentStore::kPreviewBudgetBytes);
        QJsonArray meshes;
        for (int material = 1; material <= 12; ++material) {
            const QString name = QStringLiteral("0123456789abcdef_%1_mesh_%2.bk3d")
                                     .arg(renderStateDocumentTag("bar.kelm"))
                                     .arg(material);
            // The vertex count in the header is chosen so that 36 + 24 x count fills the sparse
            // file's size.
            writeSparseFile(renderStatePath(path) + "/" + name, meshHeader(quint32((largest - 36) / 24)),
                            largest);
            meshes.append(QJsonObject{{"file", name}, {"materialId", material}});
        }
        QJsonObject entry = entries.first().toObject();
        entry.insert("meshes", meshes);
        renderState.insert("entries", QJsonArray{entry});
        ui.insert("renderState", renderState);
        document.insert("ui", ui);
        writeDocument(path, document);

        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        // A counter of 1 means the state was rendered anew, and none of the meshes shown come from
        // the folder.
        QCOMPARE(c.preview().previewCounter(), quint64(1));
        for (const QString& mesh : meshFilesOf(c.materialMeshesJson()))
            QVERIFY(!mesh.startsWith(renderStatePath(path)));
    }

    // Past the budget, the steps the document opens on and that undo reaches first keep their previews.
    void theLastStepsComeFirstWithinTheBudget_data() {
        // loadRenderState's last argument is the byte budget. Each of the three previews takes
        // 1000 bytes.
        QTest::addColumn<qint64>("budget"); // in stored images of 1000 bytes
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("all three") << qint64(3000) << QStringList{"1|0", "2|0", "3|0"};
        // With room for two, steps 1 and 2 (keys "2|0" and "3|0") are kept and step 0 is dropped.
        QTest::newRow("two") << qint64(2999) << QStringList{"2|0", "3|0"};
        QTest::newRow("none") << qint64(999) << QStringList{};
    }
    void theLastStepsComeFirstWithinTheBudget() {
        QFETCH(qint64, budget);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString folder = folderWithPreview(dir);
        QJsonArray entries;
        for (int step = 0; step < 3; ++step) {
            const QString name = QStringLiteral("p%1.png").arg(step);
            writeFile(folder + "/" + name, QByteArray(1000, 'p'));
            QJsonObject entry = storedEntry({});
            entry.insert("cacheKey", QStringLiteral("%1|0").arg(step + 1));
            entry.insert("step", step);
            entry.insert("previewFile", name);
            entries.append(entry);
        }
        PreviewCache cache;
        loadRenderState(dir.filePath("bar.kelm"), {{"renderState", renderStateOf(entries)}}, smallSteps(3),
                        cache, budget);
        QStringList loaded = cache.keys();
        loaded.sort();
        QCOMPARE(loaded, keys);
    }

    // An untouched layer stack's meshes hold a box per run of layers, and a stack can have more runs
    // than its grid has rows: its saved meshes are taken when it is opened again, not rendered anew.
    void anUntouchedStacksSavedMeshesAreTaken_data() {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("nx");
        QTest::addColumn<int>("ny");
        QTest::addColumn<int>("nz");
        QTest::addColumn<bool>("byCount"); // the layers given by their count alone
        QTest::newRow("5 layers on 1 x 1 x 1") << 5 << 1 << 1 << 1 << false;
        QTest::newRow("4000 layers on 6 x 5 x 8") << 4000 << 6 << 5 << 8 << false;
        QTest::newRow("5 layers by their count") << 5 << 1 << 1 << 1 << true;
    }
    void anUntouchedStacksSavedMeshesAreTaken() {
        QFETCH(int, layers);
        QFETCH(int, nx);
        QFETCH(int, ny);
        QFETCH(int, nz);
        QFETCH(bool, byCount);
        QTemporaryDir dir;
        const QString source = dir.filePath("seed.kelm");
        const QString path = dir.filePath("bar.kelm");
        {
            const EngineHandle engine;
            const std::vector<double> thicknesses(static_cast<size_t>(layers), 0.5);
            std::vector<uint8_t> ids(static_cast<size_t>(layers));
            // Materials alternate 1, 2, 1, ..., so every layer is a run of its own: 4000 runs on a
            // grid with far fewer rows.
            for (size_t k = 0; k < ids.size(); ++k)
                ids[k] = uint8_t(1 + k % 2);
            QVERIFY(engine_create_stack_layers(engine.get(), 40.0, 100.0, uint32_t(layers),
                                               thicknesses.data(), ids.data(), uint32_t(nx), uint32_t(ny),
                                               uint32_t(nz)));
            QVERIFY(engine_save_recipe(engine.get(), source.toUtf8().constData()));
        }
        if (byCount) {
            QJsonObject document = documentAt(source);
            QJsonObject stack = document.value("stack").toObject();
            QCOMPARE(stack.value("layers").toInt(), layers);
            // Removing layer_defs leaves only the layer count in the document.
            stack.remove("layer_defs");
            document.insert("stack", stack);
            writeDocument(source, document);
        }
        {
            AppController c;
            QVERIFY(c.loadRecipeFromPath(source));
            QVERIFY(c.saveRecipeAsPath(path));
        }
        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        QCOMPARE(c.preview().previewCounter(), quint64(0)); // shown from the folder
        const QStringList meshes = meshFilesOf(c.materialMeshesJson());
        // Two materials, so two meshes, both copies from the folder.
        QCOMPARE(meshes.size(), 2);
        for (const QString& mesh : meshes)
            QVERIFY2(mesh.startsWith(renderStatePath(path) + "/"), qPrintable(mesh));
    }

    // One material's boxes in an untouched stack: its runs of layers, and never more than half the
    // layers a document may have, however many a file put in the document's place lists.
    void theBoxesOfAnUntouchedStack_data() {
        QTest::addColumn<QJsonObject>("stack");
        QTest::addColumn<int>("boxes");
        const auto defs = [](int count, const QList<int>& materials) {
            QJsonArray layers;
            for (int k = 0; k < count; ++k)
                layers.append(
                    QJsonObject{{"thickness_mm", 1.0}, {"material_id", materials.at(k % materials.size())}});
            return QJsonObject{{"layers", count}, {"layer_defs", layers}};
        };
        // Material 1 has two runs (layers 0 to 1 and layer 6), material 3 has one run of three, so
        // the most is 2.
        QTest::newRow("runs of each material") << defs(7, {1, 1, 2, 3, 3, 3, 1}) << 2;
        // Material 0 merges with the 1 after it into one run, and with the later 1 that gives
        // material 1 two runs.
        QTest::newRow("material 0 is material 1") << defs(4, {0, 1, 2, 1}) << 2;
        QTest::newRow("layers by their count") << QJsonObject{{"layers", 7}} << 4;
        // A stack with matrix_cols gives no layer boxes.
        QTest::newRow("a matrix") << QJsonObject{{"layers", 7}, {"matrix_cols", 2}} << 0;
        // Both rows are capped at 32768. The 70000 listed layers alternate, giving 35000 runs for
        // each material.
        QTest::newRow("four thousand million layers") << QJsonObject{{"layers", 4e9}} << 32768;
        QTest::newRow("70000 listed") << defs(70000, {1, 2}) << 32768;
    }
    void theBoxesOfAnUntouchedStack() {
        QFETCH(QJsonObject, stack);
        QFETCH(int, boxes);
        QCOMPARE(mostLayerRunsOfOneMaterial(stack), quint32(boxes));
    }

    // A state is stored with all its meshes or not at all: one whose mesh of a material could not be
    // copied showed the billet without that material when opened again.
    void aStateWithAMeshNotCopiedIsRenderedAnew() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        {
            AppController c;
            QVERIFY(createSmallStack(c));
            const QStringList meshes = meshFilesOf(c.materialMeshesJson());
            QCOMPARE(meshes.size(), 2);
            // The live mesh of the second material becomes a 1 GiB sparse file, too large to be
            // copied.
            writeSparseFile(meshes.last(), wholeMesh(), qint64(1) << 30);
            QVERIFY(c.saveRecipeAsPath(path));
        }
        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        // Nothing of that state was stored: reopening renders it, and both materials' meshes are
        // still shown.
        QCOMPARE(c.preview().previewCounter(), quint64(1));
        QCOMPARE(meshFilesOf(c.materialMeshesJson()).size(), 2);
    }

    // A stored image swapped for a 1 GiB sparse file was copied whole by a save under another name:
    // nothing larger than its step gives reaches the new folder, whether it was there when the document
    // was opened or came after.
    void aHugeStoredFileIsNotCopied_data() {
        QTest::addColumn<bool>("afterOpen");
        QTest::newRow("before the open") << false;
        QTest::newRow("after the open") << true;
    }
    void aHugeStoredFileIsNotCopied() {
        QFETCH(bool, afterOpen);
        QTemporaryDir dir;
        const QString path = dir.filePath("bar.kelm");
        saveSmallDocument(path);
        const QStringList previews = QDir(renderStatePath(path)).entryList({"*_preview.png"}, QDir::Files);
        QCOMPARE(previews.size(), 1);
        const auto swap = [&] {
            // Replaces the stored preview with a 1 GiB sparse file that keeps a genuine PNG
            // signature.
            writeSparseFile(renderStatePath(path) + "/" + previews.first(), kPngSignature, qint64(1) << 30);
        };
        if (!afterOpen)
            swap();
        AppController c;
        QVERIFY(c.loadRecipeFromPath(path));
        if (afterOpen)
            swap();
        const QString other = dir.filePath("other.kelm");
        QVERIFY(c.saveRecipeAsPath(other));
        const qint64 largest = largestMeshFileBytes(stackGridOf(path), 96);
        for (const QFileInfo& file : QDir(renderStatePath(other)).entryInfoList(QDir::Files))
            QVERIFY2(file.size() <= largest, qPrintable(file.fileName()));
    }

    // A private document's previews (the billet's whole shape) were left readable by everyone: the
    // folder and its files take the document's permissions, the folder searchable where it is readable.
    void theFolderAndItsCopiesTakeTheDocumentsPermissions_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("folderMode");
        // In "over" rows the document is saved again in place. "fresh" removes the folder first.
        // "other name" saves onto a private file that already exists.
        QTest::newRow("private, saved over") << "over" << 0600 << 0700;
        QTest::newRow("group readable, saved over") << "over" << 0640 << 0750;
        QTest::newRow("private, folder made afresh") << "fresh" << 0600 << 0700;
        QTest::newRow("private, saved under its name") << "other name" << 0600 << 0700;
    }
    void theFolderAndItsCopiesTakeTheDocumentsPermissions() {
        QFETCH(QString, road);
        QFETCH(int, mode);
        QFETCH(int, folderMode);
        QTemporaryDir dir;
        AppController c;
        QVERIFY(createSmallStack(c));
        QVERIFY(c.saveRecipeAsPath(dir.filePath("bar.kelm")));
        const QString path = dir.filePath(road == "other name" ? "private.kelm" : "bar.kelm");
        if (road == "other name")
            writeFile(path, "{}");
        // The mode is set before the save, and the save must keep it on the document.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        if (road == "fresh")
            QVERIFY(QDir(renderStatePath(path)).removeRecursively());
        QVERIFY(c.saveRecipeAsPath(path));
        QCOMPARE(modeOf(path), QString::number(mode, 8));
        const QString folder = renderStatePath(path);
        // The folder gets the document's mode plus search permission wherever it is readable: 600
        // gives 700, 640 gives 750.
        QCOMPARE(modeOf(folder), QString::number(folderMode, 8));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files)
            QVERIFY2(modeOf(folder + "/" + name) == QString::number(mode, 8), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(RenderState)
#include "tst_render_state.moc"
