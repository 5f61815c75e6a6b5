#pragma once

#include <QJsonObject>
#include <QtGlobal>

// The most boxes one material's mesh of an untouched layer stack holds: that mesh is one box per run
// of equal layers, so a material's boxes are its runs, however many grid rows the stack spans. None
// for a matrix stack, whose meshes always come from its grid. stack: a document's "stack" object.
quint32 mostLayerRunsOfOneMaterial(const QJsonObject& stack);
