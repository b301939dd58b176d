#include "search/ui/search_controller.h"

#include <unistd.h>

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
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/app_dirs.h"
#include "core/routines.h"
#include "core/thread_group.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/path_list.h"
#include "search/result_order.h"
#include "search/results_page.h"
#include "search/search_settings.h"
#include "search/trigram_index.h"
#include "search/ui/search_page.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {
namespace {

// "1 file", "20,000 files": counted as the coverage line counts them.
QString FileCount(size_t n) {
  return Qs(FormatThousands(static_cast<int64_t>(n))) +
         (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

constexpr int kRepaintIntervalMs = 40;  // about 25 repaints a second
// The first bytes of each found file that its test keeps for the results page: for a summary
// around the first hit as far as most documents reach, else its first block.
constexpr size_t kFoundHeadForHits = 256 * 1024;
constexpr qint64 kMessageIntervalNs = 1'000'000;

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
  scan_.Directory = HomeDir();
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
  // An index build stops at the next file and keeps the old index.
  index_cancel_ = true;
  index_build_.reset();
  // A search still running is cancelled; its threads are joined here.
  Cancel();
  run_.reset();
  last_writer_.reset();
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
                            tr("Please choose a directory to search."), TMsgButtons::Ok);
    return;
  }
  // A folder that is not there would give "0 documents found", as if it held nothing.
  if (!QFileInfo(Qs(directory)).isDir()) {
    host_.Prompts().Message(host_.MainWindow(), TMsgType::Error,
                            tr("Directory not found: %1").arg(Qs(directory)), TMsgButtons::Ok);
    return;
  }

  // The last search's writer is done; it may still be removing the page it replaced.
  last_writer_.reset();
  run_ = std::make_unique<TSearchRun>();
  TSearchRun& run = *run_;
  searching_ = true;
  emit SearchStarted();
  // Until the page phase takes the run over, leaving this routine ends the search.
  TRunStep done{this};

  stop_flag_ = false;
  page_.FoundFileNo->setText(QString());
  page_.FoundFilesListBox1->clear();
  page_.PA_Result->show();
  page_.LB_Scan->show();
  page_.HTML_MSG->hide();
  SetFieldsEnabled(false);
  page_.BT_STOP->setFocus();
  FindText = page_.ED_SearchString->text();
  run.hourglass.emplace();

  size_t listed = 0;  // lines the result list gets: none when the scan fails
  {
    struct TCount {
      TSearchController* c;
      const size_t& listed;
      ~TCount() {
        c->page_.FoundFileNo->setText(
            c->stop_flag_ ? QStringLiteral("0") : Qs(TrimLeadingBlanks(FormatThousands(listed))));
      }
    } count{this, listed};
    scan_.AppendItems = false;
    progress_clock_.invalidate();  // the first file shows at once
    message_clock_.invalidate();
    StartKeywordScan(AddBackslash(directory));
    listed = scan_.FoundFiles.size();
  }
  // The window was closed during the scan: nothing more is done.
  if (run.cancel.stop_requested()) return;
  // STOP after the scan has no effect on the page.
  run.aborted = stop_flag_;

  // The window answers its input between the steps that follow the scan.
  TSearchRun* const run_id = &run;
  QTimer::singleShot(0, this, [this, run_id] { MakePageWriter(run_id); });
  done.handed_over = true;
}

void TSearchController::MakePageWriter(const TSearchRun* run_id) {
  if (!run_ || run_.get() != run_id) return;
  host_.Guarded([this] {
    TRunStep done{this};
    TSearchRun& run = *run_;
    if (run.cancel.stop_requested()) return;
    // The result list's lines in its order, as the list shows them and as indexes into FoundFiles.
    QStringList texts;
    std::vector<size_t> order;
    try {
      ChangeDirTo(Std(host_.ExeDir()));
    } catch (...) {
      SortResultLines(texts, order);
      FillResultList(texts);
      throw;
    }

    TResultsPageRequest request;
    request.keywords = Std(page_.ED_SearchString->text());
    // The page is written from the file names as the scanner found them: one that is not UTF-8
    // would not survive the list's text.
    request.entries = scan_.FoundFiles;
    // What the relevance order needs of the found files, before they go to the page.
    std::vector<TPreparedFile> relevance;
    if (settings_.RelevanceOrder && keywords_) {
      relevance.resize(scan_.FoundPrepared.size());
      for (size_t i = 0; i < relevance.size(); ++i) {
        relevance[i].title_hit = scan_.FoundPrepared[i].title_hit;
        relevance[i].hits = scan_.FoundPrepared[i].hits;
      }
    }
    request.prepared = std::move(scan_.FoundPrepared);
    scan_.FoundPrepared.clear();
    request.summary = page_.CHK_Summary->isChecked();
    request.hit_rules = keywords_;
    request.summary_around_hit = settings_.SummaryAroundHit;
    request.aborted = run.aborted;
    request.banner = settings_.SrhBanner;
    request.exe_dir = Std(host_.ExeDir());
    // The page's entries are prepared on other threads while the list is sorted and filled;
    // then the page is saved there while the window goes on, and its end comes back as a queued
    // call.
    run.writer = std::make_unique<TResultsPageWriter>(std::move(request), run.cancel.get_token());
    run.relevance = std::move(relevance);
    TSearchRun* const this_run = &run;
    QTimer::singleShot(0, this, [this, this_run] { SortAndWrite(this_run); });
    done.handed_over = true;
  });
}

