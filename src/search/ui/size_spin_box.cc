/*
 * A spin box over a 64-bit integer that keeps the number in value_ and the text in the line edit.
 * Typed text reaches value_ only while it is a whole number within the range; setting and stepping
 * go the other way and rewrite the text. When editing finishes, the text is set from value_ again,
 * so a rejected entry falls back to the last accepted number.
 */
#include "search/ui/size_spin_box.h"

#include <QLineEdit>
#include <limits>

namespace tevra {

TSizeSpinBox::TSizeSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
  minimum_ = std::numeric_limits<qint64>::min();
  maximum_ = std::numeric_limits<qint64>::max();
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { TakeText(); });
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { setValue(value_); });
}

void TSizeSpinBox::setValue(qint64 value) {
  value_ = qBound(minimum_, value, maximum_);
  const QString text = QString::number(value_);
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void TSizeSpinBox::setRange(qint64 minimum, qint64 maximum) {
  minimum_ = minimum;
  // A reversed range collapses: (10, 5) becomes 10 to 10.
  maximum_ = qMax(minimum, maximum);
  setValue(value_);
}

void TSizeSpinBox::stepBy(int steps) {
  // Saturating: a step beyond the range stops at its end.
  qint64 next = value_;
  // Compares before adding, so no sum beyond the range is formed: 3 below the maximum, a step of
  // 10 gives the maximum.
  if (steps > 0) next = value_ > maximum_ - steps ? maximum_ : value_ + steps;
  if (steps < 0) next = value_ < minimum_ - steps ? minimum_ : value_ + steps;
  setValue(next);
  lineEdit()->selectAll();
}

QValidator::State TSizeSpinBox::validate(QString& input, int& /*pos*/) const {
  const QString text = input.trimmed();
  if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
    return QValidator::Intermediate;
  bool ok = false;
  const qint64 number = text.toLongLong(&ok);
  if (!ok) return QValidator::Invalid;
  // Out of range is still Intermediate: with a minimum of 100, the "1" of "150" must be typable.
  return number >= minimum_ && number <= maximum_ ? QValidator::Acceptable
                                                  : QValidator::Intermediate;
}

void TSizeSpinBox::fixup(QString& input) const {
  input = QString::number(value_);
}

QAbstractSpinBox::StepEnabled TSizeSpinBox::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (value_ < maximum_) enabled |= StepUpEnabled;
  if (value_ > minimum_) enabled |= StepDownEnabled;
  return enabled;
}

void TSizeSpinBox::TakeText() {
  bool ok = false;
  const qint64 number = lineEdit()->text().trimmed().toLongLong(&ok);
  if (ok && number >= minimum_ && number <= maximum_) value_ = number;
}

}  // namespace tevra
