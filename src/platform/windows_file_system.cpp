#include "platform/windows_file_system.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/path.h"

namespace kovran {
namespace {

// The system's words for an error, in English whatever the language of
// Windows: the words POSIX has for the same error, so that a run reads alike
// on every system, and Windows's own for the rest.
std::string error_text(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return "No such file or directory";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_INVALID_PARAMETER:
      return "Invalid argument";
    case ERROR_NOT_SUPPORTED:
      return "Operation not supported";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "Too many levels of symbolic links";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process";
    case ERROR_LOCK_VIOLATION:
      return "The process cannot access the file because another process has locked a portion "
             "of the file";
    default:
      break;
  }
  char* text = nullptr;
  DWORD length = 0;
  for (const DWORD language :
       {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
    length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length > 0) break;
  }
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == '.' || result.back() == ' ')) {
    result.pop_back();
  }
  if (result.empty()) result = "Windows error " + std::to_string(error);
  return result;
}

bool means_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
         error == ERROR_INVALID_DRIVE || error == ERROR_DIRECTORY;
}

std::optional<std::wstring> wide(const std::string& path);

// A missing folder on the way to `path` where in truth a file stands in
// its place: POSIX calls that "Not a directory".
DWORD refine(const std::string& path, DWORD error) {
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return error;
  std::string folder = directory_of(path, PathStyle::windows);
  for (int depth = 0; depth < 64 && folder != "." && folder != path; ++depth) {
    const std::optional<std::wstring> name = wide(folder);
    if (!name) break;
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? ERROR_DIRECTORY : error;
    }
    const std::string up = directory_of(folder, PathStyle::windows);
    if (up == folder) break;
    folder = up;
  }
  return ERROR_PATH_NOT_FOUND;
}

Status windows_status(std::string_view what, const std::string& path, DWORD error) {
  error = refine(path, error);
  std::string reason = error_text(error);
  std::string message = std::string(what) + " " + path + ": " + reason;
  return means_missing(error) ? Status::not_found(std::move(message), std::move(reason))
                              : Status::error(std::move(message), std::move(reason));
}

Status last_error(std::string_view what, const std::string& path) {
  return windows_status(what, path, GetLastError());
}

// The longest path Windows takes, in UTF-16 units.
constexpr std::size_t kLongestPath = 32767;

// The path in UTF-16, its bytes read in the active code page; nothing for a
// path that names no file (a NUL byte, bytes the code page has no letter for)
// or one too long.
std::optional<std::wstring> wide(const std::string& path) {
  if (path.empty()) return std::wstring();
  if (path.find('\0') != std::string::npos || path.size() > kLongestPath) return std::nullopt;
  const int size = static_cast<int>(path.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, result.data(), length);
  // Past MAX_PATH (less room for a file name in a folder) the system takes
  // a path only in its \\?\ form, which it does not tidy up: hand it the
  // full path that way.
  const bool verbatim = result.rfind(L"\\\\?\\", 0) == 0 || result.rfind(L"\\\\.\\", 0) == 0;
  if (result.size() >= MAX_PATH - 12 && !verbatim) {
    const DWORD needed = GetFullPathNameW(result.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return result;
    std::wstring full(needed, L'\0');
    const DWORD used = GetFullPathNameW(result.c_str(), needed, full.data(), nullptr);
    if (used == 0 || used >= needed) return result;
    full.resize(used);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
  }
  return result;
}

Status unnameable(std::string_view what, const std::string& path) {
  const bool too_long = path.size() > kLongestPath && path.find('\0') == std::string::npos;
  return windows_status(what, path, too_long ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME);
}

// The bytes of a name in the active code page, or nothing where a letter
// has no byte there.
std::optional<std::string> narrow(const std::wstring& name) {
  if (name.empty()) return std::string();
  const int size = static_cast<int>(name.size());
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, nullptr,
                                         0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, result.data(), length,
                      nullptr, nullptr);
  return result;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Owns a handle and closes it once.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

HANDLE open_handle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

Result<FileInfo> info_of(HANDLE handle, const std::string& path);

class WindowsReadableFile : public ReadableFile {
 public:
  WindowsReadableFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  Result<FileInfo> info() override { return info_of(handle_.get(), path_); }

  Result<std::unique_ptr<ReadableFile>> read_again() override {
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) {
      SetLastError(ERROR_SEEK);
      return last_error("read", path_);
    }
    // A second handle of the same open file, not its name. The two share
    // one file pointer, so from now on each reads at a position of its own.
    if (!positioned_) {
      LARGE_INTEGER here{};
      if (!SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, &here, FILE_CURRENT)) {
        return last_error("read", path_);
      }
      position_ = static_cast<std::uint64_t>(here.QuadPart);
      positioned_ = true;
    }
    const HANDLE process = GetCurrentProcess();
    HANDLE again = nullptr;
    if (!DuplicateHandle(process, handle_.get(), process, &again, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      return last_error("read", path_);
    }
    auto reader = std::make_unique<WindowsReadableFile>(again, path_);
    reader->positioned_ = true;
    return std::unique_ptr<ReadableFile>(std::move(reader));
  }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const DWORD step = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (positioned_) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(position_ & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
      if (!ReadFile(handle_.get(), buffer, step, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
        return last_error("read", path_);
      }
      position_ += got;
      return static_cast<std::size_t>(got);
    }
    if (!ReadFile(handle_.get(), buffer, step, &got, nullptr)) {
      // The writing end of a pipe closed: its end.
      if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
      return last_error("read", path_);
    }
    return static_cast<std::size_t>(got);
  }

 private:
  Handle handle_;
  std::string path_;
  bool positioned_ = false;  // reads at position_, not the shared file pointer
  std::uint64_t position_ = 0;
};

