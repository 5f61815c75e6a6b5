#include "controller/app_controller.h"

#include "language/help_documents.h"
#include "operations/grid_size.h"
#include "operations/operation_kinds.h"
#include "operations/parameter_limits.h"
#include "platform/file_stamp.h"
#include "platform/link_walk.h"
#include "platform/new_folder.h"
#include "platform/settings_write_failures.h"
#include "platform/temp_folder.h"
#include "platform/text_files.h"
#include "settings/application_settings.h"
#include "settings/controller_settings.h"
#include "settings/settings_file_check.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVariantMap>

#ifndef Q_OS_WIN
#include <dirent.h>
#endif

// Members are built in their declaration order, and that order puts each part after every part it
// is handed: tempFolder_ before sessionPreviews_, resolution_ before preview_, and preview_,
// history_, stack_ and parameters_ before documents_. Reordering the fields would hand parts
// references to objects not yet built.
AppController::AppController(QObject* parent)
    : QObject(parent), errors_(engine_, language_), gpu_(engine_, errors_), tempFolder_(privateTempFolder()),
      sessionPreviews_(tempFolder_), preview_(engine_, errors_, sessionPreviews_.path(), resolution_),
      parameters_([this] { return preview_.crossSection(); }, *this), history_(engine_, language_, units_),
      stepTexts_(language_, units_), documents_(engine_, errors_, language_, stepTexts_, preview_, history_,
                                                stack_, parameters_, gpu_, *this),
      operations_(engine_, errors_, language_, preview_, history_, resolution_),
      stacks_(engine_, errors_, language_, units_, preview_, history_, stack_, gpu_, resolution_, *this),
      // Told inside the writing store's lock: the note waits for the event loop.
      settingsWrites_([this](const QString& file) {
          // The queued call runs noteUnsavedSettings later from this object's event loop, so the
          // callback itself never touches unsavedSettingsFolders_ or emits a signal.
          QMetaObject::invokeMethod(
              this, [this, file] { noteUnsavedSettings(file); }, Qt::QueuedConnection);
      }) {
    // Wired before the loading below, so any change signal a part sends while taking stored values
    // already reaches this object's signals.
    forwardSignals();
    // Before any settings file is opened: one that is no text, or no file, is moved aside first.
    const SettingsFileCheck::Outcome checked = SettingsFileCheck::check(SettingsFileCheck::stores());
    // Each moved file becomes one {"file", "movedTo"} map for the setAsideSettingsFiles property.
    for (const SettingsFileCheck::SetAside& moved : checked.setAside)
        setAsideSettingsFiles_.append(
            QVariantMap{{QStringLiteral("file"), moved.file}, {QStringLiteral("movedTo"), moved.movedTo}});
    unreadSettingsFiles_ = checked.unread;
    unsavedSettingsFolders_ = checked.unsaved;
    {
        // Scoped so this ApplicationSettings object is destroyed before the controller settings
        // are read.
        const ApplicationSettings application;
        language_.loadStored(application.value(InterfaceLanguage::settingsKey).toString());
        units_.loadStored(application.value(LengthUnits::settingsKey).toString());
    }
    // Read before loadSettings, because storedSettings() passes gpu_.gpuForVoxelsEnabled() as the
    // fallback for the stored flag.
    gpu_.readGpuInfo();
    loadSettings();
    droppedEditorDrafts_ = ControllerSettings::takeDroppedEditorDrafts();
    gpu_.switchGpuOnWhenAvailable();
}

// The engine goes first; nothing is saved, as every change was saved when it was made.
AppController::~AppController() {
    engine_.reset();
}

