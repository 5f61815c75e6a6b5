#pragma once

#include <QString>

// The folder for the diagnostic log, preview images and mesh sets. On Linux the system temporary
// folder is shared by all users and those files have predictable names, so they go into a folder of
// the user's own (owner-only rights) inside it. Returns an empty text when no such folder can be had.
QString privateTempFolder();
