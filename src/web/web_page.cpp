#include "web/web_page.h"

#include "web/screen.h"

namespace kovran {

Status write_web_page(ReadableFile& bulletin, const LocalTime& today, std::string_view title,
                      const TextSink& sink, const PageWork& work) {
  {
    WebPageWriter head(title, sink);
    head.flush();
  }
  return write_page_rows(bulletin, today, sink, work);
}

}  // namespace kovran
