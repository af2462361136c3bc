/*
 * Turns the text of KOVRAN.CFG lines into values in Settings, and values back into text for
 * messages. Lines with a fixed place go through take_field(), which stores something for whatever
 * text it gets and reports nothing. Settings go by name: split_setting_line() cuts the line,
 * find_setting() gives the table row, and take_setting() checks the value and hands back its
 * problems as text. Both store through the member pointer in the row, so the table decides where a
 * value lands, and a compile-time check guards its rows. A header is judged against the more
 * prompt code that Settings holds at that moment, so a code taken afterwards plays no part.
 */
#include "run/config_table.h"

#include <algorithm>
#include <limits>

#include "bulletin/article_start.h"
#include "bulletin/sysop_text.h"
#include "platform/cp437.h"
#include "style/bar_style.h"

namespace kovran {
namespace {

// White space as a decimal number's reader skips it.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The cast matters where char is signed: bytes from 0x80 on would be negative there and count as
// control characters, though they are letters and frames in code page 437.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

constexpr std::size_t kShownLength = 60;  // longer values are cut in messages

// Changes A to Z only, whatever the locale; constexpr because rows_are_sound() needs it at compile
// time.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case, so "MORE PROMPT" matches "more prompt". Blanks count, so
// the callers trim first.
constexpr bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr bool is_setting_kind(FieldKind kind) {
  return kind == FieldKind::color_codes || kind == FieldKind::more_prompt_code ||
         kind == FieldKind::header;
}

// A row out of place, or without a home for its value, would shift or
// drop a setting; a setting whose name is not lower case, or that another
// one's name matches, could never be found.
constexpr bool rows_are_sound() {
  for (std::size_t i = 0; i < kConfigFields.size(); ++i) {
    const ConfigField& field = kConfigFields[i];
    const bool fixed = i < kFixedLines;
    if (field.line != (fixed ? static_cast<int>(i) + 1 : 0) || field.name.empty()) return false;
    // Kind and place must agree: take_field() stores nothing for a setting kind, and
    // take_setting() nothing for the others.
    if (is_setting_kind(field.kind) == fixed) return false;
    const bool text = field.kind == FieldKind::path || field.kind == FieldKind::web_file ||
                      field.kind == FieldKind::board_name || field.kind == FieldKind::web_address ||
                      field.kind == FieldKind::more_prompt_code || field.kind == FieldKind::header;
    // Picks the member pointer that the kind is stored through. Using a null one would be
    // undefined behaviour at run time, so it is caught here.
    const bool has_home = text                                   ? field.text != nullptr
                          : field.kind == FieldKind::flag        ? field.flag != nullptr
                          : field.kind == FieldKind::color_codes ? field.codes != nullptr
                                                                 : field.number != nullptr;
    if (!has_home) return false;
    if (fixed) continue;
    // split_setting_line() cuts at the first '=' and takes a leading ';' for a comment, so such
    // names would not come through whole.
    for (const char c : field.name) {
      if (c != lower(c) || c == '=' || c == ';' || c == '\t') return false;
    }
    // A name from the file arrives trimmed and could not match one with blanks at its ends.
    if (field.name.front() == ' ' || field.name.back() == ' ') return false;
    // Looking only at earlier rows still compares every pair of settings once.
    for (std::size_t j = kFixedLines; j < i; ++j) {
      if (same_name(kConfigFields[j].name, field.name)) return false;
    }
  }
  return true;
}
static_assert(rows_are_sound(),
              "each row of kConfigFields in line order, then the settings, each with where its "
              "value goes");

// Narrower than is_space(): other control characters stay in a value, where the checks can refuse
// them.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same characters, so it lasts no longer than they do; text of
// blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = lower(c);
  return lowered;
}

// Letters added, left out or changed between the two.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: after round i, row[j] is the distance between the first
  // i letters of `a` and the first j of `b`. "color codes" and "colour codes" are 1 apart.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the earlier round's value of the column to the left, which the loop has overwritten by
    // the time it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // At this point row[j] is still from the earlier round and row[j - 1] already from this one:
      // a letter left out, a letter added, or one changed or equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Where caret notation breaks off in `text`, or npos when it does not;
// `bytes` holds what it reads.
std::size_t read_caret_notation(std::string_view text, std::string& bytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '^') {
      bytes += text[i];
      continue;
    }
    // A caret at the very end has no partner; i is its position.
    if (i + 1 == text.size()) return i;
    const char c = text[++i];
    // The letter less 0x40: ^@ gives 0 and ^[ gives 0x1B. '^' lies in this range but is left out,
    // as ^^ stands for the caret itself.
    if (c >= '@' && c <= '_' && c != '^') {
      bytes += static_cast<char>(c - '@');
    } else if (c >= 'a' && c <= 'z') {
      // '`' is 0x60, so ^a gives 1 just as ^A does.
      bytes += static_cast<char>(c - '`');
    } else if (c == '?') {
      bytes += '\x7F';
    } else if (c == '^') {
      bytes += '^';
    } else {
      // i has moved on to the partner, so the caret is one back. `bytes` keeps what was read
      // before it.
      return i - 1;
    }
  }
  return std::string_view::npos;
}

