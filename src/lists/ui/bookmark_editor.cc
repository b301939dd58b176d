/*
 * Shows a modal form with two text fields and hands the texts back through two strings.
 * EditBookmark builds the dialog on the stack, fills both fields, lets the caller's run_modal show
 * it and copies the fields out before the dialog is destroyed. Dialog and function both keep the
 * rule that a location is not blank.
 */
#include "lists/ui/bookmark_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tevra {

TFM_BookMark::TFM_BookMark(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFM_BookMark"));
  setWindowTitle(QStringLiteral("BookMark"));
  setModal(true);

  auto* grid = new QGridLayout(this);
  auto* desc_label = new QLabel(QStringLiteral("Description"), this);
  ED_BMDESC = new QLineEdit(this);
  ED_BMDESC->setObjectName(QStringLiteral("ED_BMDESC"));
  desc_label->setBuddy(ED_BMDESC);
  auto* dest_label = new QLabel(QStringLiteral("Location"), this);
  ED_BMDEST = new QLineEdit(this);
  ED_BMDEST->setObjectName(QStringLiteral("ED_BMDEST"));
  dest_label->setBuddy(ED_BMDEST);
  grid->addWidget(desc_label, 0, 0);
  grid->addWidget(ED_BMDESC, 0, 1);
  grid->addWidget(dest_label, 1, 0);
  grid->addWidget(ED_BMDEST, 1, 1);

  BT_OK = new QPushButton(QStringLiteral("OK"), this);
  BT_OK->setObjectName(QStringLiteral("BT_OK"));
  BT_OK->setDefault(true);
  BT_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
  BT_Cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BT_OK);
  buttons->addWidget(BT_Cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  grid->setColumnMinimumWidth(1, 320);

  // A bookmark without a location would lead nowhere: OK waits for one.
  auto location_given = [this] { BT_OK->setEnabled(!ED_BMDEST->text().trimmed().isEmpty()); };
  connect(ED_BMDEST, &QLineEdit::textChanged, this, location_given);
  // A new field has sent no textChanged yet, so this first call is what starts the dialog with OK
  // disabled.
  location_given();
  connect(BT_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool EditBookmark(QWidget* parent, const std::function<int(QDialog&)>& run_modal,
                  QString& description, QString& location) {
  TFM_BookMark dialog(parent);
  dialog.ED_BMDESC->setText(description);
  dialog.ED_BMDEST->setText(location);
  // run_modal decides the result and could answer Accepted without a click on BT_OK, so the
  // location is tested again. One of three blanks trims to nothing and returns false before either
  // string is written.
  if (run_modal(dialog) != QDialog::Accepted || dialog.ED_BMDEST->text().trimmed().isEmpty())
    return false;
  description = dialog.ED_BMDESC->text();
  location = dialog.ED_BMDEST->text();
  return true;
}

}  // namespace tevra
