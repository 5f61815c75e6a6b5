#pragma once

#include <QList>
#include <QString>

#include <files/path_walk.h>

// One link passed on the way to a file: its name (in its real folder) and its text.
struct LinkStep {
    QString name;
    QString text;
    bool operator==(const LinkStep&) const = default;
};

// Where a name leads, walked as the system walks it (the files layer's walk): each folder on the way
// taken as it really is (through folder links), each link's text taken from the link's real folder,
// never ".." cleaned by text. target is the final name in its real folder, there or not.
struct LinkWalk {
    QList<LinkStep> links;
    QString target;
    // The links lead round (or too deep for the system): the walk gave up at target.
    bool loop = false;
    // The system's error number where it cannot reach the name (a folder on the way missing or not a
    // folder), else 0: nothing can be written there.
    int error = 0;
};

LinkWalk walkLinks(const QString& path);
// The files layer's walk, as names of the window.
LinkWalk linkWalkOf(const brakmor::files::PathWalk& walked);
