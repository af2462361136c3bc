// Other accounts on the board's machine, made for the tests that play them
// when the tests run as root (as CI runs them): the board's own user that a
// run may run as, the staff group it shares folders with, and members of
// that group who try to turn a run against the machine. Nothing here is
// made when the tests run as anyone else; such a test skips.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {

struct TestUser : ProcessUser {
  std::string name;
};

// The group `name`, made on first use; nothing when it cannot be made
// (not root, no groupadd).
std::optional<gid_t> test_group(const std::string& name);

// The user `name` (a system account without a home or a shell), made on
// first use, and a member of each group in `groups`, made as needed.
std::optional<TestUser> test_user(const std::string& name,
                                  const std::vector<std::string>& groups = {});

// The usual cast: the board's user and two members of its staff group.
inline constexpr const char* kStaffGroup = "kovran-staff";
inline std::optional<TestUser> board_account() { return test_user("kovran-board", {kStaffGroup}); }
inline std::optional<TestUser> staff_member() { return test_user("kovran-eve", {kStaffGroup}); }
inline std::optional<TestUser> other_member() { return test_user("kovran-trent", {kStaffGroup}); }

// Why a test skips when the accounts cannot be made.
inline constexpr const char* kNeedsRootForUsers = "needs root, to make other users and groups";

// Runs `command` with /bin/sh as `user`, its groups and nothing else of
// this process's rights; gives its exit status (128 + signal when killed).
int run_as(const TestUser& user, const std::string& command);

// Gives `path` (not following a link) to `user` and `group`.
void give(const std::string& path, uid_t user, gid_t group);

}  // namespace kovran::testing
