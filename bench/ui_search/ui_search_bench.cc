// Runs one search through the search page, offscreen, as a user would: the page's fields are
// filled, Start is pressed, the scan runs with the window processing its messages, the results
// page is written. Prints the time of the whole search and, with --stop-after, how quickly STOP
// ends a running scan. Options follow tevra-search's where they overlap.
//
// With --view the results page is opened in the document view as the window opens it, and the
// bench prints when its first screen showed after the scan's end, the longest time the window
// did not answer (from Start until the page is loaded), and the peak memory of the process.
// --summary-around-hit and --relevance switch on those Search Engine Preferences.
// With --exit-after MS the window is closed that long after Start, as Exit closes it, and the
// bench prints how long the process took to end after that.
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/prompts.h"
#include "search/file_scan.h"
#include "search/search_settings.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "support/fake_host.h"
#include "support/scripted_prompts.h"
#include "viewer/ui/frame_viewer.h"

namespace {

// The window's side of the search: the results page is opened in the view, the time noted.
class TBenchHost : public tevra::test::TFakeHost {
 public:
  TBenchHost() {
    page = 1;
    command_words.clear();
  }
  void OpenLocation(const QString& location) override {
    opened = location;
    opened_at = clock ? clock->nsecsElapsed() : 0;
    if (view) view->LoadFromFile(location);
  }
  void ReportError(const QString& text) override {
    std::fprintf(stderr, "ui-search-bench: %s\n", qPrintable(text));
    failed = true;
  }

  QString opened;
  const QElapsedTimer* clock = nullptr;
  tevra::TFrameViewer* view = nullptr;
  qint64 opened_at = 0;
  bool failed = false;
};

int Usage() {
  std::fputs(
      "Usage: ui-search-bench [--case] [--all|--phrase] [--no-summary] [--stop-after MS]\n"
      "                       [--view] [--exit-after MS] [--summary-around-hit] [--relevance]\n"
      "                       --dir DIR KEYWORDS...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

  QString dir;
  QStringList keywords;
  bool case_sense = false, summary = true;
  int type = 0, stop_after = -1, exit_after = -1;
  bool with_view = false;
  bool around_hit = false, relevance = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--case") {
      case_sense = true;
    } else if (a == "--all") {
      type = 1;
    } else if (a == "--phrase") {
      type = 2;
    } else if (a == "--no-summary") {
      summary = false;
    } else if (a == "--dir" && i + 1 < argc) {
      dir = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--view") {
      with_view = true;
    } else if (a == "--summary-around-hit") {
      around_hit = true;
    } else if (a == "--relevance") {
      relevance = true;
    } else if (a == "--exit-after" && i + 1 < argc) {
      exit_after = std::atoi(argv[++i]);
    } else if (a == "--stop-after" && i + 1 < argc) {
      stop_after = std::atoi(argv[++i]);
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      keywords << QString::fromLocal8Bit(argv[i]);
    }
  }
  if (dir.isEmpty()) return Usage();

  QTemporaryDir exe_dir;
  TBenchHost host;
  host.exe_dir = exe_dir.path() + "/";
  host.settings_file = host.exe_dir + "TEVRA.INI";
  tevra::TSearchSettings settings =
      tevra::ReadSearchSettings(tevra::TIniDocument::Load(host.exe_dir.toStdString() + "none.ini"),
                                host.exe_dir.toStdString());
  settings.SummaryAroundHit = around_hit;
  settings.RelevanceOrder = relevance;
  const std::string result_file = host.exe_dir.toStdString() + "QXRESULT.HTM";
  // As after an earlier search, a results page of the same size is there to be replaced.
  {
    std::FILE* old_page = std::fopen(result_file.c_str(), "wb");
    if (old_page != nullptr) {
      const std::string line(98, 'x');
      for (int i = 0; i < 40000; ++i) std::fprintf(old_page, "%s\r\n", line.c_str());
      std::fclose(old_page);
    }
  }
  std::vector<std::string> result_lines;
  bool stop_flag = false;
  tevra::TFileScan scan;
  tevra::TSearchPage page;
  page.ApplySearchSettings(settings);
  page.resize(640, 480);
  page.show();
  auto controller_owner = std::make_unique<tevra::TSearchController>(
      host, page, scan, settings, result_file, result_lines, stop_flag, nullptr);
  tevra::TSearchController& controller = *controller_owner;
  page.DirTreeLimit->setEditText(QDir(dir).absolutePath());
  page.ED_SearchString->setText(keywords.join(' '));
  page.CB_SearchType->setCurrentIndex(type);
  page.CaseSenseCB->setChecked(case_sense);
  page.CHK_Summary->setChecked(summary);
  page.CHK_Convert->setChecked(false);
  page.FileSizeLimit->setValue(0);
  page.FileAgeLimit->setValue(0);
  page.FileToFind->setText(QStringLiteral("*.htm"));