// Signal-to-signal connections: each part's notifier re-emits the controller signal of the same
// meaning, so QML binds only to this object.
void AppController::forwardSignals() {
    connect(&preview_, &PreviewPublisher::previewPathChanged, this, &AppController::previewPathChanged);
    connect(&preview_, &PreviewPublisher::lightMeshPathChanged, this, &AppController::lightMeshPathChanged);
    connect(&preview_, &PreviewPublisher::darkMeshPathChanged, this, &AppController::darkMeshPathChanged);
    connect(&preview_, &PreviewPublisher::materialMeshesJsonChanged, this,
            &AppController::materialMeshesJsonChanged);
    connect(&preview_, &PreviewPublisher::currentDimensionsChanged, this,
            &AppController::currentDimensionsChanged);
    connect(&preview_, &PreviewPublisher::currentMaterialStatsChanged, this,
            &AppController::currentMaterialStatsChanged);
    connect(&documents_, &DocumentStore::defaultRecipePathChanged, this,
            &AppController::defaultRecipePathChanged);
    connect(&documents_, &DocumentStore::saveWarningTextChanged, this,
            &AppController::saveWarningTextChanged);
    connect(&stack_, &StackConfig::stackConfigChanged, this, &AppController::stackConfigChanged);
    connect(&stack_, &StackConfig::stackLayersJsonChanged, this, &AppController::stackLayersJsonChanged);
    connect(&stack_, &StackConfig::stackMatrixJsonChanged, this, &AppController::stackMatrixJsonChanged);
    connect(&gpu_, &GpuSwitch::gpuInfoChanged, this, &AppController::gpuInfoChanged);
    connect(&gpu_, &GpuSwitch::gpuForVoxelsEnabledChanged, this, &AppController::gpuForVoxelsEnabledChanged);
    connect(&parameters_, &OperationParameters::twistTurnsChanged, this, &AppController::twistTurnsChanged);
    connect(&parameters_, &OperationParameters::sandCoreXChanged, this, &AppController::sandCoreXChanged);
    connect(&parameters_, &OperationParameters::sandCoreYChanged, this, &AppController::sandCoreYChanged);
    connect(&parameters_, &OperationParameters::bevelAxisChanged, this, &AppController::bevelAxisChanged);
    connect(&parameters_, &OperationParameters::bevelSideAThicknessMmChanged, this,
            &AppController::bevelSideAThicknessMmChanged);
    connect(&parameters_, &OperationParameters::bevelSideBThicknessMmChanged, this,
            &AppController::bevelSideBThicknessMmChanged);
    connect(&history_, &HistoryStepLists::historyChanged, this, &AppController::historyChanged);
    connect(&errors_, &ErrorReport::lastErrorTextChanged, this, &AppController::lastErrorTextChanged);
    connect(&update_, &UpdateRequest::finished, this, &AppController::updateReplyReceived);
}

// A snapshot of every part's current values. loadSettings hands it over as the fallbacks for
// absent keys, and saveSettings writes it whole.
StoredSettings AppController::storedSettings() const {
    return {stack_.defaults(),    documents_.defaultRecipePath(),
            resolution_.value(),  gpu_.gpuForVoxelsEnabled(),
            parameters_.values(), stack_.matrix(),
            stack_.barSize()};
}

// cellsRead tells whether stored matrix cells were read. stack_.takeStored gets it together with
// the defaults, matrix and bar size, after the recipe path, resolution and parameters are applied.
void AppController::loadSettings() {
    bool cellsRead = false;
    const StoredSettings stored = ControllerSettings::load(storedSettings(), &cellsRead);
    documents_.takeStoredRecipePath(stored.defaultRecipePath);
    resolution_.set(stored.resolution);
    parameters_.takeStored(stored.parameters);
    stack_.takeStored(stored.defaults, stored.matrix, stored.bar, cellsRead);
}

// This overrides SettingsWriter::saveSettings, so parts handed this object save through the same
// path. Each call rewrites all keys from a fresh snapshot, not only the one changed.
void AppController::saveSettings() {
    ControllerSettings::save(storedSettings());
}

// Said once a folder: the first failed write there grows the list, and the later ones, while the disk
// stays full, keep the old file as the first did. A store pointed nowhere was told at start.
void AppController::noteUnsavedSettings(const QString& file) {
    // A failure in /cfg/app/a.conf gives the folder /cfg/app; a second failure there stops at the
    // contains check.
    const QString folder = QFileInfo(file).absolutePath();
    if (unsavedSettingsFolders_.contains(folder) ||
        folder.startsWith(SettingsFileCheck::nowhere() + QLatin1Char('/')))
        return;
    qWarning() << "[Native] settings: cannot be saved in" << folder;
    unsavedSettingsFolders_.append(folder);
    emit unsavedSettingsFoldersChanged();
}

