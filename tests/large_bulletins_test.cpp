// Listing and taking out articles of a long bulletin pair: what they keep
// in memory must not grow with the articles' text.
#include <malloc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KOVRAN_LARGE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRAN_LARGE_SANITIZED 1
#endif
#endif

#ifdef KOVRAN_LARGE_SANITIZED
// Sanitizer shadow memory says nothing about the program's own needs.
constexpr bool kCheckMemory = false;
#else
constexpr bool kCheckMemory = true;
#endif

constexpr int kArticles = 300000;
constexpr long kMemoryLimitKb = 16 * 1024;

// Headlines of their own, so that each article's id is one of its own, and
// the pair's articles are paired off one by one.
std::string headline_of(int number) {
  char text[48];
  std::snprintf(text, sizeof text, "Board news number %06d", number);
  return text;
}

// The pair as a run would have left it after posting every article, newest
// on top, written straight out rather than by 300,000 runs.
void write_pair(const ScratchDir& dir, const BoardSetup& setup) {
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    std::string text = header_block(kind, setup);
    text.reserve(std::size_t{kArticles} * 140);
    for (int i = kArticles; i >= 1; --i) {
      const Article article{
          headline_of(i), {"The body of it, on one line."}, {"12/20/26", "09:15"}};
      text += article_block(kind, setup, article);
    }
    dir.write(kind == Kind::ascii ? setup.ascii_path : setup.ansi_path, text);
  }
}

struct Measured {
  int exit_status = -1;
  std::string output;
  long peak_kb = 0;
};

Measured run_measured(const ScratchDir& dir, const std::vector<std::string>& args) {
  ScratchDir outputs;
  // A forked child starts with this process's resident pages; give back
  // what the pair took while it was made.
  malloc_trim(0);
  StartedRun run(dir.path(), args, outputs.file("console.out"));
  const std::optional<int> status = run.wait_within(std::chrono::seconds(120));
  Measured result;
  if (!status) return result;
  result.exit_status = *status;
  result.peak_kb = run.peak_kb() - emulator_peak_kb();
  result.output = outputs.read("console.out").value_or("");
  return result;
}

TEST(LargeBulletins, ListingAndRemovingHoldNoArticleInMemory) {
  ScratchDir dir;
  BoardSetup setup;
  setup.keeping_days = 30;
  write_setup(dir, setup);
  write_pair(dir, setup);

  Measured list = run_measured(dir, {"--list"});
  ASSERT_EQ(list.exit_status, 0) << list.output.substr(0, 2000);
  std::printf("[ measured ] --list of %d articles: peak %ld kB\n", kArticles, list.peak_kb);
  EXPECT_EQ(count_of(list.output, "\n"), std::size_t{kArticles} + 1);
  EXPECT_NE(list.output.find("    1  12/20/26 at 09:15       1 day   " + headline_of(kArticles)),
            std::string::npos);
  EXPECT_NE(list.output.find("300000  12/20/26 at 09:15       1 day   " + headline_of(1)),
            std::string::npos);
  if (kCheckMemory) {
    EXPECT_LT(list.peak_kb, kMemoryLimitKb) << "peak resident memory of --list";
  }
  // Its pages would count towards the next run's.
  std::string().swap(list.output);

  const Measured remove = run_measured(dir, {"--remove", "150000"});
  ASSERT_EQ(remove.exit_status, 0) << remove.output.substr(0, 2000);
  std::printf("[ measured ] --remove of one of %d articles: peak %ld kB\n", kArticles,
              remove.peak_kb);
  if (kCheckMemory) {
    EXPECT_LT(remove.peak_kb, kMemoryLimitKb) << "peak resident memory of --remove";
  }
  // Article 150,000 is the 150,001st posted: it alone is gone, from both.
  const std::string gone = headline_of(kArticles - 150000 + 1);
  for (const std::string& name : {setup.ascii_path, setup.ansi_path}) {
    const std::optional<std::string> left = dir.read(name);
    ASSERT_TRUE(left.has_value()) << name;
    EXPECT_EQ(count_of(*left, "POSTED: "), std::size_t{kArticles} - 1) << name;
    EXPECT_EQ(left->find(gone), std::string::npos) << name;
    EXPECT_NE(left->find(headline_of(kArticles - 150000)), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kovran::testing
