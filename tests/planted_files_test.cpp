// Files of the board that a member of its staff plants, her own and
// writable by everyone, in a sticky folder that everyone may write in:
// the run that replaces them, as root or as the board's own user, leaves
// files of its user with the mode of any new file of that run, which she
// cannot write, and says so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "other_users.h"

namespace kovran::testing {
namespace {

struct Runner {
  const char* name;
  bool as_board;  // else as root
};

class PlantedFiles : public ::testing::TestWithParam<Runner> {};

TEST_P(PlantedFiles, BecomeFilesOfTheRunWithItsModeThatSheCannotWrite) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  const std::optional<TestUser> eve = staff_member();
  const std::optional<TestUser> board = board_account();
  if (!eve || !board) GTEST_SKIP() << kNeedsRootForUsers;
  const bool as_board = GetParam().as_board;
  const uid_t runner = as_board ? board->uid : 0;
  const std::string runner_name = as_board ? board->name : "root";

  const ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (as_board) give(dir.path(), board->uid, board->gid);
  // The shared folder is the run's user's, sticky, and open to all: she may
  // make files there, and only the folder's owner may replace them.
  const std::string pub = dir.file("pub");
  ASSERT_EQ(::mkdir(pub.c_str(), 0755), 0);
  give(pub, runner, as_board ? board->gid : 0);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  BoardSetup setup;
  setup.ansi_path = "pub/NEWS.ANS";
  setup.page_path = "pub/news.html";
  write_setup(dir, setup);
  if (as_board) give(dir.file("KOVRAN.CFG"), board->uid, board->gid);
  for (const std::string name : {"NEWS.ANS", "news.html"}) {
    ASSERT_EQ(run_as(*eve, "printf 'hers\\r\\n' >" + pub + "/" + name + " && chmod 0666 " + pub +
                               "/" + name),
              0)
        << name;
  }

  RunOptions options;
  options.umask = 027;
  const ProgramResult result = as_board ? run_kovran_as(*board, dir.path(), {}, options)
                                        : run_kovran(dir.path(), {}, options);

  EXPECT_EQ(result.exit_status, 0) << result.output;
  struct Planted {
    const char* name;
    const char* what;
  } planted[] = {{"NEWS.ANS", "bulletin"}, {"news.html", "file"}};
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.name);
    const std::string path = pub + "/" + p.name;
    const std::string warning = "Warning: pub/" + std::string(p.name) + " belonged to " +
                                eve->name + ", who may write in its folder; the new " + p.what +
                                " belongs to " + runner_name +
                                ".\n   (its mode and access list are not kept either: the new " +
                                p.what + " has mode 0640)\n";
    EXPECT_EQ(count_of(result.output, warning), 1u) << result.output;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, runner);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "0666 less the run's umask, not her 0666";
    const std::optional<std::string> published = read_file(path);
    ASSERT_TRUE(published);
    EXPECT_NE(*published, "hers\r\n");
    // Written as she would, into the file that is there (no O_CREAT, which
    // fs.protected_regular may refuse whatever the mode).
    EXPECT_NE(run_as(*eve, "printf 'defaced' | dd of=" + path +
                               " conv=notrunc,nocreat status=none 2>/dev/null"),
              0);
    EXPECT_EQ(read_file(path), published);
  }
}

INSTANTIATE_TEST_SUITE_P(Publishing, PlantedFiles,
                         ::testing::Values(Runner{"AsRoot", false},
                                           Runner{"AsTheBoardsUser", true}),
                         [](const ::testing::TestParamInfo<Runner>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovran::testing
