#pragma once

#include <QString>

// The folder for the diagnostic log, preview images and mesh sets. On Linux the system temporary
// folder is shared by all users and those files have predictable names, so they go into a folder of
// the user's own (owner-only rights) inside it. Returns an empty text when no such folder can be had.
QString privateTempFolder();

// The folder of this process's preview images and mesh sets inside privateFolder:
// "previews-<process id>", created when missing. Empty when privateFolder is.
QString sessionPreviewFolder(const QString& privateFolder);

// What ended processes left in privateFolder: the preview folders of processes that are gone, and the
// loose preview files of earlier versions, which wrote them straight into it. Run at start-up.
void removeEndedSessionPreviews(const QString& privateFolder);