void TSearchController::SortAndWrite(const TSearchRun* run_id) {
  if (!run_ || run_.get() != run_id) return;
  host_.Guarded([this] {
    TRunStep done{this};
    TSearchRun& run = *run_;
    if (run.cancel.stop_requested()) return;
    TResultsPageWriter& writer = *run.writer;
    TSearchRun* const this_run = &run;
    QStringList texts;
    std::vector<size_t> order;
    SortResultLines(texts, order, [&] {
      // The hidden list keeps the order of its paths; the page may follow relevance.
      writer.Write(run.relevance.empty() ? order : RelevanceOrder(order, run.relevance),
                   result_file_, [this, this_run] {
                     QMetaObject::invokeMethod(
                         this, [this, this_run] { PageWritten(this_run); }, Qt::QueuedConnection);
                   });
    });
    run.relevance = {};
    FillResultList(texts);
    ShowProgress(QStringLiteral("Generate summary for file %1").arg(0));
    run.progress.setInterval(kRepaintIntervalMs);
    connect(&run.progress, &QTimer::timeout, this, [this, &writer] {
      ShowProgress(QStringLiteral("Generate summary for file %1").arg(writer.Progress()));
    });
    run.progress.start();
    done.handed_over = true;
  });
}

void TSearchController::PageWritten(const TSearchRun* run_id) {
  if (!run_ || run_.get() != run_id) return;
  host_.Guarded([this] {
    TRunStep done{this};  // the last step: the search ends here
    TSearchRun& run = *run_;
    run.progress.stop();
    if (run.cancel.stop_requested() || run.writer->Cancelled()) return;
    try {
      run.writer->Finish(result_lines_);
    } catch (...) {
      // No page to show: the progress and its STOP give way to the message pane again.
      stop_flag_ = false;
      page_.PA_Result->hide();
      page_.HTML_MSG->show();
      throw;
    }
    if (location_) location_->setText(QString::fromUtf8(kResultsLocation));
    run.hourglass.reset();

    host_.ShowPage(0);
    host_.OpenLocation(Qs(result_file_));
    // What was examined and what was left out, where the user looks after a search.
    const TScanCoverage& coverage = scan_.Coverage;
    const QString covered = Qs(CoverageText(coverage));
    page_.LB_Result->setText(covered);
    host_.SetStatusText(index_problem_.isEmpty() ? covered : index_problem_ + "; " + covered);

    stop_flag_ = false;
    page_.PA_Result->hide();
    page_.HTML_MSG->show();
    const int64_t left_out = coverage.over_size + coverage.outside_age + coverage.unreadable +
                             coverage.unreadable_folders;
    if (CountDocuments(scan_.FoundFiles) == 0 && left_out > 0) {
      host_.Prompts().Message(
          host_.MainWindow(), TMsgType::Information,
          tr("No document was found, but files were left out: %1.").arg(covered), TMsgButtons::Ok);
    }
  });
}

void TSearchController::EndRun() {
  if (run_) {
    run_->progress.stop();
    // The writer may still be removing the page it replaced; it is kept until the next search.
    if (run_->writer && !run_->cancel.stop_requested()) last_writer_ = std::move(run_->writer);
    run_.reset();
  }
  searching_ = false;
  page_.LB_Scan->hide();  // nothing is scanned any more, however the run ended
  SetFieldsEnabled(true);
#ifdef __GLIBC__
  // A large search leaves much memory free on the threads' heaps; it goes back to the system
  // rather than being held while the results page is shown.
  malloc_trim(0);
#endif
  emit SearchEnded();
}