// Attributes as the system takes them: "normal" only alone, never none,
// which would mean "leave them as they are".
DWORD settable(DWORD attributes) {
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD attributes_for_mode(DWORD attributes, std::uint32_t mode) {
  if ((mode & 0222) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }
  return settable(attributes);
}

class WindowsWritableFile : public WritableFile {
 public:
  WindowsWritableFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  Status append(std::string_view data) override {
    while (!data.empty()) {
      DWORD put = 0;
      const DWORD step = static_cast<DWORD>(std::min<std::size_t>(data.size(), DWORD{1} << 30));
      if (!WriteFile(handle_.get(), data.data(), step, &put, nullptr)) {
        return last_error("write", path_);
      }
      data.remove_prefix(put);
    }
    return Status();
  }

  Status sync() override {
    if (!FlushFileBuffers(handle_.get())) return last_error("flush", path_);
    return Status();
  }

  Status close() override {
    if (!CloseHandle(handle_.release())) return last_error("close", path_);
    return Status();
  }

  Status set_mode(std::uint32_t mode) override {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &info, sizeof info)) {
      return last_error("chmod", path_);
    }
    // Zero times are left as they are.
    FILE_BASIC_INFO change{};
    change.FileAttributes = attributes_for_mode(info.FileAttributes, mode);
    if (!SetFileInformationByHandle(handle_.get(), FileBasicInfo, &change, sizeof change)) {
      return last_error("chmod", path_);
    }
    return Status();
  }

  // A new file gets its owner from the process and its access from the
  // folder; there is nothing to give away.
  Status set_owner(std::uint32_t /*owner*/, std::uint32_t /*group*/) override { return Status(); }

 private:
  Handle handle_;
  std::string path_;
};

// Where the lock byte lies: far beyond the end of any file, so that no
// reader ever meets it.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}
  // Closing the handle releases the lock.

 private:
  Handle handle_;
};

struct Identity {
  DWORD attributes = 0;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t links = 1;
};

Result<Identity> identity_of(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return last_error("stat", path);
  Identity identity;
  identity.attributes = info.dwFileAttributes;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.links = info.nNumberOfLinks;
  return identity;
}