// The rest of a warning about a value that cannot be taken.
std::string refused(const ConfigField& field, std::string_view value, std::string_view why) {
  std::string text = "'" + std::string(field.name) + "' cannot be " + quoted_config_text(value);
  text += ": ";
  text += why;
  return text;
}

// The default comes from a fresh Settings, so the message follows when the default changes. A
// header is not quoted, only mentioned.
std::string default_used(const ConfigField& field) {
  if (field.kind == FieldKind::header) return "; the default header is used.";
  return "; the default, " + setting_text(field, Settings{}) + ", is used.";
}

// Counted in bytes after decoding. The messages below spell out 16 and 79, so they have to change
// along with these limits.
inline constexpr std::size_t kLongestMorePrompt = 16;
inline constexpr std::size_t kLongestHeader = 79;

// For a value that is not taken. The callers return it before they store anything, so the setting
// keeps what it held.
SettingTaken refusal(std::string problem) {
  return {.taken = false, .problems = {std::move(problem)}};
}

// Whether every byte of `code` is one that a bar line holds outside its
// headline: the frames of every style, the stamp and the colour sequences
// around the pieces. Such a code could stand in a bar line's frame or
// stamp, and blanking it there would hide the article from the next run.
bool could_stand_in_a_bar_line(std::string_view code) {
  // The fixed characters of the stamp and the colour sequences; the loop adds the frames of every
  // style, as a later run may use another one. A code such as "14:" consists of these bytes alone
  // and is refused, while a single byte from outside the set is enough to pass.
  std::string bar_bytes = "POSTED: 0123456789/at\x1b[;m";
  for (int style = 1; style <= kBarStyleCount; ++style) {
    const BarStyle bar = select_bar_style(style);
    for (const std::string_view piece : {bar.bar_1, bar.bar_2, bar.bar_3, bar.bar_4, bar.bar_5}) {
      bar_bytes += piece;
    }
  }
  return code.find_first_not_of(bar_bytes) == std::string_view::npos;
}

// Decodes the value first and checks the bytes, not the notation: "^E^P" is four characters but
// two bytes. The setting is written only after the last check.
SettingTaken take_more_prompt(const ConfigField& field, std::string_view value,
                              Settings& settings) {
  std::string bytes;
  if (const std::size_t broken = read_caret_notation(value, bytes);
      broken != std::string_view::npos) {
    // The caret and its partner, for the message: "More^1" gives "^1". One character means that
    // the caret came last.
    const std::string_view pair = value.substr(broken, 2);
    return refusal(
        refused(field, value,
                pair.size() == 1
                    ? std::string("it ends in a lone ^")
                    : std::string(pair) + " is none of ^@, ^A to ^Z, ^[, ^\\, ^], ^^, ^_ and ^?") +
        default_used(field));
  }
  if (bytes.size() > kLongestMorePrompt) {
    return refusal(
        refused(field, value, "it gives " + std::to_string(bytes.size()) + " bytes, more than 16") +
        default_used(field));
  }
  // Looking at the decoded bytes catches ^J and ^j alike, and also a byte that stands in the file
  // as it is.
  if (bytes.find_first_of("\n\r\x1a") != std::string::npos) {
    return refusal(
        refused(field, value,
                "^J, ^M and ^Z end a line or the text where a run reads the bulletin back") +
        default_used(field));
  }
  if (could_stand_in_a_bar_line(bytes)) {
    return refusal(refused(field, value,
                           "it could stand in the frame or the stamp of a bar line, where a run "
                           "blanks it") +
                   default_used(field));
  }
  settings.*field.text = std::move(bytes);
  return {};
}