void TSearchController::Cancel() {
  if (!run_) return;
  run_->cancel.request_stop();
  scan_.Aborted = true;
}

void TSearchController::SortResultLines(QStringList& texts, std::vector<size_t>& order,
                                        const std::function<void()>& order_known) {
  // The list keeps its lines in the result order. Lines put in already in that order are
  // appended instead of each being placed by a search; the order is found on the lines' keys
  // (search/result_order.h).
  const std::vector<std::string>& found = scan_.FoundFiles;
  const size_t n = found.size();
  const size_t part_count = n >= 4096 ? 4 : 1;
  // Runs `work(first, end, part)` on consecutive parts of [0, n), on a few threads.
  const auto in_parts = [&](const std::function<void(size_t, size_t, size_t)>& work) {
    RunInParallel(part_count, WorkThreads(0, static_cast<int>(part_count)),
                  [&](size_t p) { work(n * p / part_count, n * (p + 1) / part_count, p); });
  };

  // Lines are compared on their keys, laid out one after the other, the first eight of
  // each also held as a number, so most comparisons take one step and the others stay in a
  // small stretch of memory; lines equal when folded are ordered by their own bytes. The
  // folded bytes were made during the scan, as each line was found, for the part of the line
  // after the folder searched, which begins them all.
  struct TKey {
    uint64_t head;
    const char* folded;
    size_t size;
    size_t index;
  };
  std::vector<TKey> keys(n);
  const auto head_of = [](const char* folded, size_t size) {
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) {
      const auto byte = static_cast<unsigned char>(k < size ? folded[k] : 0);
      head |= static_cast<uint64_t>(byte) << (8 * (7 - k));
    }
    return head;
  };
  // Lines without keys from the scan are folded whole here.
  std::string folded_here;
  const auto fold_here = [&](size_t i) {
    const size_t start = folded_here.size();
    AppendResultKey(folded_here, found[i]);
    return start;
  };
  const TFoundKeys& found_keys = found_keys_;
  bool from_scan = found_keys.usable && found_keys.spans.size() <= n && !found_keys.root.empty() &&
                   static_cast<unsigned char>(found_keys.root[0]) > ' ';
  std::vector<char> covered(n);
  for (size_t s = 0; from_scan && s < found_keys.spans.size(); ++s) {
    const TFoundKeys::TSpan& span = found_keys.spans[s];
    from_scan = span.index < n && !covered[span.index] &&
                found[span.index].size() == found_keys.root.size() + span.size;
    if (!from_scan) break;
    covered[span.index] = 1;
    keys[span.index] = {head_of(found_keys.folded.data() + span.start, span.size),
                        found_keys.folded.data() + span.start, span.size, span.index};
  }
  size_t uncovered_bytes = 0;
  for (size_t i = 0; i < n; ++i) uncovered_bytes += covered[i] && from_scan ? 0 : found[i].size();
  folded_here.reserve(uncovered_bytes);  // the stop lines' keys point into it
  // The others must be stop lines. They begin with blanks, which come before the folder's first
  // character: they go first, among themselves by their bytes. No other key has a head of 0.
  for (size_t i = 0; i < n && from_scan; ++i) {
    if (covered[i]) continue;
    from_scan = IsStopLine(found[i]);
    const size_t start = fold_here(i);
    keys[i] = {0, folded_here.data() + start, found[i].size(), i};
  }
  if (!from_scan) {  // then every line is folded whole
    folded_here.clear();
    std::vector<size_t> starts(n + 1);
    for (size_t i = 0; i < n; ++i) {
      starts[i] = folded_here.size();
      AppendResultKey(folded_here, found[i]);
    }
    starts[n] = folded_here.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t size = starts[i + 1] - starts[i];
      keys[i] = {head_of(folded_here.data() + starts[i], size), folded_here.data() + starts[i],
                 size, i};
    }
  }
  std::sort(keys.begin(), keys.end(), [&](const TKey& x, const TKey& y) {
    if (x.head != y.head) return x.head < y.head;
    const int c = std::string_view(x.folded, x.size).compare(std::string_view(y.folded, y.size));
    return c != 0 ? c < 0 : found[x.index] < found[y.index];
  });
  order.clear();
  order.reserve(n);
  for (const TKey& key : keys) order.push_back(key.index);
  keys = {};
  // That is the result order, which the list keeps too.
  if (order_known) order_known();

  texts = QStringList();
  texts.resize(static_cast<qsizetype>(n));
  in_parts([&](size_t first, size_t end, size_t) {
    for (size_t k = first; k < end; ++k) texts[static_cast<qsizetype>(k)] = Qs(found[order[k]]);
  });
}