// What stat() tells of the file or folder `handle` has open.
Result<FileInfo> info_of(HANDLE handle, const std::string& path) {
  FileInfo result;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      result.type = FileType::character_device;  // NUL, CON, a serial line
      return result;
    case FILE_TYPE_PIPE:
      result.type = FileType::fifo;
      return result;
    default:
      return result;
  }
  Result<Identity> identity = identity_of(handle, path);
  if (!identity.ok()) return identity.status();
  const Identity& id = identity.value();
  result.type =
      (id.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::directory : FileType::regular;
  LARGE_INTEGER size{};
  if (result.is_regular() && GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
    result.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  const bool read_only = (id.attributes & FILE_ATTRIBUTE_READONLY) != 0;
  result.mode = result.is_directory() ? 0777 : (read_only ? 0444 : 0666);
  result.device = id.volume;
  result.inode = id.index;
  result.nlink = id.links;
  return result;
}

// Sets the attributes of `path`, giving the error or 0.
DWORD set_attributes(const std::wstring& path, DWORD attributes) {
  attributes = settable(attributes);
  return SetFileAttributesW(path.c_str(), attributes) ? 0 : GetLastError();
}

// Renames `from` over `to` as POSIX does, which Windows 10 does on NTFS:
// readers that have `to` open, sharing it for deletion, keep reading the
// old file. Gives the error, or 0.
DWORD posix_rename(const std::wstring& from, const std::wstring& to) {
  Handle handle(
      open_handle(from, DELETE | SYNCHRONIZE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!handle.valid()) return GetLastError();
  const DWORD length = GetFullPathNameW(to.c_str(), 0, nullptr, nullptr);
  if (length == 0) return GetLastError();
  std::wstring full(length, L'\0');
  const DWORD used = GetFullPathNameW(to.c_str(), length, full.data(), nullptr);
  if (used == 0 || used >= length) return ERROR_INVALID_NAME;
  full.resize(used);
  const std::size_t bytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(info->FileName, full.c_str(), bytes + sizeof(wchar_t));
  // FileRenameInfoEx, which these headers name only for some versions.
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  if (!SetFileInformationByHandle(handle.get(), kRenameInfoEx, info,
                                  static_cast<DWORD>(buffer.size()))) {
    return GetLastError();
  }
  return 0;
}

// Puts `from` in place of `to` in one step: the error, or 0. Where the
// POSIX way is not offered, or refused, MoveFileExW says why.
DWORD move_over(const std::wstring& from, const std::wstring& to) {
  if (posix_rename(from, to) == 0) return 0;
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return GetLastError();
  }
  return 0;
}

// One try to put `from` in place of `to`: the error, or 0.
DWORD replace_once(const std::wstring& from, const std::wstring& to) {
  const DWORD old_attributes = GetFileAttributesW(to.c_str());
  const bool read_only =
      old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Nothing replaces a read-only file; it is made writable for as long as
  // the replace takes, and what replaces it is read-only again.
  if (read_only) {
    if (const DWORD error = set_attributes(to, old_attributes & ~FILE_ATTRIBUTE_READONLY)) {
      return error;
    }
  }
  if (const DWORD error = move_over(from, to)) {
    if (read_only) set_attributes(to, old_attributes);
    return error;
  }
  if (read_only) {
    const DWORD now = GetFileAttributesW(to.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY) == 0) {
      if (const DWORD error = set_attributes(to, now | FILE_ATTRIBUTE_READONLY)) return error;
    }
  }
  return 0;
}

// Gives `from` the access list of `to`, as ReplaceFileW would; where that
// cannot be done the new file keeps the access it has from its folder.
void keep_security(const std::wstring& from, const std::wstring& to) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(to.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // Entries inherited from the folder are inherited anew, unless the old
  // file had stopped inheriting.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetNamedSecurityInfoW(const_cast<wchar_t*>(from.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr,
                        list, nullptr);
  LocalFree(descriptor);
}

