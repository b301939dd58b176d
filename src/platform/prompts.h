// Every question the program asks the user goes through TPrompts: message boxes, file and
// directory choosers, font and colour choosers and the print dialog. The program uses
// TQtPrompts; tests install a scripted double (tests/support), so no dialog opens in a test.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QPrinter;

namespace tevra {

enum class TMsgType { Error, Warning, Information, Confirmation };
enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No, Cancel };

struct TFileDialogRequest {
  QString caption;
  QString start_dir;
  QString file_name;  // proposed name
  QString filter;     // "Label|*.a;*.b|Label2|*.c" as the settings write it
  QString default_suffix;
};

struct TPrintRequest {
  int min_page = 1;
  int max_page = 1000;
  int from_page = 1;
  int to_page = 999;
};
struct TPrintAnswer {
  int from_page = 1;
  int to_page = 999;
};

// A font chooser's question: the font it starts on and what it offers besides the font.
struct TFontRequest {
  QString caption;
  QFont font;
  bool with_color = false;    // a text colour, starting on `color`
  bool with_effects = false;  // strike-out and underline
  QColor color;
};
struct TFontAnswer {
  QFont font;
  QColor color;  // the request's colour unless the user chose another
};

class TPrompts {
 public:
  virtual ~TPrompts() = default;
  // Message texts are shown as plain text, never as markup.
  virtual TMsgResult Message(QWidget* parent, TMsgType type, const QString& text,
                             TMsgButtons buttons) = 0;
  virtual std::optional<QString> OpenFile(QWidget* parent, const TFileDialogRequest& request) = 0;
  virtual std::optional<QString> SaveFile(QWidget* parent, const TFileDialogRequest& request) = 0;
  virtual std::optional<QString> ChooseDirectory(QWidget* parent, const QString& caption,
                                                 const QString& start_dir) = 0;
  // A family the system does not have starts the chooser on the one shown in its place; when
  // the user keeps that one, the answer names the family asked for.
  virtual std::optional<TFontAnswer> ChooseFont(QWidget* parent, const TFontRequest& request) = 0;
  virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
  // Asks for a printer and a page range; the answer configures `printer`.
  virtual std::optional<TPrintAnswer> Print(QWidget* parent, QPrinter& printer,
                                            const TPrintRequest& request) = 0;
  virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs.
class TQtPrompts : public TPrompts {
 public:
  TMsgResult Message(QWidget* parent, TMsgType type, const QString& text,
                     TMsgButtons buttons) override;
  std::optional<QString> OpenFile(QWidget* parent, const TFileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* parent, const TFileDialogRequest& request) override;
  std::optional<QString> ChooseDirectory(QWidget* parent, const QString& caption,
                                         const QString& start_dir) override;
  std::optional<TFontAnswer> ChooseFont(QWidget* parent, const TFontRequest& request) override;
  std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
  std::optional<TPrintAnswer> Print(QWidget* parent, QPrinter& printer,
                                    const TPrintRequest& request) override;
  bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
};

// Converts "Label|*.a;*.b|Label2|*.c" into Qt's "Label (*.a *.b);;Label2 (*.c)".
QString QtFilterFromPairs(const QString& pairs);

}  // namespace tevra
