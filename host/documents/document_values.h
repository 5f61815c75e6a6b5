#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The most values a document or matrix file may hold, counted by its commas: the window parses every
// file it opens itself, and Qt 6.4's JSON.parse crashes on a container of about 524,000 members,
// which no text of this many commas holds. A full 256 x 256 matrix has 65,536 cells; four times that
// leaves room for a document's other members. The window's reader takes the same number.
inline constexpr qsizetype kMaxDocumentCommas = 262144;

// The commas in text, counted no further than one past kMaxDocumentCommas.
qsizetype documentCommaCount(QByteArrayView text);
