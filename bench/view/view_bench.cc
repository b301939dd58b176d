// Opening documents through the document view against a bare QTextBrowser::setHtml of the same
// decoded text, and a documentation page with its stylesheets against the same page without
// them. Prints the best CPU time of the thread over the rounds and the ratios.
//
//   tevra_view_bench [--rounds N] [--page FILE.html] [--classes N] [--classes-only]
//
// --classes N (0 leaves it out) also opens a page of N elements, each with a class of its own,
// with a sheet of one rule per class and without it.
//
// Without --page the documentation page is /usr/share/doc/rust-doc/html/std/vec/struct.Vec.html
// when installed, else a generated page of the same shape (900 KB, 30 KB of stylesheets).
#include <time.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "browser/hit_finder.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/page_loader.h"
#include "viewer/ui/view_look.h"

namespace {

using tevra::TFrameViewer;

// CPU time of the calling thread: the machine may be busy with other work.
double ThreadMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The least of the rounds: other work on the machine only ever adds to a round.
double BestMs(int rounds, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    double start = ThreadMs();
    run();
    times.push_back(ThreadMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times.front();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  file.write(bytes);
}

// A document of about `bytes` bytes: headings, paragraphs with inline markup and links, lists
// and tables, as documentation pages have them.
QByteArray GeneratedDocument(qsizetype bytes, bool with_classes, bool with_ids = false) {
  QByteArray out = "<html><head><title>Generated</title></head><body>\n";
  int i = 0;
  while (out.size() < bytes) {
    QByteArray cls = with_classes
                         ? QByteArray(" class=\"item c") + QByteArray::number(i % 40) + "\""
                         : QByteArray();
    QByteArray id = with_ids ? " id=\"s" + QByteArray::number(i) + "\"" : QByteArray();
    out += "<h2" + id + ">Section " + QByteArray::number(i) + "</h2>\n";
    out += "<p" + cls + ">Some <b>bold</b> and <i>italic</i> text with a <a href=\"page" +
           QByteArray::number(i % 17) +
           ".htm\">link</a>, <code>code()</code> and more words to "
           "fill the line so that paragraphs wrap over several lines in the view.</p>\n";
    out += "<ul><li>first item</li><li>second <span" + cls + ">item</span></li></ul>\n";
    if (i % 5 == 0)
      out += "<table border=1><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>\n";
    ++i;
  }
  out += "</body></html>\n";
  return out;
}

// A sheet of about 30 KB in the manner of generated documentation: many class rules, most of
// them for classes the page does not use.
QByteArray GeneratedSheet() {
  QByteArray out = ":root{--main:#333}\n@font-face{font-family:x;src:url(x.woff2)}\n";
  int i = 0;
  while (out.size() < 30 * 1024) {
    QByteArray n = QByteArray::number(i);
    out += ".c" + n + " .item, .c" + n + " > a:hover{color:#" +
           QByteArray::number(0x100000 + i * 77, 16) + ";margin-left:" + QByteArray::number(i % 9) +
           "px;transition:all .2s}\n";
    out += ".unused" + n + " span{display:flex;font-weight:bold}\n";
    if (i % 10 == 0) out += "@media (max-width:700px){.c" + n + "{display:none}}\n";
    ++i;
  }
  return out;
}

// A page of `count` paragraphs, each with a class of its own, and a <style> sheet with one rule
// for each class, when `with_sheet`.
QByteArray ManyClassesDocument(int count, bool with_sheet) {
  QByteArray out = "<html><head><title>Classes</title>";
  if (with_sheet) {
    out += "<style>\n";
    for (int i = 0; i < count; ++i)
      out += ".c" + QByteArray::number(i) + "{color:#" +
             QByteArray::number(0x100000 + (i * 7919) % 0xefffff, 16) + "}\n";
    out += "</style>";
  }
  out += "</head><body>\n";
  for (int i = 0; i < count; ++i)
    out += "<p class=\"c" + QByteArray::number(i) + "\">Paragraph " + QByteArray::number(i) +
           " with a few words of text.</p>\n";
  out += "</body></html>\n";
  return out;
}

void Settle(QTextBrowser& browser) {
  browser.document()->size();  // the layout that showing needs
  QCoreApplication::processEvents();
}

QString DocumentHtml(TFrameViewer& view) {
  auto* browser = qobject_cast<QTextBrowser*>(view.ActiveViewer());
  return browser ? browser->document()->toHtml() : QString();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int rounds = 5;
  bool styled_only = false;
  bool classes_only = false;
  int classes = 16000;
  QString page = QStringLiteral("/usr/share/doc/rust-doc/html/std/vec/struct.Vec.html");
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--styled-only") styled_only = true;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--classes-only") classes_only = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (QByteArray(argv[i]) == "--rounds")
      rounds = std::max(1, atoi(argv[++i]));
    else if (QByteArray(argv[i]) == "--page")
      page = QString::fromLocal8Bit(argv[++i]);
    else if (QByteArray(argv[i]) == "--classes")
      classes = std::max(0, atoi(argv[++i]));
  }
  QTemporaryDir dir;

