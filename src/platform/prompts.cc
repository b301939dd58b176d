/*
 * Turns the program's questions to the user into modal Qt dialogs, and their results back into the
 * program's own answer types. The choosers return an empty optional when the user cancels, so a
 * caller can tell that from a choice. Helpers ahead of the methods supply icons, titles, colour
 * entries and file filters. The font chooser is the one put together by hand: Qt's font dialog
 * sits inside an outer dialog that adds the buttons and, on request, a colour list.
 */
#include "platform/prompts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpacerItem>
#include <QTreeView>
#include <algorithm>

namespace tevra {

namespace {

// Information leaves the switch by break and shares the final return, so the function still has a
// value for a number outside the enumeration.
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
      return QCoreApplication::translate("tevra::TQtPrompts", "Error");
    case TMsgType::Warning:
      return QCoreApplication::translate("tevra::TQtPrompts", "Warning");
    case TMsgType::Confirmation:
      return QCoreApplication::translate("tevra::TQtPrompts", "Confirm");
    case TMsgType::Information:
      break;
  }
  return QCoreApplication::translate("tevra::TQtPrompts", "Information");
}

// The sixteen colours a font chooser offers, and the colour it starts on when it is another.
void FillColorChoice(QComboBox& box, const QColor& current) {
  // The values carry no alpha part; QColor::fromRgb ignores it and makes opaque colours.
  static const struct {
    const char* name;
    QRgb rgb;
  } kColors[] = {
      {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
      {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
      {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
      {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF}};
  auto swatch = [](const QColor& color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, so 15
    // by 11 frames the whole 16 by 12 pixmap.
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
  };
  int selected = -1;
  for (const auto& c : kColors) {
    const QColor color = QColor::fromRgb(c.rgb);
    // Taken before the item is added, count() is the index this colour is about to get.
    if (current.isValid() && color.rgb() == current.rgb()) selected = box.count();
    box.addItem(swatch(color), QString::fromLatin1(c.name), color);
  }
  // A colour outside the list, such as 0x123456, goes in at index 0 and moves the others down by
  // one. An invalid colour adds nothing, and the list starts on Black.
  if (selected < 0 && current.isValid()) {
    box.insertItem(0, swatch(current), QCoreApplication::translate("tevra::TQtPrompts", "Current"),
                   current);
    selected = 0;
  }
  box.setCurrentIndex(std::max(selected, 0));
}

// A file chooser shows its columns (size, type, date) without cutting them.
void WideEnough(QFileDialog& dialog) {
  dialog.resize(std::max(dialog.width(), 800), std::max(dialog.height(), 480));
  // The tree view and its model are found by Qt's internal object name and type. A dialog without
  // them is only resized.
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
  if (!model) return;
  // The widths are fitted each time a folder has loaded, since its entries are not there to
  // measure earlier. Column 0, the name, keeps its width. With the tree as context object, the
  // connection ends when the tree is destroyed.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [tree] {
    for (int column = 1; column < tree->model()->columnCount(); ++column)
      tree->resizeColumnToContents(column);
  });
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
    // Both texts go into one arg call, so a "%1" or "%2" inside a label is not taken for a
    // placeholder.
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
  // A short text would make the box narrower than its title and the window manager's buttons
  // beside it: the box keeps room for both.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // A title 60 pixels wide gives 60 * 2 + 160 = 280, so the floor of 320 holds; one of 100
    // pixels gives 360.
    const int least =
        std::max(320, box.fontMetrics().horizontalAdvance(box.windowTitle()) * 2 + 160);
    // The width comes from an invisible spacer in a new last row across all columns, because
    // QMessageBox works out its own size from its layout and would override a plain resize.
    grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  const int answer = box.exec();
  switch (answer) {
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    case QMessageBox::Ok:
      return TMsgResult::Ok;
    // Any other answer counts as the cautious one: No for a question, Cancel for a plain message.
    default:
      return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
  }
}

std::optional<QString> TQtPrompts::OpenFile(QWidget* parent, const TFileDialogRequest& request) {
  // Folder and file name are joined into one start path, so the dialog opens in the folder with
  // the file selected. With no folder the file name stands alone and may carry its own path.
  QString start = request.start_dir;
  if (!request.file_name.isEmpty())
    start = start.isEmpty() ? request.file_name : start + QLatin1Char('/') + request.file_name;
  QFileDialog dialog(parent, request.caption, start, QtFilterFromPairs(request.filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOptions(DialogOptions());
  WideEnough(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> TQtPrompts::SaveFile(QWidget* parent, const TFileDialogRequest& request) {
  QFileDialog dialog(parent, request.caption, request.start_dir, QtFilterFromPairs(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // setOptions replaces the whole set, so it has to come before the single overwrite option is
  // switched on below.
  dialog.setOptions(DialogOptions());
  WideEnough(dialog);
  // The suffix is added only to a name typed without one.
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

std::optional<TFontAnswer> TQtPrompts::ChooseFont(QWidget* parent, const TFontRequest& request) {
  // The chooser starts on what the user sees: a family the system lacks is shown as the
  // family that stands in for it.
  QFont start = request.font;
  // Kept so that the answer can return the family the caller asked for, even when the chooser
  // shows a substitute.
  const QString asked_family = start.family();
  QString shown_family;
  for (const QString& family : QFontDatabase::families()) {
    if (family.compare(asked_family, Qt::CaseInsensitive) == 0) {
      shown_family = family;
      break;
    }
  }
  if (shown_family.isEmpty()) shown_family = QFontInfo(start).family();
  start.setFamily(shown_family);

  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("FontChooser"));
  dialog.setWindowTitle(request.caption.isEmpty()
                            ? QCoreApplication::translate("tevra::TQtPrompts", "Font")
                            : request.caption);
  // The embedded chooser is a child of the outer dialog and is destroyed with it, so its font must
  // be read before this method returns.
  auto* chooser = new QFontDialog(start, &dialog);
  chooser->setObjectName(QStringLiteral("FontList"));
  // As a plain widget the chooser sits in the outer layout instead of opening as a window of its
  // own.
  chooser->setWindowFlags(Qt::Widget);
  // The outer dialog brings its own buttons. Qt's own version of the chooser is required, since a
  // native one would have no group boxes to find and rearrange below.
  chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  chooser->setCurrentFont(start);
  // The embedded chooser still takes Enter and Esc as its own: they answer the whole dialog.
  QObject::connect(chooser, &QDialog::accepted, &dialog, &QDialog::accept);
  QObject::connect(chooser, &QDialog::rejected, &dialog, &QDialog::reject);
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(chooser);

  // Finds a group box by its visible title, translated in Qt's own context and compared without
  // mnemonics, so it also works in a translated interface. The result may be null, and the callers
  // check for it.
  auto titled = [chooser](const char* title) -> QGroupBox* {
    const QString wanted = QCoreApplication::translate("QFontDialog", title).remove('&');
    for (QGroupBox* box : chooser->findChildren<QGroupBox*>())
      if (box->title().remove(QLatin1Char('&')) == wanted) return box;
    return nullptr;
  };
  QGroupBox* effects = titled("Effects");
  if (effects && !request.with_effects) {
    // The sample keeps the room the effects leave.
    if (QGroupBox* sample = titled("Sample"); sample && !request.with_color)
      sample->setMinimumHeight(std::max(sample->sizeHint().height(), effects->sizeHint().height()));
    // Only the effects present now are hidden. The colour row is added to this same box later and
    // so stays visible; without a colour row the empty box is hidden too.
    for (QWidget* w : effects->findChildren<QWidget*>()) w->hide();
    if (!request.with_color) effects->hide();
  }
  QComboBox* colors = nullptr;
  if (request.with_color) {
    colors = new QComboBox;
    colors->setObjectName(QStringLiteral("FontColor"));
    FillColorChoice(*colors, request.color);
    auto* label = new QLabel(QCoreApplication::translate("tevra::TQtPrompts", "&Color:"));
    label->setBuddy(colors);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(colors, 1);
    // The colour row goes inside the effects box when there is one with a layout, and otherwise
    // below the chooser.
    if (effects && effects->layout()) {
      if (auto* box_layout = qobject_cast<QBoxLayout*>(effects->layout()))
        box_layout->addLayout(row);
      else
        effects->layout()->addItem(row);
    } else {
      column->addLayout(row);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;

  // The colour starts as the requested one and comes back unchanged when no list was shown. If the
  // user leaves the family alone, the asked name is put back in place of the substitute, so
  // pressing OK does not replace a font that this system merely lacks.
  TFontAnswer answer{chooser->currentFont(), request.color};
  // The chooser may name the family with its foundry ("Nimbus Roman [urw]").
  if (answer.font.family() == shown_family ||
      QFontInfo(answer.font).family() == QFontInfo(start).family())
    answer.font.setFamily(asked_family);
  // Each entry carries its colour as item data, so the "Current" entry returns the exact colour it
  // was made from.
  if (colors) answer.color = colors->currentData().value<QColor>();
  return answer;
}

std::optional<QColor> TQtPrompts::ChooseColor(QWidget* parent, const QColor& initial) {
  const QColor color = QColorDialog::getColor(initial, parent);
  // QColorDialog reports a cancel as an invalid colour.
  if (!color.isValid()) return std::nullopt;
  return color;
}

std::optional<TPrintAnswer> TQtPrompts::Print(QWidget* parent, QPrinter& printer,
                                              const TPrintRequest& request) {
  QPrintDialog dialog(&printer, parent);
  // The limits are set before the preset range, which has to lie within them.
  dialog.setMinMax(request.min_page, request.max_page);
  dialog.setFromTo(request.from_page, request.to_page);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  TPrintAnswer answer;
  // Only an explicit page range is read from the printer. For any other choice the request's full
  // span is returned, so the caller gets usable page numbers either way: limits 1 to 12 with "all"
  // chosen give 1 and 12.
  if (printer.printRange() == QPrinter::PageRange) {
    answer.from_page = printer.fromPage();
    answer.to_page = printer.toPage();
  } else {
    answer.from_page = request.min_page;
    answer.to_page = request.max_page;
  }
  return answer;
}

// The page settings are written into the caller's printer when the dialog is accepted; the result
// only tells whether that happened.
bool TQtPrompts::PrinterSetup(QWidget* parent, QPrinter& printer) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tevra
