/*
 * Walks a name through the files layer, then turns each native link name, link text and the target
 * back into Qt names, keeping the loop flag and error number as they are.
 */
#include "platform/link_walk.h"

#include "platform/native_name.h"

LinkWalk walkLinks(const QString& path) {
    return linkWalkOf(brakmor::files::walk_path(nativeName(path)));
}

LinkWalk linkWalkOf(const brakmor::files::PathWalk& walked) {
    LinkWalk walk;
    for (const brakmor::files::LinkHop& hop : walked.links)
        walk.links.append({qtName(hop.name), qtName(hop.text)});
    walk.target = qtName(walked.target);
    walk.loop = walked.loop;
    walk.error = walked.error;
    return walk;
}
