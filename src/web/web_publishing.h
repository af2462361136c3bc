// Putting the web edition on the web: the page and the feed, each made
// from its bulletin and put in place of the file before it.
#pragma once

#include <string>

#include "bulletin/newspaper.h"
#include "bulletin/publishing.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// The address that the page links its feed by: the feed's own address
// under the web address, or, where none is said, its name where it is in
// the page's folder; empty where there is no feed or no way to it.
std::string feed_link(const WebEdition& web);

// Writes the web page from the ANSI bulletin and the feed from the ASCII
// one, each as `open` gives it and each that the web edition makes, into
// its replacement file beside it, flushes it and renames it over the old
// one, all through the folder its path led to. A new bulletin that is
// known to be wrong makes nothing; the page or feed keeps what it held and
// is reported, as is any other failure. A file that another user may have
// planted becomes the user's running, with a warning on `console`. A
// WebEditionWriter, for publish_newspaper().
Status publish_web_edition(Newspaper& paper, FileSystem& files, const WebSource& open,
                           Console& console);

}  // namespace kovran
