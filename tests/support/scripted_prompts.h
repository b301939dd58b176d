// A TPrompts double: records every question and answers from a queue, so no dialog opens.
#pragma once

#include <deque>
#include <variant>
#include <vector>

#include "platform/prompts.h"

namespace tevra {

// Test double: records every question; answers from a queue (an empty queue answers "cancel"
// for choosers and the first button's "no" answer for Yes/No, Ok for OK boxes).
class TScriptedPrompts : public TPrompts {
 public:
  struct TAsked {
    QString kind;  // "message", "open", "save", "dir", "font", "color", "print", "setup"
    QString text;  // message text, or the caption / proposed file name of a chooser
    TMsgType type = TMsgType::Information;
    TMsgButtons buttons = TMsgButtons::Ok;
    TFileDialogRequest file;
    TFontRequest font;
  };
  // A QFont answers a font question with the colour it asked about.
  using TAnswer = std::variant<TMsgResult, QString, QFont, TFontAnswer, QColor, TPrintAnswer, bool>;

  std::deque<TAnswer> answers;
  std::vector<TAsked> asked;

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

}  // namespace tevra
