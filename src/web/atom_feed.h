// The Atom feed (RFC 4287) of the articles of the ASCII bulletin, newest
// first, for feed readers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bulletin/publishing.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kovran {

inline constexpr int kFeedEntries = 50;  // the newest articles a feed holds

// "2026-12-21T10:07:00+01:00": `local` with its offset from UTC in minutes.
std::string rfc3339(const LocalTime& local, int utc_offset);

// A name-based UUID (version 8, from a 128-bit hash of `name`), as a URN:
// the same name always gives the same id.
std::string name_uuid(std::string_view name);

// `address` with a "/" at its end, then `file` with every byte that an
// address may not hold as it is written as %XX.
std::string address_of(std::string_view address, std::string_view file);

// `file` with every byte that an address may not hold as it is written as
// %XX: the address of the file from another in its folder.
std::string file_address(std::string_view file);

// An absolute http or https address with a host and without blanks or
// control characters: what the links of a feed are made of.
bool is_web_address(std::string_view address);

struct FeedHead {
  std::string title;  // the board's name, UTF-8
  std::string self;   // the feed's own address; empty when not served
  std::string page;   // the web page's address; empty when there is none
  LocalTime updated;  // when there is no article: the time of the run
  std::string more_prompt_code{kDefaultMorePromptCode};  // the host's: the feed shows nothing of it
};

// Gives a local time's offset from UTC in minutes, east positive.
using UtcOffset = std::function<int(const LocalTime&)>;

// Writes the feed of the ASCII bulletin `bulletin` into `sink`, reading no
// further than its newest kFeedEntries articles. Gives the read failure,
// if any.
Status write_atom_feed(ReadableFile& bulletin, const LocalTime& today, const FeedHead& head,
                       const UtcOffset& utc_offset, const TextSink& sink);

}  // namespace kovran
