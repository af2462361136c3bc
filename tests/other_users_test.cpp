// The accounts the attack tests play are what they say they are: a run
// started as the board's user writes as that user, and a member of the
// staff group has the group's rights and no more.
#include "other_users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovran::testing {
namespace {

TEST(OtherUsers, ARunAsTheBoardsUserWritesAsThatUser) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  const std::optional<TestUser> board = board_account();
  if (!board) GTEST_SKIP() << kNeedsRootForUsers;
  const ScratchDir dir;
  give(dir.path(), board->uid, board->gid);
  write_setup(dir, BoardSetup{});
  ASSERT_EQ(run_kovran_as(*board, dir.path(), {}).exit_status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("NEWS.ASC").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, board->uid);
}

TEST(OtherUsers, AStaffMemberWritesOnlyWhereTheGroupMay) {
  const std::optional<TestUser> eve = staff_member();
  const std::optional<gid_t> staff = test_group(kStaffGroup);
  if (!eve || !staff) GTEST_SKIP() << kNeedsRootForUsers;
  const ScratchDir dir;
  ::mkdir(dir.file("shared").c_str(), 0);
  give(dir.file("shared"), 0, *staff);
  ::chmod(dir.file("shared").c_str(), 02775);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(run_as(*eve, "touch " + dir.file("shared/hers")), 0);
  EXPECT_NE(run_as(*eve, "touch " + dir.file("not-hers") + " 2>/dev/null"), 0);
  EXPECT_EQ(run_as(*eve, "test \"$(id -u)\" = " + std::to_string(eve->uid)), 0);
}

}  // namespace
}  // namespace kovran::testing
