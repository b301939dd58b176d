/*
 * Builds the modal About dialog: a picture or the program title, the version line and an OK button
 * that accepts it. The constructor asks AboutLogoFile for a picture and falls back to the title in
 * large type when there is none or it does not load. The size is fixed last, once the layout holds
 * every widget.
 */
#include "app/tfm_splash.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/version.h"

namespace tevra {

QString AboutLogoFile(const QString& exe_dir) {
  const QDir dir(exe_dir);
  // The order is the preference: the first name that is a regular file wins.
  for (const char* name : {"about.png", "icons/about.png", "TEVRAJ.GIF"}) {
    const QString file = dir.filePath(QString::fromLatin1(name));
    if (QFileInfo(file).isFile()) return file;
  }
  return QString();
}

TFM_Splash::TFM_Splash(const QString& exe_dir, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFM_Splash"));
  setWindowTitle(tr("About %1").arg(QString::fromUtf8(kApplicationTitle)));
  setModal(true);

  IMG_Logo = new QLabel(this);
  IMG_Logo->setObjectName(QStringLiteral("IMG_Logo"));
  IMG_Logo->setAlignment(Qt::AlignCenter);
  const QString logo = AboutLogoFile(exe_dir);
  QPixmap picture;
  if (!logo.isEmpty() && picture.load(logo)) {
    // Only shrinks, keeping the proportions: 800x300 becomes 400x150, while a 300-pixel-wide
    // picture stays as it is.
    if (picture.width() > 400) picture = picture.scaledToWidth(400, Qt::SmoothTransformation);
    IMG_Logo->setPixmap(picture);
  } else {
    QFont big = IMG_Logo->font();
    big.setPixelSize(28);
    big.setBold(true);
    IMG_Logo->setFont(big);
    IMG_Logo->setText(QString::fromUtf8(kApplicationTitle));
  }

  LB_Version =
      new QLabel(QString::fromUtf8(kVersionLabel) + QString::fromUtf8(kVersionSuffix), this);
  LB_Version->setObjectName(QStringLiteral("LB_Version"));
  LB_Version->setAlignment(Qt::AlignCenter);

  BT_OK = new QPushButton(QStringLiteral("OK"), this);
  BT_OK->setObjectName(QStringLiteral("BT_OK"));
  BT_OK->setDefault(true);
  connect(BT_OK, &QPushButton::clicked, this, &QDialog::accept);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 14);
  column->setSpacing(12);
  column->addWidget(IMG_Logo);
  column->addWidget(LB_Version);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(BT_OK);
  row->addStretch(1);
  column->addLayout(row);
  setMinimumWidth(280);
  // Widens a narrow hint but leaves its height alone: 200x150 becomes 280x150.
  setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

}  // namespace tevra
