// Runs one search through the search page, offscreen, as a user would: the page's fields are
// filled, Start is pressed, the scan runs with the window processing its messages, the results
// page is written. Prints the time of the whole search and, with --stop-after, how quickly STOP
// ends a running scan. Options follow tevra-search's where they overlap.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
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
#include "support/scripted_prompts.h"

namespace {

class TBenchHost : public tevra::THost {
 public:
  void OpenLocation(const QString& location) override {
    opened = location;
    opened_at = clock ? clock->nsecsElapsed() : 0;
  }
  bool RunCommandWord(const QString&) override { return false; }
  QString ExeDir() const override { return exe_dir; }
  QString SettingsFile() const override { return exe_dir + "TEVRA.INI"; }
  QString ApplicationTitle() const override { return QStringLiteral("TEVRA"); }
  tevra::TPrompts& Prompts() override { return prompts; }
  QWidget* MainWindow() override { return nullptr; }
  int RunModal(QDialog&) override { return 0; }
  int CurrentPage() const override { return page; }
  void ShowPage(int index) override { page = index; }
  void SetCaption(const QString&) override {}
  void SetStatusText(const QString&) override {}
  void ReportError(const QString& text) override {
    std::fprintf(stderr, "ui-search-bench: %s\n", qPrintable(text));
    failed = true;
  }

  QString exe_dir;
  QString opened;
  const QElapsedTimer* clock = nullptr;
  qint64 opened_at = 0;
  int page = 1;
  bool failed = false;
  tevra::TScriptedPrompts prompts;
};

int Usage() {
  std::fputs(
      "Usage: ui-search-bench [--case] [--all|--phrase] [--no-summary] [--stop-after MS]\n"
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
  int type = 0, stop_after = -1;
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
  tevra::TSearchSettings settings =
      tevra::ReadSearchSettings(tevra::TIniDocument::Load(host.exe_dir.toStdString() + "none.ini"),
                                host.exe_dir.toStdString());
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
  tevra::TSearchController controller(host, page, scan, settings, result_file, result_lines,
                                      stop_flag, nullptr);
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

  host.clock = &clock;
  clock.start();
  page.BT_Start->click();
  // The results page is written on other threads; the window goes on until its end arrives.
  while (controller.Searching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double total_ms = clock.nsecsElapsed() / 1e6;

  std::printf("search through the page: %.1f ms, %d entries, results page %zu lines\n", total_ms,
              page.FoundFilesListBox1->count(), result_lines.size());
  std::printf("scan %.1f ms, result list and results page %.1f ms\n", scan_ended / 1e6,
              (host.opened_at - scan_ended) / 1e6);
  std::printf("longest wait between message rounds during the scan: %.1f ms\n", longest_wait / 1e6);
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
