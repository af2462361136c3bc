/*
 * Wraps a failed file action in a Status with fixed wording, and flattens a Status into one
 * string, failure by failure.
 */
#include "bulletin/file_error.h"

namespace kovran {

std::string file_error_text(std::string_view action, std::string_view what) {
  std::string text = "File Error: Error occured trying to ";
  text += action;
  text += ' ';
  text += what;
  text += "!\n";
  return text;
}

Status file_error(std::string_view action, std::string_view what, const Status& cause) {
  return Status::error(file_error_text(action, what), std::string(cause.reason()));
}

std::string console_text(const Status& status) {
  std::string text;
  for (const Status::Failure& failure : status.failures()) {
    text += failure.message;
    // Each message must bring its own newline, or the reason would run on behind it.
    if (!failure.reason.empty()) text += "   (" + failure.reason + ")\n";
  }
  return text;
}

}  // namespace kovran
