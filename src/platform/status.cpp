/*
 * Joins a Status's failures in order into console text, with each reason that exists in brackets
 * after its message.
 */
#include "platform/status.h"

namespace kovran {

std::string console_text(const Status& status) {
  std::string text;
  for (const Status::Failure& failure : status.failures()) {
    text += failure.message;
    if (!failure.reason.empty()) text += "   (" + failure.reason + ")\n";
  }
  return text;
}

}  // namespace kovran