QString AppController::resolutionLabel() const {
    // Goes through resolutionToGrid and gridSizeLabel, the same route gridForResolution takes for
    // a value not yet applied.
    return gridSizeLabel(resolutionToGrid(resolution_.value()));
}

QVariantMap AppController::gridForResolution(double resolution) const {
    // resolutionOf turns QML's double into the int resolution that both the label and the preview
    // size are computed from.
    const int r = resolutionOf(resolution);
    return {{QStringLiteral("label"), gridSizeLabel(resolutionToGrid(r))},
            {QStringLiteral("previewMaxDim"), previewMeshResolution(r)}};
}

// Emits and saves only when resolution_.set returns true. setResolutionForNewStack reaches this
// point without the history check below.
void AppController::applyResolution(int value) {
    if (!resolution_.set(value))
        return;
    emit resolutionChanged();
    saveSettings();
}

// The grid size of a created stack is fixed; a new value waits for the next stack.
void AppController::setResolution(int value) {
    // Any history step means a stack exists, so the property setter does nothing then.
    if (history_.historyStepCount() > 0)
        return;
    applyResolution(value);
}

void AppController::setGpuForVoxelsEnabled(bool value) {
    // Saves only when gpu_ returns true; the change signal itself comes from gpu_ through
    // forwardSignals.
    if (gpu_.setGpuForVoxelsEnabled(value))
        saveSettings();
}

void AppController::setLanguage(const QString& value) {
    // When language_.setLanguage returns false, nothing is stored, retranslated or emitted.
    if (!language_.setLanguage(value))
        return;
    storeLanguageAndUnits();
    history_.retranslateHistoryLabels();
    emit languageChanged();
}

void AppController::setUnits(const QString& value) {
    // When units_.setUnits returns false, nothing is stored or emitted.
    if (!units_.setUnits(value))
        return;
    storeLanguageAndUnits();
    emit unitsChanged();
}

QVariant AppController::interfaceSetting(const QString& key) const {
    // A fresh ApplicationSettings each call, so the value setInterfaceSetting just wrote is what
    // the next call reads.
    return ApplicationSettings().value(key);
}

void AppController::setInterfaceSetting(const QString& key, const QVariant& value) {
    ApplicationSettings store;
    store.setChanged(key, value);
    // The flush goes through SettingsWriteFailures::sync; this method returns no result to the
    // caller.
    SettingsWriteFailures::sync(store);
}

// Both, so that a choice a full disk refused is kept with the next one.
void AppController::storeLanguageAndUnits() {
    ApplicationSettings store;
    store.setChanged(InterfaceLanguage::settingsKey, language_.language());
    store.setChanged(LengthUnits::settingsKey, units_.units());
    SettingsWriteFailures::sync(store);
}

// The draft slots and their storage belong to ControllerSettings; these four methods pass the
// calls through unchanged.
bool AppController::saveStackEditorDraft(const QString& json, int slot) {
    return ControllerSettings::saveStackEditorDraft(json, slot);
}

QString AppController::loadStackEditorDraft(int slot) const {
    return ControllerSettings::loadStackEditorDraft(slot);
}

void AppController::clearStackEditorDraft(int slot) {
    ControllerSettings::clearStackEditorDraft(slot);
}

QList<int> AppController::storedEditorDraftSlots() const {
    return ControllerSettings::storedEditorDraftSlots();
}

QString AppController::helpHtmlUrl(const QString& language) const {
    // The executable's folder is passed as the place findHelpDocument searches from, with the
    // language the caller gives.
    return findHelpDocument(QStringLiteral("help"), QStringLiteral("helpHtmlUrl"), language,
                            QCoreApplication::applicationDirPath());
}

QString AppController::licenseHtmlUrl(const QString& language) const {
    return findHelpDocument(QStringLiteral("license"), QStringLiteral("licenseHtmlUrl"), language,
                            QCoreApplication::applicationDirPath());
}

namespace {

// Turns a Range into {"min": low, "max": high}; a Range from 1 to 64 becomes {"min":1,"max":64}.
template <class T> QVariantMap rangeEntry(Range<T> range) {
    return {{QStringLiteral("min"), range.low}, {QStringLiteral("max"), range.high}};
}

} // namespace

