// The title and summary reader and the results page writer, on a document's bytes and a file
// name from the input: the page's lines are valid UTF-8, nothing of the document adds markup,
// the summary holds no tag and keeps its limit, and both links name exactly the file.
#include <unistd.h>

#include "browser/view_paths.h"
#include "core/text_codec.h"
#include "fuzz_check.h"
#include "search/document_summary.h"
#include "search/results_page.h"

namespace {

// The addresses of the HREF attributes of a line.
std::vector<std::string> Hrefs(const std::string& line) {
  std::vector<std::string> out;
  for (size_t at = line.find("HREF=\""); at != std::string::npos;
       at = line.find("HREF=\"", at + 1)) {
    const size_t end = line.find('"', at + 6);
    FUZZ_CHECK(end != std::string::npos);
    out.push_back(line.substr(at + 6, end - at - 6));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const auto f = fuzz::Fields(data, size, 2);
  const std::string& document = f[0];
  std::string name = f[1].substr(0, 200);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  const std::string path = "/fuzz/" + name;

  const int fd = fuzz::MemoryFile(document);
  const TDocumentSummary doc = ReadTitleAndSummaryOf(fd);
  FUZZ_CHECK(doc.summary.size() <= 255 && doc.title.size() <= 255);
  FUZZ_CHECK(doc.summary.find('<') == std::string::npos &&
             doc.summary.find('>') == std::string::npos);
  FUZZ_CHECK(IsValidUtf8(doc.title) && IsValidUtf8(doc.summary));

  const TPreparedFile entry = PrepareResultEntry(path, fd, true);
  ::close(fd);
  FUZZ_CHECK(entry.lines.size() == 4);
  for (const std::string& line : entry.lines) FUZZ_CHECK(IsValidUtf8(line));
  // The two link lines (the summary between them is the document's own text).
  for (const size_t i : {size_t{0}, size_t{2}}) {
    const std::vector<std::string> hrefs = Hrefs(entry.lines[i]);
    FUZZ_CHECK(hrefs.size() == 1);
    FUZZ_CHECK(DecodePercent(fuzz::Unescape(hrefs[0])) == path);
  }
  // The title line holds no markup but its own: the only "<" are those of its tags.
  const std::string& title_line = entry.lines[0];
  const size_t text_start = title_line.find("\">") + 2;
  const size_t text_end = title_line.rfind("<BR></A></B>");
  FUZZ_CHECK(text_end != std::string::npos && text_end >= text_start);
  FUZZ_CHECK(title_line.substr(text_start, text_end - text_start).find('<') == std::string::npos);
  FUZZ_CHECK(entry.lines[1].size() <= 255);

  // The page head with the keywords as typed stays UTF-8 and closed.
  TResultsPageRequest request;
  request.keywords = document.substr(0, 300);
  const std::vector<std::string> page = BuildResultsPage(request);
  for (const std::string& line : page) FUZZ_CHECK(IsValidUtf8(line));
  FUZZ_CHECK(page.front().find("</TITLE>") != std::string::npos);
  return 0;
}
