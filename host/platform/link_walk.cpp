#include "platform/link_walk.h"

#include "platform/native_name.h"

#include <files/path_walk.h>

LinkWalk walkLinks(const QString& path) {
    const brakmor::files::PathWalk walked = brakmor::files::walk_path(nativeName(path));
    LinkWalk walk;
    for (const brakmor::files::LinkHop& hop : walked.links)
        walk.links.append({qtName(hop.name), qtName(hop.text)});
    walk.target = qtName(walked.target);
    walk.loop = walked.loop;
    walk.error = walked.error;
    return walk;
}
