#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QtGlobal>

// The most values a document or matrix file may hold, counted by its commas: the window parses every
// file it opens itself, and Qt 6.4's JSON.parse crashes on a container of about 524,000 members,
// which no text of this many commas holds. A full 256 x 256 matrix has 65,536 cells; four times that
// leaves room for a document's other members. The window's reader takes the same number.
inline constexpr qsizetype kMaxDocumentCommas = 262144;

// The commas in text, counted no further than one past kMaxDocumentCommas.
qsizetype documentCommaCount(QByteArrayView text);

// The values a document holds once the host saves it without previews: the engine's text of it and
// the host's "ui" object beside it, with a label and a description for each step, the cursor and the
// stamp. Counted no further than one past kMaxDocumentCommas. A document is opened only when this
// is within the bound, so whatever opens can be saved again, at worst without its previews.
qsizetype documentCommasWithoutPreviews(QByteArrayView engineText, const QStringList& labels,
                                        const QStringList& descriptions);