// Whether a replace of `to` that failed with `error` failed because another
// process holds `to` open, which may end. Windows also says "access denied"
// then; what `to` itself allows tells that from a true lack of permission.
bool held_open(DWORD error, const std::wstring& to) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  Handle probe(open_handle(to, DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  return probe.valid() || GetLastError() == ERROR_SHARING_VIOLATION;
}

// Removes the name at once, as POSIX does, which Windows 10 does on NTFS:
// otherwise a file that anyone still has open keeps its name until the
// last handle closes, and the name cannot be made anew meanwhile. A link
// is removed, not what it leads to. Gives the error, or 0.
DWORD posix_delete(const std::wstring& path) {
  Handle handle(open_handle(path, DELETE | SYNCHRONIZE, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return GetLastError();
  // FileDispositionInfoEx with delete, POSIX semantics and "ignore the
  // read-only attribute", which these headers name only for some versions.
  constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  DWORD flags = 0x1 | 0x2 | 0x10;
  if (!SetFileInformationByHandle(handle.get(), kDispositionInfoEx, &flags, sizeof flags)) {
    return GetLastError();
  }
  return 0;
}

// The full path of `path`, or nothing where it has none.
std::optional<std::wstring> full_path(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring full(length, L'\0');
  const DWORD used = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (used == 0 || used >= length) return std::nullopt;
  full.resize(used);
  return full;
}

// Opens a folder so that it keeps its path while the handle is open: it is
// not shared for deletion, so nobody can rename or remove it meanwhile. A
// mount point, or a link appearing after the resolver looked, is followed.
Result<std::pair<HANDLE, std::string>> hold_folder(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("open", path);
  const std::optional<std::wstring> full = full_path(name->empty() ? L"." : *name);
  if (!full) return last_error("open", path);
  Handle handle(CreateFileW(full->c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return last_error("open", path);
  Result<Identity> identity = identity_of(handle.get(), path);
  if (!identity.ok()) return identity.status();
  if ((identity.value().attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return windows_status("open", path, ERROR_DIRECTORY);
  }
  std::optional<std::string> bytes = narrow(*full);
  return std::pair<HANDLE, std::string>(handle.release(), bytes ? *bytes : path);
}

// A folder by its full path, which the handle held on it keeps naming; each
// call works on the path of a name in it.
class WindowsFolder : public Folder {
 public:
  WindowsFolder(WindowsFileSystem& files, HANDLE handle, std::string path)
      : files_(files), handle_(handle), path_(std::move(path)) {}

  Result<FileInfo> info() override { return info_of(handle_.get(), path_); }

  Result<FileInfo> look(const std::string& name) override {
    const std::string path = in(name);
    const std::optional<std::wstring> wide_path = wide(path);
    if (!wide_path) return unnameable("stat", path);
    Handle handle(open_handle(*wide_path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!handle.valid()) return last_error("stat", path);
    Result<FileInfo> info = info_of(handle.get(), path);
    if (!info.ok()) return info;
    Result<std::optional<std::string>> link = files_.read_link(path);
    if (!link.ok()) return link.status();
    if (link.value()) {
      info.value().is_link = true;
      info.value().type = FileType::other;
    }
    return info;
  }

  Result<std::string> read_link(const std::string& name) override {
    Result<std::optional<std::string>> link = files_.read_link(in(name));
    if (!link.ok()) return link.status();
    if (!link.value()) return windows_status("readlink", in(name), ERROR_NOT_A_REPARSE_POINT);
    return *link.value();
  }

  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    Result<std::pair<HANDLE, std::string>> held = hold_folder(in(name));
    if (!held.ok()) return held.status();
    return std::unique_ptr<Folder>(
        std::make_unique<WindowsFolder>(files_, held.value().first, held.value().second));
  }

  // The resolver has followed the links there were; on Windows, where
  // files carry no owner to vet a link by, one that appears later counts
  // as the file, as other reparse points do.
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    return files_.open_for_reading(in(name));
  }

  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    return files_.create_for_writing(in(name), CreateMode::exclusive);
  }

  Status link(Folder& /*source*/, const std::string& /*from*/, const std::string& to) override {
    return files_.link(std::string(), in(to));
  }

  Status rename(const std::string& from, const std::string& to) override {
    return files_.rename(in(from), in(to));
  }

  Status remove(const std::string& name) override { return files_.remove(in(name)); }

  Status sync() override { return Status(); }

  // A lock file here, as the working directory's: unlike the folder's
  // named object it is seen by runs on other machines that share it.
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
    return files_.lock(in(name), wait);
  }

 private:
  std::string in(const std::string& name) const {
    return join_path(path_, name, PathStyle::windows);
  }

  WindowsFileSystem& files_;
  Handle handle_;
  std::string path_;  // full
};

}  // namespace

PathStyle native_path_style() { return PathStyle::windows; }

WindowsFileSystem::WindowsFileSystem()
    : WindowsFileSystem(
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }) {}

WindowsFileSystem::WindowsFileSystem(Pause pause) : pause_(std::move(pause)) {}

Result<std::unique_ptr<ReadableFile>> WindowsFileSystem::open_for_reading(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("open", path);
  Handle handle(open_handle(*name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    // Windows denies opening a folder as a file; POSIX says what it is.
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::error("open " + path + ": Is a directory", "Is a directory");
    }
    return windows_status("open", path, error);
  }
  return std::unique_ptr<ReadableFile>(
      std::make_unique<WindowsReadableFile>(handle.release(), path));
}

Result<std::unique_ptr<ReadableFile>> WindowsFileSystem::open_standard_input() {
  // A copy of the handle, so that closing the file leaves the process's
  // standard input as it was.
  HANDLE own = INVALID_HANDLE_VALUE;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr ||
      !DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return last_error("open", "standard input");
  }
  return std::unique_ptr<ReadableFile>(
      std::make_unique<WindowsReadableFile>(own, "standard input"));
}

