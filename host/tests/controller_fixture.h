#pragma once

#include "controller/app_controller.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <QUrl>

// Fresh stores with the resolution at 0 (64 x 80 x 256 voxels, meshes of 96), so every case runs on
// the smallest grid.
inline void startAtResolutionZero() {
    clearStores();
    NativeSettings().setValue("compute/resolution", 0);
}

// A 2 x 2 matrix of two materials at resolution 0: the smallest grid the host makes.
inline bool createSmallStack(AppController& c) {
    return c.createStackFromMatrix(2, 2, 2.0, QStringLiteral("[1,2,2,1]"), 40, 100);
}

inline QStringList meshFilesOf(const QString& meshListJson) {
    QStringList files;
    for (const QJsonValue& value : QJsonDocument::fromJson(meshListJson.toUtf8()).array())
        files.append(QUrl(value.toObject().value(QStringLiteral("meshPath")).toString()).toLocalFile());
    return files;
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject documentAt(const QString& path) {
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// Puts a plain file where the private temporary folder was, so every preview write fails, and
// brings the folder back when it goes.
class BlockedTempFolder {
  public:
    explicit BlockedTempFolder(const QString& folder) : folder_(folder) {
        QDir(folder_).removeRecursively();
        QFile file(folder_);
        blocked_ = file.open(QIODevice::WriteOnly);
    }
    ~BlockedTempFolder() {
        QFile::remove(folder_);
        QDir().mkpath(folder_);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    BlockedTempFolder(const BlockedTempFolder&) = delete;
    BlockedTempFolder& operator=(const BlockedTempFolder&) = delete;
    bool blocked() const { return blocked_; }

  private:
    QString folder_;
    bool blocked_ = false;
};
