// A writer that the kill test stops with SIGKILL at random moments: it starts as the program
// does (removing what an earlier killed run left behind), then writes one kind of file over and
// over through the program's own routines, each time a complete version that the test can
// recognise.
//
//   tevra_kill_writer start <journal> <folder>           only the start-up clean-up
//   tevra_kill_writer page <journal> <file>              results pages (SaveResultsPage)
//   tevra_kill_writer saveas <journal> <source> <file>   Save As of a document (CopyFileKeepDate)
//   tevra_kill_writer options <journal> <file>           Save Options (one settings transaction)
//   tevra_kill_writer check <kind> <file>                exit 0 when the file is a whole version
//
// Every version of a file is made from its number alone: "check" recognises any of them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/ini_document.h"
#include "core/regular_file.h"
#include "core/routines.h"
#include "search/results_page.h"

namespace {

using namespace tevra;

constexpr int kPageLines = 20000;
constexpr int kOptionKeys = 400;

std::vector<std::string> PageLines(int version) {
  std::vector<std::string> lines;
  lines.push_back("<TITLE>Search Results for version " + std::to_string(version) + "</TITLE>");
  for (int i = 0; i < kPageLines; ++i)
    lines.push_back("<BR><I><A HREF=\"/docs/d" + std::to_string(i) + ".htm\">v" +
                    std::to_string(version) + " /docs/d" + std::to_string(i) + ".htm</A></I><BR>");
  lines.push_back("<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
  return lines;
}

std::string PageText(int version) {
  std::string text;
  for (const std::string& line : PageLines(version)) text += line + "\r\n";
  return text;
}

// A document of about 3 MB whose every byte says which version it is.
std::string DocumentText(int version) {
  std::string text = "<TITLE>document version " + std::to_string(version) + "</TITLE>\n";
  const std::string line = "<P>version " + std::to_string(version) + " of the document</P>\n";
  while (text.size() < 3 * 1024 * 1024) text += line;
  return text;
}

void WriteOptions(TIniDocument& ini, int version) {
  for (int i = 0; i < kOptionKeys; ++i)
    ini.WriteString(i % 2 ? "TEVRA" : "Windows", "Key" + std::to_string(i),
                    "value " + std::to_string(version));
}

std::string OptionsText(const std::string& base, int version) {
  TIniDocument ini = TIniDocument::FromText(base);
  WriteOptions(ini, version);
  return ini.Text();
}

int VersionIn(const std::string& text, const std::string& tag) {
  const size_t at = text.find(tag);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + tag.size());
}

int Check(const std::string& kind, const std::string& file) {
  std::string text;
  if (!ReadRegularFile(file, &text)) return 2;
  int version = -1;
  std::string expected;
  if (kind == "page") {
    version = VersionIn(text, "version ");
    expected = PageText(version);
  } else if (kind == "saveas") {
    version = VersionIn(text, "document version ");
    expected = DocumentText(version);
  } else if (kind == "options") {
    version = VersionIn(text, "Key0=value ");
    expected = OptionsText("[Windows]\n", version);
  }
  if (version < 0 || text != expected) {
    std::fprintf(stderr, "%s: not a whole version (%zu bytes, version %d)\n", file.c_str(),
                 text.size(), version);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: see the head of kill_writer.cc\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "check") return Check(argv[2], argv[3]);
  // The program's start: leftovers of killed runs go, this run's writes are noted.
  if (!UseWriteJournal(argv[2])) return 3;
  const std::string file = argv[argc - 1];
  RemoveLeftovers(file.substr(0, file.rfind('/')));
  if (mode == "start") return 0;
  try {
    for (int version = 1;; ++version) {
      if (mode == "page") {
        SaveResultsPage(PageLines(version), file);
      } else if (mode == "saveas") {
        const std::string source = argv[3];
        std::string error;
        if (!WriteFileAtomically(source, DocumentText(version), &error)) return 4;
        CopyFileKeepDate(source, file);
      } else if (mode == "options") {
        TIniDocument ini = TIniDocument::Load(file);
        WriteOptions(ini, version);
        ini.Commit();
      } else {
        return 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
