// The dialog that sets the table password when none is set yet: the new
// password typed twice, neither shown.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmNovaSenha : public QDialog {
 public:
  explicit TFrmNovaSenha(QWidget* parent = nullptr);

  QLabel* LabelAviso = nullptr;
  QLineEdit* EdNovaSenha = nullptr;
  QLineEdit* EdConfirmaSenha = nullptr;
  QPushButton* PbOk = nullptr;
  QPushButton* PbCancela = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