// Converts, checks, cuts and checks again, in that order, so that each test sees the bytes that
// would be stored. Lost characters and excess length are reported but the header is still taken; a
// control character or a misleading ending refuses it.
SettingTaken take_header(const ConfigField& field, std::string_view value, Settings& settings) {
  std::vector<std::string> problems;
  std::string header(value);
  // Other text keeps its bytes as they are, so a header already in code page 437 passes unchanged.
  if (is_multibyte_utf8(value)) {
    Cp437Conversion converted = utf8_to_cp437(value);
    header = std::move(converted.text);
    if (!converted.unmapped.empty()) {
      problems.push_back("'" + std::string(field.name) +
                         "' holds characters that code page 437 lacks; each became ?: " +
                         describe_characters(converted.unmapped, false) + ".");
    }
  }
  if (std::any_of(header.begin(), header.end(), is_control)) {
    return refusal(refused(field, value, "it holds a tab or another control character") +
                   default_used(field));
  }
  // Measured after the conversion, when a character is one byte; in UTF-8 an accented letter would
  // count twice.
  if (header.size() > kLongestHeader) {
    problems.push_back("'" + std::string(field.name) + "' is " + std::to_string(header.size()) +
                       " characters long; only its first 79 are used.");
    // Must come before the next test, which goes by how the header ends: the cut can bring a new
    // ending about.
    header.resize(kLongestHeader);
  }
  // The next run would carry it over as an article, under a new header.
  if (reads_back_as_article_start(header, settings.more_prompt_code)) {
    // The problems gathered so far are dropped, as they speak of a header that is not used.
    return refusal(
        refused(field, value,
                "it ends as a bar line ends, so a later run would take it for an article") +
        default_used(field));
  }
  settings.*field.text = std::move(header);
  return {.taken = true, .problems = std::move(problems)};
}

}  // namespace

// Reads a leading 16-bit number and notes what was odd about the text. "14 days" gives 14 with
// text_after set, "two weeks" has no digits, and "l4" has one but not first. "40000" gives 32767
// with beyond set.
NumberReading read_number(std::string_view text) {
  NumberReading reading;
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Taken after the sign, so a lone "-" counts as having no number.
  const std::size_t digits_start = i;
  constexpr long kMax = std::numeric_limits<std::int16_t>::max();
  constexpr long kMin = std::numeric_limits<std::int16_t>::min();
  long magnitude = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // With the limit on the next line this never exceeds 32769 * 10 + 9 = 327699, which fits a
    // long of any size.
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > -kMin) magnitude = -kMin + 1;  // beyond either end; more digits change nothing
  }
  if (i == digits_start) {
    if (text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) {
      reading.start = NumberReading::Start::empty;
    } else if (text.find_first_of("0123456789") == std::string_view::npos) {
      reading.start = NumberReading::Start::no_digits;
    } else {
      reading.start = NumberReading::Start::not_first;
    }
    return reading;
  }
  for (; i < text.size(); ++i) {
    if (!is_space(text[i])) reading.text_after = true;
  }
  long value = negative ? -magnitude : magnitude;
  // Noted before the value is brought into range. The ends differ: -32768 is still within, while
  // 32768 is beyond and becomes 32767.
  reading.beyond = value > kMax || value < kMin;
  if (value > kMax) value = kMax;
  if (value < kMin) value = kMin;
  reading.value = static_cast<std::int16_t>(value);
  return reading;
}

// Makes a value visible in a message: a tab becomes \t, and the escape byte \x1B. Bytes from 0x80
// on pass unchanged. The result is for reading only, as a quote or a backslash in the text is not
// marked.
std::string quoted_config_text(std::string_view text, char quote) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown(1, quote);
  const std::size_t length = std::min(text.size(), kShownLength);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\t') {
      shown += "\\t";
    } else if (is_control(c)) {
      const auto byte = static_cast<unsigned char>(c);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  // The limit counts bytes of the value, not of what is shown, so escapes can make the result
  // longer. The dots stand inside the closing quote.
  if (length < text.size()) shown += "...";
  shown += quote;
  return shown;
}

// Only the first character counts: "yes" is on, while "TRUE", an empty line and " Y" with its
// leading blank are off.
bool read_flag(std::string_view text) {
  return !text.empty() && (text[0] == 'Y' || text[0] == 'y');
}

// Text is stored as it stands, blanks included, since they may belong to a path.
void take_field(const ConfigField& field, std::string_view text, Settings& settings) {
  switch (field.kind) {
    case FieldKind::path:
    case FieldKind::web_file:
    case FieldKind::board_name:
    case FieldKind::web_address:
      settings.*field.text = std::string(text);
      break;
    case FieldKind::flag:
      settings.*field.flag = read_flag(text);
      break;
    case FieldKind::days:
    case FieldKind::foreground:
    case FieldKind::background:
    case FieldKind::bar_style:
      // Only the value is kept; whoever wants to report on the text has to call read_number() for
      // the rest.
      settings.*field.number = read_number(text).value;
      break;
    case FieldKind::color_codes:
    case FieldKind::more_prompt_code:
    case FieldKind::header:
      break;  // settings come by name, through take_setting()
  }
}

SettingLine split_setting_line(std::string_view line) {
  SettingLine split;
  const std::string_view text = trimmed(line);
  // A blank line or a comment goes back with the form a new SettingLine has.
  if (text.empty() || text.front() == ';') return split;
  // The first '=' divides, so a value may hold more of them: "header = a=b" gives the value "a=b".
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    split.form = SettingLine::Form::no_equals;
    return split;
  }
  split.name = trimmed(text.substr(0, equals));
  split.value = trimmed(text.substr(equals + 1));
  // An empty value still counts as a setting here; take_setting() refuses it.
  split.form = split.name.empty() ? SettingLine::Form::no_name : SettingLine::Form::setting;
  return split;
}