Result<std::unique_ptr<WritableFile>> WindowsFileSystem::create_for_writing(const std::string& path,
                                                                            CreateMode how) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("create", path);
  const DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  if (how == CreateMode::exclusive) {
    // CREATE_NEW fails on anything with the name, a link included.
    Handle handle(open_handle(*name, access, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!handle.valid()) return last_error("create", path);
    return std::unique_ptr<WritableFile>(
        std::make_unique<WindowsWritableFile>(handle.release(), path));
  }
  // CREATE_ALWAYS would refuse a hidden or system file; empty it instead.
  Handle handle(open_handle(*name, access, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  if (!handle.valid()) return last_error("create", path);
  if (!SetEndOfFile(handle.get())) return last_error("create", path);
  return std::unique_ptr<WritableFile>(
      std::make_unique<WindowsWritableFile>(handle.release(), path));
}

Status WindowsFileSystem::rename(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> source = wide(from);
  const std::optional<std::wstring> target = wide(to);
  if (!source || !target) return unnameable("rename", source ? to : from);
  if (GetFileAttributesW(target->c_str()) != INVALID_FILE_ATTRIBUTES) {
    keep_security(*source, *target);
  }
  std::chrono::milliseconds waited{0};
  std::chrono::milliseconds pause{50};
  for (;;) {
    const DWORD error = replace_once(*source, *target);
    if (error == 0) return Status();
    const bool held = held_open(error, *target);
    if (!held || waited >= kReplacePatience) {
      return windows_status("rename", from, held ? ERROR_SHARING_VIOLATION : error);
    }
    pause = std::min(pause, kReplacePatience - waited);
    pause_(pause);
    waited += pause;
    pause = std::min(pause * 2, std::chrono::milliseconds{1000});
  }
}

Status WindowsFileSystem::link(const std::string& /*from*/, const std::string& to) {
  return windows_status("link", to, ERROR_NOT_SUPPORTED);
}

Status WindowsFileSystem::remove(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("remove", path);
  const DWORD attributes_before = GetFileAttributesW(name->c_str());
  // Only files: a folder is no temporary of a run.
  if (attributes_before != INVALID_FILE_ATTRIBUTES &&
      (attributes_before & FILE_ATTRIBUTE_DIRECTORY) == 0 && posix_delete(*name) == 0) {
    return Status();
  }
  if (DeleteFileW(name->c_str())) return Status();
  const DWORD error = GetLastError();
  if (attributes_before != INVALID_FILE_ATTRIBUTES &&
      (attributes_before & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::error("remove " + path + ": Is a directory", "Is a directory");
  }
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return windows_status("remove", path, error);
  }
  if (const DWORD cleared = set_attributes(*name, attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return windows_status("remove", path, cleared);
  }
  if (DeleteFileW(name->c_str())) return Status();
  const DWORD again = GetLastError();
  set_attributes(*name, attributes);
  return windows_status("remove", path, again);
}

Result<FileInfo> WindowsFileSystem::stat(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("stat", path);
  // Backup semantics open folders too; no access is asked for, so nothing
  // that holds the file open stands in the way.
  Handle handle(
      open_handle(*name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return last_error("stat", path);
  return info_of(handle.get(), path);
}

Result<std::optional<std::string>> WindowsFileSystem::read_link(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return std::optional<std::string>();
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (means_missing(error)) return std::optional<std::string>();
    return windows_status("stat", path, error);
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return std::optional<std::string>();
  Handle handle(open_handle(*name, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return last_error("readlink", path);
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(handle.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    // Marked as a reparse point but holding none, as Wine marks a mount
    // point: it stands for itself.
    if (GetLastError() == ERROR_NOT_A_REPARSE_POINT) return std::optional<std::string>();
    return last_error("readlink", path);
  }
  // The symbolic link's data: tag, length, reserved, then the offsets and
  // lengths in bytes of its two names, flags, and the names.
  DWORD tag = 0;
  std::memcpy(&tag, buffer.data(), sizeof tag);
  constexpr std::size_t kNames = 20;
  if (tag != IO_REPARSE_TAG_SYMLINK || got < kNames) {
    return std::optional<std::string>();  // a reparse point of another kind stands for the file
  }
  USHORT fields[4] = {};  // substitute offset, length; print offset, length
  std::memcpy(fields, buffer.data() + 8, sizeof fields);
  const auto name_at = [&](USHORT offset, USHORT length) -> std::optional<std::wstring> {
    if (kNames + offset + length > got) return std::nullopt;
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + kNames + offset, text.size() * sizeof(wchar_t));
    return text;
  };
  std::optional<std::wstring> target = name_at(fields[2], fields[3]);
  if (!target || target->empty()) {
    target = name_at(fields[0], fields[1]);
    if (target && target->rfind(L"\\??\\", 0) == 0) target->erase(0, 4);
  }
  if (!target) return windows_status("readlink", path, ERROR_INVALID_REPARSE_DATA);
  std::optional<std::string> bytes = narrow(*target);
  if (!bytes) return windows_status("readlink", path, ERROR_NO_UNICODE_TRANSLATION);
  return std::optional<std::string>(std::move(bytes));
}

Status WindowsFileSystem::sync_directory(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("open", path);
  const DWORD attributes = GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error("open", path);
  return Status();
}

Status WindowsFileSystem::change_directory(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("open", path);
  if (!SetCurrentDirectoryW(name->c_str())) return last_error("open", path);
  return Status();
}

Result<std::unique_ptr<FileLock>> WindowsFileSystem::lock(const std::string& path, bool wait) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return unnameable("create", path);
  Handle handle(open_handle(*name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!handle.valid()) return last_error("create", path);
  Result<Identity> identity = identity_of(handle.get(), path);
  if (!identity.ok()) return identity.status();
  if ((identity.value().attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return windows_status("create", path, ERROR_CANT_RESOLVE_FILENAME);
  }
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(handle.get(), flags, 0, 1, 0, &where)) {
    const DWORD error = GetLastError();
    if (!wait && (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)) {
      return std::unique_ptr<FileLock>();
    }
    return windows_status("lock", path, error);
  }
  return std::unique_ptr<FileLock>(std::make_unique<WindowsFileLock>(handle.release()));
}

Result<std::unique_ptr<Folder>> WindowsFileSystem::open_folder(const std::string& path) {
  Result<std::pair<HANDLE, std::string>> held = hold_folder(path);
  if (!held.ok()) return held.status();
  return std::unique_ptr<Folder>(
      std::make_unique<WindowsFolder>(*this, held.value().first, held.value().second));
}

std::optional<std::uint32_t> WindowsFileSystem::user() { return std::nullopt; }

std::string WindowsFileSystem::user_name(std::uint32_t user) { return std::to_string(user); }

}  // namespace kovran
