// Taking paths apart the way the file system reads them. On POSIX "/"
// separates folders; on Windows "\" does too, and a path may begin with a
// drive ("C:") or a share ("\\server\share"). A name without a folder is in
// the working directory.
#pragma once

#include <string>

namespace kovran {

enum class PathStyle { posix, windows };

// The style of the system the program runs on; defined by its file system.
PathStyle native_path_style();

// The folder that holds `path`: "." for a bare name, the root for a file in
// the root ("/", "C:\", "\\server\share\"), the drive for a name relative
// to a drive's own working directory ("C:" for "C:NEWS.ASC"). Repeated
// separators before the name stay, which the system reads alike.
std::string directory_of(const std::string& path, PathStyle style);
std::string directory_of(const std::string& path);

// `path` with its folder left out.
std::string file_name_of(const std::string& path, PathStyle style);
std::string file_name_of(const std::string& path);

// Whether `path` means the same wherever it is found: it begins at a root,
// a drive or a share, not in some folder.
bool is_absolute(const std::string& path, PathStyle style);
bool is_absolute(const std::string& path);

// Where `path` starts: "" for the working directory, else its root as
// "/", "C:\", "C:" or "\\server\share\".
std::string root_of(const std::string& path, PathStyle style);
std::string root_of(const std::string& path);

// Whether the byte separates names in a path.
bool is_separator(char c, PathStyle style);
bool is_separator(char c);

// `name` inside `folder`, as directory_of() gives folders.
std::string join_path(const std::string& folder, const std::string& name, PathStyle style);
std::string join_path(const std::string& folder, const std::string& name);

// How the file system tells names in one folder apart: byte for byte on
// POSIX; on Windows without the case of ASCII letters, and without the
// dots and blanks that Windows drops from the end of a name.
std::string comparable_name(const std::string& name, PathStyle style);
std::string comparable_name(const std::string& name);

// One spelling of a path for all spellings that name the same place
// without looking at the disk: "." and ".." worked out, repeated separators
// dropped, and on Windows one separator and one case of the ASCII letters.
std::string normal_form(const std::string& path, PathStyle style);
std::string normal_form(const std::string& path);

}  // namespace kovran