  // The longest wait between two rounds of message processing during the scan: how long a
  // STOP could wait at worst.
  QElapsedTimer clock;
  qint64 last_round = 0, longest_wait = 0;
  auto process = scan.ProcessMessages;
  scan.ProcessMessages = [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last_round > 0 && now - last_round > longest_wait) longest_wait = now - last_round;
    last_round = now;
    process();
  };
  qint64 stop_clicked = -1, scan_ended = -1;
  scan.OnEndSearch = [&] { scan_ended = clock.nsecsElapsed(); };
  if (stop_after >= 0) {
    QTimer::singleShot(stop_after, [&] {
      stop_clicked = clock.nsecsElapsed();
      page.BT_STOP->click();
    });
  }

  std::unique_ptr<tevra::TFrameViewer> view;
  if (with_view) {
    view = std::make_unique<tevra::TFrameViewer>();
    view->resize(900, 700);
    view->show();
    host.view = view.get();
  }
  // The window's answers: a timer that should fire every 10 ms; the longest gap between two of
  // its rounds is the longest the window did not answer. It also sees the first screen of the
  // results page.
  qint64 last_tick = 0, longest_gap = 0, longest_view_gap = 0, first_screen = -1;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last_tick > 0) longest_gap = std::max(longest_gap, now - last_tick);
    if (last_tick > 0 && first_screen >= 0) {
      longest_view_gap = std::max(longest_view_gap, now - last_tick);
    }
    last_tick = now;
    if (first_screen < 0 && view && !host.opened.isEmpty()) {
      auto* browser = qobject_cast<QTextBrowser*>(view->ActiveViewer());
      if (browser && browser->document()->characterCount() > 2000) first_screen = now;
    }
  });
  const auto loading = [&] {
    auto* bar = view ? view->findChild<QProgressBar*>(QStringLiteral("PB_Loading")) : nullptr;
    return bar && bar->isVisible();
  };
  qint64 exit_asked = -1;
  if (exit_after >= 0) {
    QTimer::singleShot(exit_after, [&] {
      exit_asked = clock.nsecsElapsed();
      controller.Cancel();  // what the window does when it closes
      QCoreApplication::exit(0);
    });
  }

  host.clock = &clock;
  clock.start();
  ticker.start();
  QTimer::singleShot(0, [&] {
    page.BT_Start->click();
    // The results page is written on other threads; the window goes on until its end arrives
    // and, with the view, until the page is loaded.
    QTimer* done = new QTimer(&app);
    QObject::connect(done, &QTimer::timeout, [&, done] {
      if (controller.Searching() || loading() ||
          (view && first_screen < 0 && !host.failed && !host.opened.isEmpty() && exit_asked < 0)) {
        return;
      }
      done->stop();
      if (exit_asked < 0) QCoreApplication::exit(0);
    });
    done->start(5);
  });
  app.exec();
  const double total_ms = clock.nsecsElapsed() / 1e6;
  if (exit_asked >= 0) {
    // The search, the view and what they held go, as when the window is destroyed.
    ticker.stop();
    const qint64 t0 = clock.nsecsElapsed();
    controller_owner.reset();
    const qint64 t1 = clock.nsecsElapsed();
    view.reset();
    const qint64 t2 = clock.nsecsElapsed();
    result_lines = {};
    scan.FoundFiles = {};
    const qint64 t3 = clock.nsecsElapsed();
    std::printf("  (waiting %.1f ms, the search %.1f ms, the view %.1f ms, its lines %.1f ms)\n",
                (t0 - exit_asked) / 1e6, (t1 - t0) / 1e6, (t2 - t1) / 1e6, (t3 - t2) / 1e6);
    std::printf("exit asked %.1f ms after Start; the search and the view were gone %.1f ms later\n",
                exit_asked / 1e6, (clock.nsecsElapsed() - exit_asked) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
  }

  std::printf("search through the page: %.1f ms, %d entries, results page %zu lines\n", total_ms,
              page.FoundFilesListBox1->count(), result_lines.size());
  std::printf("scan %.1f ms, result list and results page %.1f ms\n", scan_ended / 1e6,
              (host.opened_at - scan_ended) / 1e6);
  std::printf("longest wait between message rounds during the scan: %.1f ms\n", longest_wait / 1e6);
  if (view) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "results page in the view: first screen %.1f ms after the scan's end, loaded "
        "%.1f ms after it\n",
        (first_screen - scan_ended) / 1e6, total_ms - scan_ended / 1e6);
    std::printf(
        "longest time the window did not answer: %.1f ms, %.1f ms once the first screen "
        "showed; peak memory %ld MB\n",
        longest_gap / 1e6, longest_view_gap / 1e6, usage.ru_maxrss / 1024);
  }
  if (stop_after >= 0) {
    if (stop_clicked < 0) {
      std::printf("STOP: the scan ended before %d ms\n", stop_after);
    } else {
      std::printf("STOP pressed %.1f ms late, scan ended %.1f ms after it\n",
                  stop_clicked / 1e6 - stop_after, (scan_ended - stop_clicked) / 1e6);
    }
  }
  return host.failed || host.opened.isEmpty() ? 1 : 0;
}
