// A spin box for a file size in bytes: 64-bit, so that sizes beyond 2 GB can be named.
#pragma once

#include <QAbstractSpinBox>
#include <QtGlobal>

namespace tevra {

class TSizeSpinBox : public QAbstractSpinBox {
 public:
  explicit TSizeSpinBox(QWidget* parent = nullptr);

  qint64 value() const { return value_; }
  void setValue(qint64 value);
  void setRange(qint64 minimum, qint64 maximum);
  qint64 minimum() const { return minimum_; }
  qint64 maximum() const { return maximum_; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  void TakeText();

  qint64 value_ = 0;
  qint64 minimum_ = 0;
  qint64 maximum_ = 0;
};

}  // namespace tevra
