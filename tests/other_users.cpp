#include "other_users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace kovran::testing {
namespace {

int quiet_shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Tests run in parallel, and each may try to make the same account: try a
// few times, and take whatever another made meanwhile.
template <typename Find, typename Make>
bool made(Find find, Make make) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (find()) return true;
    if (::geteuid() != 0) return false;
    if (quiet_shell(make()) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return find();
}

}  // namespace

std::optional<gid_t> test_group(const std::string& name) {
  const auto find = [&] { return ::getgrnam(name.c_str()) != nullptr; };
  if (!made(find, [&] { return "groupadd --system " + name; })) return std::nullopt;
  return ::getgrnam(name.c_str())->gr_gid;
}

std::optional<TestUser> test_user(const std::string& name, const std::vector<std::string>& groups) {
  std::vector<gid_t> extra;
  for (const std::string& group : groups) {
    const std::optional<gid_t> gid = test_group(group);
    if (!gid) return std::nullopt;
    extra.push_back(*gid);
  }
  const auto find = [&] { return ::getpwnam(name.c_str()) != nullptr; };
  if (!made(find, [&] {
        return "useradd --system --user-group --no-create-home --shell /usr/sbin/nologin " + name;
      })) {
    return std::nullopt;
  }
  const passwd* found = ::getpwnam(name.c_str());
  TestUser user;
  user.name = name;
  user.uid = found->pw_uid;
  user.gid = found->pw_gid;
  user.groups = {found->pw_gid};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The group file says who is in a group; the process's groups are set
    // from TestUser::groups alone, so a run never depends on a login.
    quiet_shell("usermod --append --groups " + groups[i] + " " + name);
    user.groups.push_back(extra[i]);
  }
  return user;
}

int run_as(const TestUser& user, const std::string& command) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0) {
      ::_exit(126);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void give(const std::string& path, uid_t user, gid_t group) {
  if (::lchown(path.c_str(), user, group) != 0) throw std::runtime_error("cannot give " + path);
}

}  // namespace kovran::testing
