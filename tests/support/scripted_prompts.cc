/*
 * Answers the application's dialogs from a queue, so a test runs with no user at hand. Each
 * override first appends its question to `asked`, then takes its answer from the front of
 * `answers`. One queue serves all kinds of question, so a test has to queue its answers in the
 * order in which the questions will come.
 */
#include "support/scripted_prompts.h"

#include <QColor>
#include <QFont>

namespace tevra {

namespace {

// Removes the front answer even when it holds another type than `T`, and then reports nullopt as
// for an empty queue. With a bool queued before a QString, OpenFile uses up the bool and reads as
// cancelled, and the QString is left for the next question.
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
  // The reference points into the vector, so it holds only until the next question is recorded.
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

std::optional<TFontAnswer> TScriptedPrompts::ChooseFont(QWidget*, const TFontRequest& request) {
  Record(asked, "font", request.font.family()).font = request;
  // A bare QFont has to be looked for before TakeAnswer, which would discard it as the wrong type.
  // It is paired with the colour of the request.
  if (!answers.empty()) {
    if (const QFont* font = std::get_if<QFont>(&answers.front())) {
      const TFontAnswer answer{*font, request.color};
      answers.pop_front();
      return answer;
    }
  }
  return TakeAnswer<TFontAnswer>(answers);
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