// Gives the table's own row, which the caller must not free, or null for an unknown name.
const ConfigField* find_setting(std::string_view name) {
  for (const ConfigField& field : kSettingFields) {
    if (same_name(field.name, name)) return &field;
  }
  return nullptr;
}

// The setting that a misspelt name probably meant, or null. Distances 0 to 2 count as they are, a
// shared beginning counts as 3, and anything else as 4, which is never near enough.
const ConfigField* nearest_setting(std::string_view name) {
  constexpr std::size_t kFarthest = 2;
  constexpr std::size_t kLeastPrefix = 3;
  const std::string given = lower_case(name);
  const ConfigField* nearest = nullptr;
  std::size_t nearest_distance = kFarthest + 2;  // a prefix counts as one beyond the farthest
  for (const ConfigField& field : kSettingFields) {
    std::size_t distance = edit_distance(given, field.name);
    if (distance > kFarthest) {
      // "more" is 7 letters short of "more prompt" but begins it, so it is found; "he" is too
      // short to point to "header".
      const bool prefix = std::min(given.size(), field.name.size()) >= kLeastPrefix &&
                          (field.name.starts_with(given) || given.starts_with(field.name));
      distance = prefix ? kFarthest + 1 : kFarthest + 2;
    }
    // Being strict, this leaves a tie with the earlier row and lets a spelling mistake win over a
    // mere shared beginning.
    if (distance < nearest_distance) {
      nearest = &field;
      nearest_distance = distance;
    }
  }
  return nearest;
}

// Takes the value for a setting found by name. A refused one leaves `settings` untouched and says
// why in the result.
SettingTaken take_setting(const ConfigField& field, std::string_view value, Settings& settings) {
  value = trimmed(value);
  if (value.empty())
    return refusal("'" + std::string(field.name) + "' has no value" + default_used(field));
  switch (field.kind) {
    case FieldKind::color_codes:
      if (same_name(value, "ansi")) {
        settings.*field.codes = ColorCodes::ansi;
      } else if (same_name(value, "pipe")) {
        settings.*field.codes = ColorCodes::pipe;
      } else {
        return refusal(refused(field, value, "it is ansi or pipe") + default_used(field));
      }
      return {};
    case FieldKind::more_prompt_code:
      return take_more_prompt(field, value, settings);
    case FieldKind::header:
      return take_header(field, value, settings);
    case FieldKind::path:
    case FieldKind::flag:
    case FieldKind::days:
    case FieldKind::foreground:
    case FieldKind::background:
    case FieldKind::bar_style:
    case FieldKind::web_file:
    case FieldKind::board_name:
    case FieldKind::web_address:
      break;  // lines 1 to 19 come by their place, through take_field()
  }
  return {};
}

// All or nothing: what was read before a broken pair is dropped.
std::optional<std::string> decode_caret_notation(std::string_view text) {
  std::string bytes;
  if (read_caret_notation(text, bytes) != std::string_view::npos) return std::nullopt;
  return bytes;
}

// The reverse of decode_caret_notation(), which reads the result back to the same bytes.
std::string caret_notation(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '^') {
      text += "^^";
    } else if (byte == 0x7F) {
      // 0x7F lies outside the range that adding '@' can serve, so it has a pair of its own.
      text += "^?";
    } else if (byte < 0x20 && byte != 0x1E) {
      // Byte 0x05 plus 0x40 is 'E', hence ^E. 0x1E would come out as ^^, which already means a
      // caret, so it stays a raw byte.
      text += '^';
      text += static_cast<char>(byte + '@');
    } else {
      text += c;
    }
  }
  return text;
}

// Two capital digits for each byte with a blank between: the bytes of ^E^P give "05 10", and no
// bytes give an empty text.
std::string hex_bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

// A setting as it would be typed in the file, but for the header, which is in code page 437. Kinds
// with a fixed line give an empty text.
std::string setting_text(const ConfigField& field, const Settings& settings) {
  switch (field.kind) {
    case FieldKind::color_codes:
      return settings.*field.codes == ColorCodes::pipe ? "pipe" : "ansi";
    case FieldKind::more_prompt_code:
      return caret_notation(settings.*field.text);
    case FieldKind::header:
      return settings.*field.text;
    case FieldKind::path:
    case FieldKind::flag:
    case FieldKind::days:
    case FieldKind::foreground:
    case FieldKind::background:
    case FieldKind::bar_style:
    case FieldKind::web_file:
    case FieldKind::board_name:
    case FieldKind::web_address:
      break;
  }
  return {};
}

}  // namespace kovran
