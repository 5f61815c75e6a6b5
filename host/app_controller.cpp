/*
 * Creates the engine and sets up the controller's starting state in order: the default document
 * path, a private temp folder, the stored language and units, the GPU facts, the remaining stored
 * settings and then GPU use. Failures reach QML through the last error text. reportError takes the
 * engine's own message, and failWith takes a translated reason the host found itself. Both setters
 * emit only on a real change.
 */
#include "app_controller.h"

#include "engine_gpu_info.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSettings>

#include <brakmor_engine.h>
#include <brakmor_version.h>

// The unique_ptr deleter: each time engine_ is reset, swapped out or destroyed, the engine is
// released through the engine library's own free function.
void AppController::EngineDeleter::operator()(Engine* engine) const {
    engine_free(engine);
}

// engine_ is created in the initializer list, so the body can read GPU information from it.
AppController::AppController(QObject* parent) : QObject(parent), engine_(engine_new()) {
    defaultRecipePath_ = QDir::homePath() + QStringLiteral("/tarsquell-project.stack");
    tempFolder_ = privateTempFolder();

    {
        QSettings app;
        // The stored code is normalized first, so " EN " becomes "en" before it is checked.
        QString code = app.value(QStringLiteral("ui/language")).toString().trimmed().toLower();
        // A stored code is pasted into resource names: anything but plain letters falls back.
        if (code.isEmpty() || !isPlainLanguageCode(code))
            code = QStringLiteral("es");
        language_ = code;
        loadTranslations(language_);
        // A code without a dictionary would show raw keys everywhere.
        if (translations_.isEmpty() && language_ != QLatin1String("es")) {
            qWarning() << "[Native] idioma sin diccionario:" << language_;
            language_ = QStringLiteral("es");
            loadTranslations(language_);
        }
        const QString units = app.value(QStringLiteral("ui/units")).toString().trimmed().toLower();
        // Only "imperial" is kept; any other stored value, or none at all, means metric.
        units_ = units == QLatin1String("imperial") ? units : QStringLiteral("metric");
    }

    // readGpuInfo must run before switchGpuOnWhenAvailable, which reads the gpuAvailable_ value
    // that readGpuInfo sets.
    readGpuInfo();
    loadSettings();
    switchGpuOnWhenAvailable();
}

// The engine is freed explicitly here. Otherwise engine_, the first member declared, would be
// destroyed after every other member.
AppController::~AppController() {
    engine_.reset();
}

QString AppController::softwareVersion() const {
    return QStringLiteral(BRAKMOR_VERSION);
}

void AppController::readGpuInfo() {
    // When the engine gives no information, the GPU fields keep their defaults: unavailable, with
    // GPU use off.
    const std::optional<EngineGpuInfo> info = readEngineGpuInfo(engine_.get());
    if (!info)
        return;
    gpuAvailable_ = info->available;
    gpuBackend_ = info->backend;
    gpuAdapter_ = info->adapter;
    // This is what the engine reports as enabled, not what was requested.
    gpuForVoxelsEnabled_ = engine_gpu_enabled(engine_.get());
}

// The GPU is used at every start when one is available, whatever the stored choice.
void AppController::switchGpuOnWhenAvailable() {
    if (engine_ && gpuAvailable_) {
        // The call's result is stored, so a refused request leaves the property false. No change
        // signal is emitted here.
        gpuForVoxelsEnabled_ = engine_set_gpu_enabled(engine_.get(), true);
        return;
    }
    gpuForVoxelsEnabled_ = false;
}

void AppController::reportError(const QString& operationKey) {
    // An empty key gives an empty operation name in the log instead of a translation lookup.
    const QString operation = operationKey.isEmpty() ? QString() : tr(operationKey);
    QString reason;
    QString why;
    if (!engine_) {
        reason = tr(QStringLiteral("error.suffix_motor"));
        why = tr(QStringLiteral("error.engine_missing"));
    } else {
        const char* text = engine_last_error(engine_.get());
        // A null or empty engine text counts as unknown. For example, "" logs the unknown suffix
        // and shows the unknown-error text.
        const bool known = text != nullptr && *text != '\0';
        reason = known ? QString::fromUtf8(text) : tr(QStringLiteral("error.suffix_unknown"));
        // The engine's own message is both logged and shown. The translated texts are used only
        // when the engine has none.
        why = known ? reason : tr(QStringLiteral("error.unknown"));
    }
    qInfo() << "[TQ] error" << operation << reason;
    setLastErrorText(why);
}

// Returns false so callers can write return failWith(key) at each early exit.
bool AppController::failWith(const QString& reasonKey) {
    setLastErrorText(tr(reasonKey));
    return false;
}

void AppController::clearLastError() {
    setLastErrorText(QString());
}

void AppController::setLastErrorText(const QString& text) {
    // Emits only on a real change, so clearing an error that is already empty sends no signal.
    if (lastErrorText_ == text)
        return;
    lastErrorText_ = text;
    emit lastErrorTextChanged();
}

void AppController::setSaveWarningText(const QString& text) {
    if (saveWarningText_ == text)
        return;
    saveWarningText_ = text;
    emit saveWarningTextChanged();
}
