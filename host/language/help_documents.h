#pragma once

#include <QString>

// Looks up "<stem>-<language>.html", then the Spanish and the English document, in the folders
// "help", "native/help" and "../help" of appDir, logging each candidate. Returns the file URL of the
// first that exists, or an empty text. A language code that is not plain letters is not pasted into
// a file name; only the two fallbacks are tried then.
QString findHelpDocument(const QString& stem, const QString& lookupName, const QString& language,
                         const QString& appDir);