// One entry per named range, built on each read.
QVariantMap AppController::limits() const {
    return {
        {QStringLiteral("stackWidthMm"), rangeEntry(limits::stackWidthMm)},
        {QStringLiteral("stackLengthMm"), rangeEntry(limits::stackLengthMm)},
        {QStringLiteral("stackLayers"), rangeEntry(limits::stackLayers)},
        {QStringLiteral("layerThicknessMm"), rangeEntry(limits::layerThicknessMm)},
        {QStringLiteral("matrixSide"), rangeEntry(limits::matrixSide)},
        {QStringLiteral("cellThicknessMm"), rangeEntry(limits::cellThicknessMm)},
        {QStringLiteral("materialId"), rangeEntry(limits::materialId)},
        {QStringLiteral("resolution"), rangeEntry(limits::resolution)},
        {QStringLiteral("twistTurns"), rangeEntry(limits::twistTurns)},
        {QStringLiteral("bevelAxis"), rangeEntry(limits::bevelAxis)},
    };
}

// One map per row of operationKindRows(), in that row order; each field is copied into a QString.
QVariantList AppController::operationKinds() const {
    QVariantList rows;
    for (const OperationKind& kind : operationKindRows())
        rows.append(QVariantMap{{QStringLiteral("kind"), QString(kind.recordKind)},
                                {QStringLiteral("documentTag"), QString(kind.documentTag)},
                                {QStringLiteral("labelKey"), QString(operationLabel(kind).labelKey)}});
    return rows;
}

QVariantList AppController::sandCoreLimitsMm() const {
    // The X limit comes from the current width and the Y limit from the current height, both from
    // the preview's current dimensions.
    return {sandCoreLimitMm(currentWidthMm()), sandCoreLimitMm(currentHeightMm())};
}

QVariantList AppController::bevelLimitsMm() const {
    // Entries 0 and 1 are the two bevel axes; each limit is computed from both the current width
    // and height.
    return {bevelLimitMm(0, currentWidthMm(), currentHeightMm()),
            bevelLimitMm(1, currentWidthMm(), currentHeightMm())};
}

QString AppController::diagLogPath() const {
    // Empty when there is no temp folder, which makes diagLog write nothing.
    return tempFolder_.isEmpty() ? QString() : tempFolder_ + QStringLiteral("/brakmor_diag.log");
}

void AppController::diagLog(const QString& message) {
    const QString path = diagLogPath();
    if (!path.isEmpty())
        appendTimestampedLine(path, message);
}

// openMs covers only converting the path; the logged read time is everything after it until
// readUtf8File returns.
QString AppController::readTextFile(const QString& path) {
    errors_.clearLastError();
    QElapsedTimer clock;
    clock.start();
    const QString local = localPathFromText(path);
    const qint64 openMs = clock.elapsed();
    // Starts as NotOpened, so the failure branch runs unless readUtf8File sets Read.
    TextRead result = TextRead::NotOpened;
    const QString text = readUtf8File(local, &result);
    if (result != TextRead::Read) {
        diagLog(QStringLiteral("readTextFile open_fail at=%1ms").arg(openMs));
        // A link loop is checked before the read result, so it wins over any other outcome. Each
        // other known outcome has its own message, and the rest fall back to error.file_read. The
        // size is shown in whole MiB by integer division: a bound of 8 MiB shows 8.
        if (walkLinks(local).loop)
            errors_.setLastErrorText(trf(QStringLiteral("error.link_loop"), {local}));
        else if (result == TextRead::NotARegularFile)
            errors_.setLastErrorText(trf(QStringLiteral("error.not_a_file"), {local}));
        else if (result == TextRead::TooLarge)
            errors_.setLastErrorText(
                trf(QStringLiteral("error.file_too_large"), {local, kMaxTextFileBytes / (1024 * 1024)}));
        else if (result == TextRead::OutOfMemory)
            errors_.setLastErrorText(trf(QStringLiteral("error.out_of_memory"), {local}));
        else
            errors_.failWith(QStringLiteral("error.file_read"));
        return {};
    }
    const qint64 readMs = clock.elapsed() - openMs;
    diagLog(QStringLiteral("readTextFile open=%1ms read=%2ms total=%3ms")
                .arg(openMs)
                .arg(readMs)
                .arg(clock.elapsed()));
    return text;
}