  // A sheet with a rule for each of many classes, each used once.
  if (classes > 0) {
    auto open_page = [&](bool with_sheet) {
      const QString path = dir.filePath(with_sheet ? "classes.htm" : "classes_plain.htm");
      const QByteArray bytes = ManyClassesDocument(classes, with_sheet);
      Write(path, bytes);
      const double ms = BestMs(rounds, [&] {
        TFrameViewer view;
        view.resize(1000, 800);
        view.LoadFromFile(path);
        Settle(*qobject_cast<QTextBrowser*>(view.ActiveViewer()));
      });
      return std::make_pair(ms, bytes.size());
    };
    const auto [plain_ms, plain_size] = open_page(false);
    const auto [sheet_ms, sheet_size] = open_page(true);
    std::printf("A page of %d classes, each with a rule (best of %d rounds):\n", classes, rounds);
    std::printf("  without its sheet %9.1f ms  (%lld KB)\n", plain_ms,
                static_cast<long long>(plain_size / 1024));
    std::printf("  with its sheet    %9.1f ms  (%lld KB)  ratio %.2f\n", sheet_ms,
                static_cast<long long>(sheet_size / 1024), sheet_ms / plain_ms);
    if (classes_only) return 0;
  }

  std::printf("Opening without stylesheets (best of %d rounds, thread CPU time):\n", rounds);
  struct TCase {
    qsizetype size;
    bool ids;
  };
  // Headings with ids of their own make a bare setHtml slow down with the square of their
  // number (Qt's format table hashes no anchor names); the view avoids that.
  const std::vector<TCase> cases = styled_only ? std::vector<TCase>{}
                                               : std::vector<TCase>{{50 * 1024, false},
                                                                    {2 * 1024 * 1024, false},
                                                                    {50 * 1024, true},
                                                                    {2 * 1024 * 1024, true}};
  for (const TCase& c : cases) {
    const qsizetype size = c.size;
    QString path = dir.filePath(QString("doc%1_%2.htm").arg(size).arg(c.ids));
    QByteArray bytes = GeneratedDocument(size, false, c.ids);
    Write(path, bytes);
    QString text = tevra::DecodeDocumentBytes(bytes);
    double bare = BestMs(rounds, [&] {
      QTextBrowser browser;
      browser.resize(1000, 800);
      browser.setHtml(text);
      Settle(browser);
    });
    double view_ms = BestMs(rounds, [&] {
      TFrameViewer view;
      view.resize(1000, 800);
      view.LoadFromFile(path);
      Settle(*qobject_cast<QTextBrowser*>(view.ActiveViewer()));
    });
    std::printf("  %7lld KB %-8s  setHtml %9.1f ms  TFrameViewer %9.1f ms  ratio %.2f\n",
                static_cast<long long>(bytes.size() / 1024), c.ids ? "with ids" : "", bare, view_ms,
                view_ms / bare);
  }

