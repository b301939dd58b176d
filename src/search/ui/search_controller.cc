#include "search/ui/search_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "browser/ui/html_viewer.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/results_page.h"
#include "search/search_settings.h"
#include "search/ui/search_page.h"

namespace tevra {
namespace {

constexpr int kRepaintIntervalMs = 40;  // about 25 repaints a second

std::string Std(const QString& text) {
  return text.toStdString();
}
QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The hourglass for as long as it lives, also when a failure leaves the block.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TSearchController::TSearchController(THost& host, TSearchPage& page, TFileScan& FileScan1,
                                     const TSearchSettings& settings, const std::string& ResultFile,
                                     std::vector<std::string>& ResultLines, bool& StopFlag,
                                     QLineEdit* ED_Location)
    : QObject(&page),
      host_(host),
      page_(page),
      scan_(FileScan1),
      settings_(settings),
      result_file_(ResultFile),
      result_lines_(ResultLines),
      stop_flag_(StopFlag),
      location_(ED_Location) {
  // The window's scanner as it is stored: hidden and system files are listed too.
  scan_.FileType = TFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};
  scan_.Directory = "/";
  scan_.FileSpecs = "*.*";
  scan_.SearchStringType = sst_Normal;
  scan_.SearchType = st_Or;
  scan_.FileSize = 0;
  scan_.FileAge = 0;
  scan_.MatchLimit = 0;
  scan_.CurrInfoLabel = [this](const std::string& caption) {
    if (ProgressDue()) ShowProgress(Qs(caption));
  };
  scan_.ProcessMessages = [this] { ProcessMessages(); };

  connect(page_.BT_Start, &QPushButton::clicked, this, &TSearchController::BT_StartClick);
  connect(page_.BT_STOP, &QPushButton::clicked, this, &TSearchController::BT_STOPClick);
  connect(page_.BT_DirTree, &QToolButton::clicked, this, &TSearchController::BT_DirTreeClick);
  connect(page_.CHK_SkipTags, &QCheckBox::clicked, this, &TSearchController::CHK_SkipTagsClick);
  page_.ED_SearchString->installEventFilter(this);
}

TSearchController::~TSearchController() {
  scan_.CurrInfoLabel = nullptr;
  scan_.ProcessMessages = nullptr;
}

bool TSearchController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_.ED_SearchString && event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    ED_SearchStringKeyUp(key->key(), key->modifiers());
  }
  return QObject::eventFilter(watched, event);
}

void TSearchController::BT_StartClick() {
  if (searching_) return;  // a second search from inside a running one is not supported
  host_.Guarded([this] { RunSearch(); });
}

void TSearchController::RunSearch() {
  // An empty directory field (or a path-list entry without a stored path) names nothing to
  // search; the user is asked to choose one instead of searching an unintended tree.
  const std::string directory = ResolveSearchDir();
  if (directory.empty()) {
    host_.Prompts().Message(host_.MainWindow(), TMsgType::Information,
                            QStringLiteral("Please choose a directory to search."),
                            TMsgButtons::Ok);
    return;
  }

  searching_ = true;
  struct TDone {
    TSearchController* c;
    ~TDone() {
      c->summaries_.reset();
      c->searching_ = false;
      c->SetFieldsEnabled(true);
    }
  } done{this};

  stop_flag_ = false;
  page_.FoundFileNo->setText(QString());
  page_.FoundFilesListBox1->clear();
  page_.PA_Result->show();
  page_.LB_Scan->show();
  page_.HTML_MSG->hide();
  SetFieldsEnabled(false);
  page_.BT_STOP->setFocus();
  FindText = page_.ED_SearchString->text();

  {
    TWaitCursor hourglass;
    struct TCount {
      TSearchController* c;
      ~TCount() {
        const int n = c->page_.FoundFilesListBox1->count();
        c->page_.FoundFileNo->setText(c->stop_flag_ ? QStringLiteral("0")
                                                    : Qs(TrimLeadingBlanks(FormatThousands(n))));
      }
    } count{this};
    scan_.AppendItems = false;
    progress_clock_.invalidate();  // the first file shows at once
    // Titles and summaries are read while the scan goes on.
    if (page_.CHK_Summary->isChecked()) {
      summaries_ = std::make_unique<TSummaryCache>();
      scan_.OnFoundFile = [this](const std::string& DirPath, const TSearchRec& FileInfo) {
        summaries_->Add(DirPath + FileInfo.Name);
      };
    }
    struct TDetach {
      TFileScan& scan;
      ~TDetach() { scan.OnFoundFile = nullptr; }
    } detach{scan_};
    StartKeywordScan(AddBackslash(directory));
    FillResultList();
  }
  ChangeDirTo(Std(host_.ExeDir()));

  TResultsPageRequest request;
  request.keywords = Std(page_.ED_SearchString->text());
  for (const QString& line : page_.FoundFilesListBox1->Lines())
    request.entries.push_back(Std(line));
  request.summary = page_.CHK_Summary->isChecked();
  request.aborted = stop_flag_;
  request.banner = settings_.SrhBanner;
  request.exe_dir = Std(host_.ExeDir());
  request.summaries = summaries_.get();
  {
    TWaitCursor hourglass;
    WriteResultsPage(request, result_lines_, result_file_, [this](int index) {
      ProcessMessages();
      if (index == 0 || ProgressDue()) {
        ShowProgress(QStringLiteral("Generate summary for file %1").arg(index));
      }
    });
  }
  summaries_.reset();
  if (location_) location_->setText(QString::fromUtf8(kResultsLocation));

  host_.ShowPage(0);
  host_.OpenLocation(Qs(result_file_));

  stop_flag_ = false;
  page_.PA_Result->hide();
  page_.HTML_MSG->show();
}