QString AppController::pathKind(const QString& path) const {
    const QFileInfo info(localPathFromText(path));
    // QFileInfo follows links, so a link to a folder reports "folder" and a link to a regular file
    // reports "file".
    if (info.isDir())
        return QStringLiteral("folder");
    // A pipe, socket or device is never written: there is nothing to ask about replacing.
    if (info.exists() && !info.isFile())
        return QStringLiteral("other");
    // A link names something even when it leads nowhere: writing there would replace the link.
    if (info.exists() || info.isSymLink())
        return QStringLiteral("file");
    return {};
}

QString AppController::fileStamp(const QString& path) const {
    // Turned into text so QML can keep it and hand it back to fileChangedSince later.
    return fileStampOf(localPathFromText(path)).toText();
}

bool AppController::fileChangedSince(const QString& path, const QString& stamp) const {
    const std::optional<FileStamp> then = FileStamp::fromText(stamp);
    // Stamp text that FileStamp::fromText cannot parse gives false without the file being looked
    // at. The :: prefix calls the free function, not this member.
    return then && ::fileChangedSince(localPathFromText(path), *then);
}

bool AppController::folderListable(const QString& path) const {
    const QFileInfo info(localPathFromText(path));
    // Listing a folder needs both read and search rights; for a folder, isExecutable reports the
    // search right.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

int AppController::undecodableNameCount(const QString& folder) const {
    int count = 0;
#ifndef Q_OS_WIN
    // Names are read through opendir/readdir as raw bytes, before any decoding. On Windows the
    // count is always 0.
    DIR* dir = ::opendir(QFile::encodeName(localPathFromText(folder)).constData());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        // A fresh decoder for each entry, so an error in one name does not carry over into the
        // next check.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString name = utf8(entry->d_name);
        if (utf8.hasError())
            ++count;
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
#endif
    return count;
}

QString AppController::makeFolder(const QString& folder, const QString& name) const {
    const QString parent = localPathFromText(folder);
    // Builds the general not-made sentence with a translated reason inserted as its second
    // argument.
    const auto notMade = [&](const char* reasonKey) {
        return language_.trf(QStringLiteral("filedialog.folder_not_made"),
                             {name, language_.tr(QString::fromLatin1(reasonKey))});
    };
    // Made returns an empty string. Each refusal has its own message, and Failed leaves the switch
    // to end at the error.unknown reason.
    switch (makeFolderIn(parent, name)) {
    case NewFolder::Made:
        return {};
    case NewFolder::EmptyName:
        return language_.tr(QStringLiteral("filedialog.folder_name_needed"));
    case NewFolder::NotAName:
        return language_.trf(QStringLiteral("filedialog.folder_name_not_a_name"), {name});
    case NewFolder::NameInUse:
        return language_.trf(QStringLiteral("filedialog.folder_name_in_use"), {name});
    case NewFolder::NoFolder:
        return language_.trf(QStringLiteral("filedialog.no_folder"), {parent});
    case NewFolder::NotWritable:
        return notMade("filedialog.reason_not_writable");
    case NewFolder::NameTooLong:
        return notMade("filedialog.reason_name_too_long");
    case NewFolder::DiskFull:
        return notMade("filedialog.reason_disk_full");
    case NewFolder::Failed:
        break;
    }
    return notMade("error.unknown");
}

QString AppController::copyLeftByASave(const QString& path) const {
    // The :: prefix calls the free function of the same name, given the local path.
    return ::copyLeftByASave(localPathFromText(path));
}

bool AppController::refusesSave(const QString& path) {
    // The path or URL is turned into a local path before the document store checks it.
    return documents_.refusesSave(localPathFromText(path));
}

bool AppController::writeTextFile(const QString& path, const QString& content, const QString& replacing) {
    // The content is encoded as UTF-8 bytes before the document store writes it.
    return documents_.writeTextFile(localPathFromText(path), content.toUtf8(), replacing);
}
