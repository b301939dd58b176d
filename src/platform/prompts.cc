#include "platform/prompts.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace tevra {

namespace {

QMessageBox::Icon IconOf(TMsgType type) {
  switch (type) {
    case TMsgType::Error:
      return QMessageBox::Critical;
    case TMsgType::Warning:
      return QMessageBox::Warning;
    case TMsgType::Confirmation:
      return QMessageBox::Question;
    case TMsgType::Information:
      break;
  }
  return QMessageBox::Information;
}

QString TitleOf(TMsgType type) {
  switch (type) {
    case TMsgType::Error:
      return QStringLiteral("Error");
    case TMsgType::Warning:
      return QStringLiteral("Warning");
    case TMsgType::Confirmation:
      return QStringLiteral("Confirm");
    case TMsgType::Information:
      break;
  }
  return QStringLiteral("Information");
}

QFileDialog::Options DialogOptions() {
  return QFileDialog::Options();
}

}  // namespace

QString QtFilterFromPairs(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns = patterns.simplified();
    // Qt reads the patterns from the label's last parentheses, so a label that already shows
    // them ("HTML (*.htm;*.html)") gets them again in Qt's blank-separated form.
    QString label = parts[i].trimmed();
    if (label.endsWith(QLatin1Char(')')) && label.contains(QLatin1Char('(')))
      label = label.left(label.lastIndexOf(QLatin1Char('('))).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(label, patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

// ---- TQtPrompts ----

TMsgResult TQtPrompts::Message(QWidget* parent, TMsgType type, const QString& text,
                               TMsgButtons buttons) {
  QMessageBox box(
      IconOf(type), TitleOf(type), text,
      buttons == TMsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  const int answer = box.exec();
  switch (answer) {
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    case QMessageBox::Ok:
      return TMsgResult::Ok;
    default:
      return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
  }
}

std::optional<QString> TQtPrompts::OpenFile(QWidget* parent, const TFileDialogRequest& request) {
  QString start = request.start_dir;
  if (!request.file_name.isEmpty())
    start = start.isEmpty() ? request.file_name : start + QLatin1Char('/') + request.file_name;
  const QString chosen = QFileDialog::getOpenFileName(
      parent, request.caption, start, QtFilterFromPairs(request.filter), nullptr, DialogOptions());
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> TQtPrompts::SaveFile(QWidget* parent, const TFileDialogRequest& request) {
  QFileDialog dialog(parent, request.caption, request.start_dir, QtFilterFromPairs(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOptions(DialogOptions());
  if (!request.default_suffix.isEmpty()) dialog.setDefaultSuffix(request.default_suffix);
  if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
  // The program asks "File already exists, overwrite?" itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> TQtPrompts::ChooseDirectory(QWidget* parent, const QString& caption,
                                                   const QString& start_dir) {
  const QString chosen = QFileDialog::getExistingDirectory(parent, caption, start_dir);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QFont> TQtPrompts::ChooseFont(QWidget* parent, const QFont& initial) {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  if (!ok) return std::nullopt;
  return font;
}

std::optional<QColor> TQtPrompts::ChooseColor(QWidget* parent, const QColor& initial) {
  const QColor color = QColorDialog::getColor(initial, parent);
  if (!color.isValid()) return std::nullopt;
  return color;
}

std::optional<TPrintAnswer> TQtPrompts::Print(QWidget* parent, QPrinter& printer,
                                              const TPrintRequest& request) {
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(request.min_page, request.max_page);
  dialog.setFromTo(request.from_page, request.to_page);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  TPrintAnswer answer;
  if (printer.printRange() == QPrinter::PageRange) {
    answer.from_page = printer.fromPage();
    answer.to_page = printer.toPage();
  } else {
    answer.from_page = request.min_page;
    answer.to_page = request.max_page;
  }
  return answer;
}

bool TQtPrompts::PrinterSetup(QWidget* parent, QPrinter& printer) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

// ---- TScriptedPrompts ----

namespace {

template <typename T>
std::optional<T> TakeAnswer(std::deque<TScriptedPrompts::TAnswer>& answers) {
  if (answers.empty()) return std::nullopt;
  TScriptedPrompts::TAnswer answer = answers.front();
  answers.pop_front();
  if (const T* value = std::get_if<T>(&answer)) return *value;
  return std::nullopt;
}

// Notes one question; the caller fills in what else it carries.
TScriptedPrompts::TAsked& Record(std::vector<TScriptedPrompts::TAsked>& asked, const char* kind,
                                 const QString& text = QString()) {
  TScriptedPrompts::TAsked a;
  a.kind = QString::fromLatin1(kind);
  a.text = text;
  asked.push_back(a);
  return asked.back();
}

}  // namespace

TMsgResult TScriptedPrompts::Message(QWidget*, TMsgType type, const QString& text,
                                     TMsgButtons buttons) {
  TAsked& a = Record(asked, "message", text);
  a.type = type;
  a.buttons = buttons;
  const TMsgResult fallback = buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Ok;
  return TakeAnswer<TMsgResult>(answers).value_or(fallback);
}

std::optional<QString> TScriptedPrompts::OpenFile(QWidget*, const TFileDialogRequest& request) {
  TAsked& a = Record(asked, "open", request.caption);
  a.file = request;
  return TakeAnswer<QString>(answers);
}

std::optional<QString> TScriptedPrompts::SaveFile(QWidget*, const TFileDialogRequest& request) {
  TAsked& a = Record(asked, "save", request.file_name);
  a.file = request;
  return TakeAnswer<QString>(answers);
}

std::optional<QString> TScriptedPrompts::ChooseDirectory(QWidget*, const QString& caption,
                                                         const QString& start_dir) {
  Record(asked, "dir", caption).file.start_dir = start_dir;
  return TakeAnswer<QString>(answers);
}

std::optional<QFont> TScriptedPrompts::ChooseFont(QWidget*, const QFont& initial) {
  Record(asked, "font", initial.family());
  return TakeAnswer<QFont>(answers);
}

std::optional<QColor> TScriptedPrompts::ChooseColor(QWidget*, const QColor& initial) {
  Record(asked, "color", initial.name());
  return TakeAnswer<QColor>(answers);
}

std::optional<TPrintAnswer> TScriptedPrompts::Print(QWidget*, QPrinter&,
                                                    const TPrintRequest& request) {
  Record(asked, "print", QStringLiteral("%1-%2").arg(request.from_page).arg(request.to_page));
  return TakeAnswer<TPrintAnswer>(answers);
}

bool TScriptedPrompts::PrinterSetup(QWidget*, QPrinter&) {
  Record(asked, "setup");
  return TakeAnswer<bool>(answers).value_or(false);
}

}  // namespace tevra
