// Taking paths apart the way the file system reads them: "/" separates
// folders, and a name without one is in the working directory.
#pragma once

#include <string>

namespace kovran {

// The folder that holds `path`: "." for a bare name, "/" for a file in the
// root. Repeated slashes before the name stay, which the system reads alike.
std::string directory_of(const std::string& path);

// `path` with its folder left out.
std::string file_name_of(const std::string& path);

}  // namespace kovran