void TSearchController::FillResultList(const QStringList& texts) {
  page_.FoundFilesListBox1->FillInOrder(texts);
}

void TSearchController::StartKeywordScan(const std::string& path) {
  index_problem_.clear();
  TSearchRequest request;
  request.Directory = path;
  request.FileSpecs = Std(page_.FileToFind->text());
  request.IncSubDir = page_.IncSubDirCB->isChecked();
  request.Keywords = Std(page_.ED_SearchString->text());
  request.ConvertSymbols = page_.CHK_Convert->isChecked();
  request.AnyEncoding = settings_.AnyEncoding;
  request.VisibleTextOnly = settings_.VisibleTextOnly;
  request.SearchTypeIndex = page_.CB_SearchType->currentIndex();
  request.CaseSense = page_.CaseSenseCB->isChecked();
  request.WholeWord = page_.CHK_WholeWord->isChecked();
  request.FileAgeLimit = page_.FileAgeLimit->value();
  request.FileAgeCompText = Std(page_.FileAgeComp1->currentText());
  request.FileSizeLimit = page_.FileSizeLimit->value();
  request.FileSizeCompText = Std(page_.FileSizeComp1->currentText());
  ApplySearchRequest(request, scan_);
  // The scan's threads prepare the results page's entries while they have the files open.
  const bool summary = page_.CHK_Summary->isChecked();
  // The keywords as the scan seeks them, for summaries around the first hit and relevance.
  keywords_.reset();
  if ((settings_.SummaryAroundHit || settings_.RelevanceOrder) && scan_.SearchType != st_Not) {
    auto keywords = std::make_shared<TMatchSettings>();
    keywords->SearchStrings = scan_.SearchStrings;
    keywords->SearchType = scan_.SearchType;
    keywords->SearchStringType = scan_.SearchStringType;
    keywords->CaseSense = scan_.CaseSense;
    keywords->DelimitersBefore = scan_.DelimitersBefore;
    keywords->DelimitersAfter = scan_.DelimitersAfter;
    keywords_ = std::move(keywords);
  }
  scan_.CountHits = settings_.RelevanceOrder && keywords_ != nullptr;
  scan_.PrepareFoundFile = [summary, keywords = keywords_, around = settings_.SummaryAroundHit](
                               const std::string& file, int fd, std::string_view head) {
    return PrepareResultEntry(file, fd, summary, keywords.get(), around, head);
  };
  // A summary around the first hit is mostly found in what the test of the file read.
  scan_.FoundFileHead =
      settings_.SummaryAroundHit && keywords_ != nullptr ? kFoundHeadForHits : 4096;
  // The result list's sort keys are made as each line is found, while its bytes are at hand.
  found_keys_ = TFoundKeys();
  found_keys_.root = scan_.Directory;
  found_keys_.usable = scan_.IncDirName && !scan_.ShowSize && !scan_.ShowDate && !scan_.ShowAttr;
  if (found_keys_.usable) {
    scan_.OnFoundFile = [this](const std::string& dir_path, const TSearchRec& rec) {
      AddFoundKey(dir_path, rec.Name);
    };
  }
  // With an index, files it rules out are not read; files changed since it was built are read
  // and recorded in it afterwards. Not while an index is being built.
  std::unique_ptr<TTrigramIndex> index;
  std::unique_ptr<TIndexedSearch> indexed;
  if (settings_.UseIndex && !index_build_) {
    try {
      index = OpenIndexFor(scan_.Directory, ShippedIndexFile(),
                           ExpandExeMacros(settings_.IndexFolder, Std(host_.ExeDir())));
      if (index) indexed = std::make_unique<TIndexedSearch>(*index, scan_);
    } catch (const ETrigramIndexError& e) {
      ReportIndexProblem(e.what());
      indexed.reset();
      index.reset();
    }
  }
  struct TUnset {
    TFileScan& scan;
    ~TUnset() {
      scan.PrepareFoundFile = nullptr;
      scan.FoundFileHead = 0;
      scan.CountHits = false;
      scan.OnFoundFile = nullptr;
    }
  } unset{scan_};
  scan_.SetStartScan(true);
  if (indexed && !scan_.Aborted) {
    try {
      indexed->UpdateIndex();
    } catch (const ETrigramIndexError& e) {
      ReportIndexProblem(e.what());
    }
  }
}