void TSearchController::FillResultList() {
  QStringList lines;
  lines.reserve(static_cast<int>(scan_.FoundFiles.size()));
  for (const auto& line : scan_.FoundFiles) lines << Qs(line);
  // The list sorts without regard to case; lines put in already in its order are appended
  // instead of each being placed by a search.
  std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  auto* list = page_.FoundFilesListBox1;
  list->setSortingEnabled(false);
  list->addItems(lines);
  list->setSortingEnabled(true);
}

void TSearchController::StartKeywordScan(const std::string& path) {
  TSearchRequest request;
  request.Directory = path;
  request.FileSpecs = Std(page_.FileToFind->text());
  request.IncSubDir = page_.IncSubDirCB->isChecked();
  request.Keywords = Std(page_.ED_SearchString->text());
  request.ConvertSymbols = page_.CHK_Convert->isChecked();
  request.SearchTypeIndex = page_.CB_SearchType->currentIndex();
  request.CaseSense = page_.CaseSenseCB->isChecked();
  request.WholeWord = page_.CHK_WholeWord->isChecked();
  request.FileAgeLimit = page_.FileAgeLimit->value();
  request.FileAgeCompText = Std(page_.FileAgeComp1->currentText());
  request.FileSizeLimit = page_.FileSizeLimit->value();
  request.FileSizeCompText = Std(page_.FileSizeComp1->currentText());
  ApplySearchRequest(request, scan_);
  scan_.SetStartScan(true);
}

std::string TSearchController::ResolveSearchDir() const {
  std::string d = Std(page_.DirTreeLimit->currentText());
  if (d.rfind("- ", 0) == 0) {
    d = TIniFile(Std(host_.SettingsFile())).ReadString("SrhPath", d.substr(2), "");
  }
  return ExpandExeMacros(d, Std(host_.ExeDir()));
}

void TSearchController::BT_STOPClick() {
  scan_.Aborted = true;
  stop_flag_ = true;
}

void TSearchController::BT_IndexClick() {
  host_.Guarded([this] {
    if (QFileInfo::exists(Qs(result_file_))) {
      host_.OpenLocation(Qs(result_file_));
    } else {
      host_.Prompts().Message(host_.MainWindow(), TMsgType::Information,
                              QStringLiteral("No search result has been saved yet"),
                              TMsgButtons::Ok);
    }
  });
}

void TSearchController::BT_DirTreeClick() {
  QString start = page_.DirTreeLimit->currentText();
  if (start.isEmpty()) start = QStringLiteral("/");
  const std::optional<QString> chosen = host_.Prompts().ChooseDirectory(
      host_.MainWindow(), QStringLiteral("Select Directory"), start);
  if (chosen) page_.DirTreeLimit->setEditText(*chosen);
}

void TSearchController::ED_SearchStringKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_C && modifiers == Qt::ControlModifier &&
      page_.ED_SearchString->hasSelectedText()) {
    QApplication::clipboard()->setText(page_.ED_SearchString->selectedText());
  }
}

void TSearchController::SetFieldsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           page_.BT_Start, page_.ED_SearchString, page_.CB_SearchType, page_.CaseSenseCB,
           page_.CHK_WholeWord, page_.DirTreeLimit, page_.BT_DirTree, page_.IncSubDirCB,
           page_.FileToFind, page_.BOX_Advance}) {
    w->setEnabled(enabled);
  }
}

bool TSearchController::ProgressDue() const {
  return !progress_clock_.isValid() || progress_clock_.elapsed() >= kRepaintIntervalMs;
}

void TSearchController::ShowProgress(const QString& text) {
  progress_clock_.start();
  page_.LB_Result->setText(text);
  page_.LB_Result->repaint();
}

void TSearchController::ProcessMessages() {
  QCoreApplication::processEvents();
}

}  // namespace tevra
