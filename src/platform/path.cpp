/*
 * Takes paths apart and puts them together purely as text, without asking the disk, under either
 * POSIX or Windows rules. Most of it rests on root_length(): last_separator() searches only behind
 * the root, directory_of() and file_name_of() cut where it points, and normal_form() leaves the
 * root out when it resolves the parts. The overloads without a style pass native_path_style().
 */
#include "platform/path.h"

#include <algorithm>
#include <vector>

namespace kovran {

// On POSIX a backslash is an ordinary character of a name.
bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

namespace {

// Both callers ask only for Windows paths; on POSIX "C:" is a plain name.
bool is_drive(const std::string& path) {
  const char letter = path.empty() ? '\0' : path[0];
  const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return ascii_letter && path.size() >= 2 && path[1] == ':';
}

// How much of `path` names where it starts rather than a folder in it: "/",
// "C:", "C:\", "\", "\\server\share\".
std::size_t root_length(const std::string& path, PathStyle style) {
  if (path.empty()) return 0;
  if (style == PathStyle::posix) return path[0] == '/' ? 1 : 0;
  // "C:\A" gives 3 and "C:A" gives 2: without the separator the path starts in the drive's own
  // working directory.
  if (is_drive(path)) return path.size() > 2 && is_separator(path[2], style) ? 3 : 2;
  if (!is_separator(path[0], style)) return 0;
  if (path.size() < 2 || !is_separator(path[1], style)) return 1;
  // A share: two separators, the server, one, the share and its separator.
  std::size_t at = 2;
  // For "\\server\share\A" `at` goes from 2 to 9 to 15, the index of "A". A share without a
  // closing separator ends at the end of the path.
  for (int part = 0; part < 2 && at < path.size(); ++part) {
    while (at < path.size() && !is_separator(path[at], style)) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

// The last separator after the root, or npos.
std::size_t last_separator(const std::string& path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  // `i` stays one above the index examined, so the unsigned counter can stop at a root of 0
  // without wrapping round.
  for (std::size_t i = path.size(); i > root; --i) {
    if (is_separator(path[i - 1], style)) return i - 1;
  }
  return std::string::npos;
}

}  // namespace

std::string directory_of(const std::string& path, PathStyle style) {
  const std::size_t separator = last_separator(path, style);
  const std::size_t root = root_length(path, style);
  // A separator right after the root belongs to it.
  if (separator != std::string::npos) return path.substr(0, std::max(separator, root));
  // With no separator behind the root, "/A" gives "/", "C:A" gives "C:" and "A" gives ".".
  return root == 0 ? std::string(".") : path.substr(0, root);
}

std::string file_name_of(const std::string& path, PathStyle style) {
  const std::size_t separator = last_separator(path, style);
  // A path ending in a separator, such as "sub/", has an empty file name.
  return path.substr(separator == std::string::npos ? root_length(path, style) : separator + 1);
}

bool is_absolute(const std::string& path, PathStyle style) { return root_length(path, style) > 0; }

std::string join_path(const std::string& folder, const std::string& name, PathStyle style) {
  // A separator put before the name here would move it from the working directory to the root.
  if (folder.empty()) return name;
  // "C:" must be joined without a separator: "C:A" lies in the drive's working directory, "C:\A"
  // in its root.
  const bool open_ended = is_separator(folder.back(), style) ||
                          (style == PathStyle::windows && folder.size() == 2 && is_drive(folder));
  if (open_ended) return folder + name;
  return folder + (style == PathStyle::windows ? '\\' : '/') + name;
}

std::string comparable_name(const std::string& name, PathStyle style) {
  if (style == PathStyle::posix) return name;
  std::string result = name;
  // "news.asc. " is cut to "news.asc" before its letters are raised; a name of nothing but dots
  // and blanks gives npos and stays whole.
  const std::size_t kept = result.find_last_not_of(". ");
  // "." and ".." name folders, and keep their dots.
  if (kept != std::string::npos) result.erase(kept + 1);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string normal_form(const std::string& path, PathStyle style) {
  const bool windows = style == PathStyle::windows;
  const std::size_t root = root_length(path, style);
  std::string result = path.substr(0, root);
  for (char& c : result) {
    if (windows && c == '/') c = '\\';
  }
  std::vector<std::string> parts;
  std::size_t at = root;
  // `at` may equal the size, which yields one empty part that is skipped; the step past `end` then
  // ends the loop.
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end], style)) ++end;
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      // A ".." removes the folder before it, but never another "..". So "a/../../b" becomes
      // "../b", while "/../a" becomes "/a", since nothing lies above the root.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (root == 0) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Separators go only between parts: the root brings its own, and "C:" must stay without one.
    if (i > 0) result += windows ? '\\' : '/';
    result += parts[i];
  }
  if (windows) {
    for (char& c : result) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  // Parts that cancel out, as in "a/..", leave the working directory.
  return result.empty() ? std::string(".") : result;
}

// Keeps the spelling as given, unlike normal_form(): "c:/x" yields "c:/" on Windows.
std::string root_of(const std::string& path, PathStyle style) {
  return path.substr(0, root_length(path, style));
}

std::string directory_of(const std::string& path) {
  return directory_of(path, native_path_style());
}
std::string file_name_of(const std::string& path) {
  return file_name_of(path, native_path_style());
}
bool is_absolute(const std::string& path) { return is_absolute(path, native_path_style()); }
std::string join_path(const std::string& folder, const std::string& name) {
  return join_path(folder, name, native_path_style());
}
std::string root_of(const std::string& path) { return root_of(path, native_path_style()); }
bool is_separator(char c) { return is_separator(c, native_path_style()); }
std::string comparable_name(const std::string& name) {
  return comparable_name(name, native_path_style());
}
std::string normal_form(const std::string& path) { return normal_form(path, native_path_style()); }

}  // namespace kovran