  // Opening a 1 MB document and painting its first screen, without marks and with every hit of
  // a search marked (a word of every section, and a rarer phrase), the first hit shown.
  if (!styled_only) {
    QString path = dir.filePath("hits.htm");
    Write(path, GeneratedDocument(1024 * 1024, false));
    auto open_marked = [&](const char* keyword) {
      int hits = 0;
      const double ms = BestMs(rounds, [&] {
        TFrameViewer view;
        view.resize(1000, 800);
        view.show();
        view.LoadFromFile(path);
        if (keyword != nullptr) {
          tevra::THitRules rules;
          rules.keywords = {keyword};
          hits = view.HighlightHits(rules, QColor(255, 230, 0));
          view.ShowHit(0);
        }
        auto* browser = qobject_cast<QTextBrowser*>(view.ActiveViewer());
        Settle(*browser);
        browser->viewport()->grab();
      });
      return std::make_pair(ms, hits);
    };
    const double plain_ms = open_marked(nullptr).first;
    std::printf("Hits marked in a 1024 KB document (opened and first screen painted):\n");
    std::printf("  no marks                 %9.1f ms\n", plain_ms);
    for (const char* keyword : {"fill the line", "Section 1234"}) {
      const auto [ms, hits] = open_marked(keyword);
      std::printf("  %-14s %5d hits %9.1f ms  ratio %.2f\n", keyword, hits, ms, ms / plain_ms);
    }
  }

  QString styled = page;
  if (!QFileInfo::exists(styled)) {
    styled = dir.filePath("styled.htm");
    QByteArray doc = GeneratedDocument(900 * 1024, true, true);
    doc.replace("<head>", "<head><link rel=stylesheet href=\"sheet.css\">");
    Write(styled, doc);
    Write(dir.filePath("sheet.css"), GeneratedSheet());
  }
  QFile file(styled);
  file.open(QIODevice::ReadOnly);
  QByteArray bytes = file.readAll();
  QString bare_path = QFileInfo(styled).absolutePath() + "/";
  // The same page without its stylesheets, beside it so its other links stay the same.
  QByteArray stripped = bytes;
  QString stripped_text = QString::fromUtf8(stripped);
  stripped_text.remove(
      QRegularExpression("<link[^>]*stylesheet[^>]*>", QRegularExpression::CaseInsensitiveOption));
  stripped_text.remove(QRegularExpression(
      "<style[^>]*>.*?</style>",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption));
  QString plain = dir.filePath("plain.htm");
  Write(plain, stripped_text.toUtf8());
  // Stylesheet links resolve against the page's own folder.
  QString copy = dir.filePath("styled_copy.htm");
  QByteArray rebased = bytes;
  rebased.replace("href=\"../../", ("href=\"" + bare_path + "../../").toUtf8());
  Write(copy, rebased);

  auto open = [&](const QString& path) {
    return BestMs(rounds, [&] {
      TFrameViewer view;
      view.resize(1000, 800);
      view.LoadFromFile(path);
      Settle(*qobject_cast<QTextBrowser*>(view.ActiveViewer()));
    });
  };
  double without = open(plain);
  double with = open(copy);
  tevra::SetStylesheetPruning(false);
  double unpruned = open(copy);
  TFrameViewer a, b;
  a.LoadFromFile(copy);
  QString unpruned_html = DocumentHtml(a);
  tevra::SetStylesheetPruning(true);
  b.LoadFromFile(copy);
  QString pruned_html = DocumentHtml(b);
  std::printf("Documentation page %s (%lld KB):\n", qPrintable(QFileInfo(styled).fileName()),
              static_cast<long long>(bytes.size() / 1024));
  std::printf("  without stylesheets %9.1f ms\n", without);
  std::printf("  with stylesheets    %9.1f ms  ratio %.2f\n", with, with / without);
  std::printf("  unpruned sheets     %9.1f ms  ratio %.2f\n", unpruned, unpruned / without);
  std::printf("  pruned and unpruned documents %s\n",
              pruned_html == unpruned_html ? "identical" : "DIFFER");
  return pruned_html == unpruned_html ? 0 : 1;
}
