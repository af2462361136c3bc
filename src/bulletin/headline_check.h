// Warnings about a new article's headline that the bar line will not show
// as the sysop wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovran {

// `headline` is the article's first line without its line end. Counted as
// the bar line counts: in bytes, after the more-prompt code 05 10 is left
// out, colour sequences included, since the bar cuts after 45 bytes
// whatever they are. A tab or another control byte warns once; an ANSI
// sequence (ESC [ digits and semicolons, then a letter) does not.
std::vector<std::string> headline_warnings(std::string_view headline);

}  // namespace kovran
