// Every name of a file that a run reads, writes or locks besides the ones
// the sysop chooses (the bulletins and the article), in one place.
#pragma once

#include <string>
#include <string_view>

namespace kovran {

// In the working directory.
inline constexpr std::string_view kConfigName = "KOVRAN.CFG";
inline constexpr std::string_view kExtraInfoName = "XTRAINFO.TXT";
inline constexpr std::string_view kLockName = "KOVRAN.LCK";
inline constexpr std::string_view kAsciiTempName = "NEWSTEMP.ASC";
inline constexpr std::string_view kAnsiTempName = "NEWSTEMP.ANS";

// In each folder that a bulletin, the web page or the feed is replaced in:
// the lock that keeps runs from other working directories out of it while
// one publishes there. Made with mode 0600 and left in place, as KOVRAN.LCK
// is; a name of its own, so that a run whose bulletins are in its working
// directory takes two locks there, never one file twice.
inline constexpr std::string_view kFolderLockName = ".kovran-lock";

// Beside the file it replaces: the new version, written in full before it
// is renamed over `target`.
inline std::string replacement_name(const std::string& target) { return target + ".kovran-new"; }

// Beside a bulletin: the version that the last replacement of it put
// aside, which an undo puts back. One generation only.
inline std::string old_version_name(const std::string& target) { return target + ".kovran-old"; }

}  // namespace kovran