std::string TSearchController::ShippedIndexFile() const {
  return settings_.IndexFile.empty() ? std::string()
                                     : ExpandExeMacros(settings_.IndexFile, Std(host_.ExeDir()));
}

void TSearchController::ReportIndexProblem(const std::string& text) {
  if (!reported_index_problems_.insert(text).second) return;
  index_problem_ = tr("Searching without the index: %1").arg(Qs(text));
  host_.SetStatusText(index_problem_);
}

void TSearchController::MNU_BuildIndexClick() {
  if (index_build_) {
    host_.SetStatusText(tr("The index is being built already"));
    return;
  }
  const std::string directory = AddBackslash(ResolveSearchDir());
  std::string file = ShippedIndexFile();
  // The index in the cache folder is the program's own: whatever is there is replaced. A file
  // named in the settings is replaced only when it is an index.
  TIndexBuildOptions options;
  if (file.empty() || (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)) {
    file = DefaultIndexFile(directory, ExpandExeMacros(settings_.IndexFolder, Std(host_.ExeDir())));
    options.replace_any_file = true;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec)
    throw std::runtime_error(Std(
        tr("Unable to create %1: %2")
            .arg(QString::fromStdString(folder.string()), QString::fromStdString(ec.message()))));
  index_cancel_ = false;
  index_done_ = 0;
  index_build_ = std::make_unique<TThreadGroup>();
  const QString shown = Qs(directory);
  const bool started = index_build_->Start([this, directory, file, shown,
                                            options](std::stop_token) {
    QString message;
    try {
      const size_t files = TTrigramIndex::BuildFile(
          file, directory, 0, [this](size_t done) { index_done_ = done; }, &index_cancel_, options);
      message = tr("Index built: %1 of %2").arg(FileCount(files), shown);
    } catch (const std::exception& e) {
      message = tr("The index was not built: %1").arg(QString::fromUtf8(e.what()));
    }
    QMetaObject::invokeMethod(
        this, [this, message] { IndexBuilt(message); }, Qt::QueuedConnection);
  });
  if (!started) {
    index_build_.reset();
    throw std::runtime_error(Std(tr("The index cannot be built now: the system refused a thread")));
  }
  host_.SetStatusText(tr("Building the index of %1...").arg(shown));
  index_progress_.setInterval(250);
  index_progress_.disconnect();
  connect(&index_progress_, &QTimer::timeout, this, [this, shown] {
    host_.SetStatusText(
        tr("Building the index of %1: %2").arg(shown, FileCount(index_done_.load())));
  });
  index_progress_.start();
}

void TSearchController::IndexBuilt(const QString& message) {
  index_progress_.stop();
  index_build_.reset();
  reported_index_problems_.clear();
  host_.SetStatusText(message);
}

void TSearchController::AddFoundKey(const std::string& dir_path, const std::string& name) {
  TFoundKeys& keys = found_keys_;
  const std::string& root = keys.root;
  if (!keys.usable) return;
  if (dir_path.compare(0, root.size(), root) != 0) {
    keys.usable = false;
    return;
  }
  const size_t start = keys.folded.size();
  AppendResultKey(keys.folded, std::string_view(dir_path).substr(root.size()));
  AppendResultKey(keys.folded, name);
  keys.spans.push_back({start, keys.folded.size() - start, scan_.FoundFiles.size()});
}

std::string TSearchController::ResolveSearchDir() const {
  std::string d = Std(page_.DirTreeLimit->currentText());
  if (const std::optional<std::string> description = PathListDescription(d))
    d = LookupPath(Std(host_.SettingsFile()), *description);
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
  if (start.isEmpty()) start = Qs(HomeDir());
  const std::optional<QString> chosen =
      host_.Prompts().ChooseDirectory(host_.MainWindow(), tr("Select Directory"), start);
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

// Called after every file and before every document. A round of message processing costs
// more than testing a small file, so rounds closer than a millisecond are skipped: the window
// still answers STOP and Esc within a millisecond plus one file.
void TSearchController::ProcessMessages() {
  if (message_clock_.isValid() && message_clock_.nsecsElapsed() < kMessageIntervalNs) return;
  QCoreApplication::processEvents();
  message_clock_.start();
}

}  // namespace tevra
