#include "NovaSenha.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FonteJanela.h"

namespace {

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

QLineEdit* EditSenha(QWidget* pai, const char* nome, int y) {
  auto* edit = new QLineEdit(pai);
  edit->setObjectName(nome);
  edit->setGeometry(118, y, 150, 21);
  // Password mode also keeps the text out of copy, cut and the input
  // method's suggestions.
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet("lineedit-password-character: 42");
  return edit;
}

}  // namespace

TFrmNovaSenha::TFrmNovaSenha(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Texto("Nova senha da tabela"));
  setFont(FonteJanela());
  setFixedSize(280, 128);

  LabelAviso = new QLabel(
      Texto("Não há senha definida para a edição da tabela.\nDigite a nova senha duas vezes:"),
      this);
  LabelAviso->setObjectName("LabelAviso");
  LabelAviso->setGeometry(8, 6, 264, 30);
  auto* rotuloNova = new QLabel(Texto("Nova senha:"), this);
  rotuloNova->setGeometry(8, 44, 106, 21);
  EdNovaSenha = EditSenha(this, "EdNovaSenha", 44);
  rotuloNova->setBuddy(EdNovaSenha);
  auto* rotuloConfirma = new QLabel(Texto("Repita a senha:"), this);
  rotuloConfirma->setGeometry(8, 70, 106, 21);
  EdConfirmaSenha = EditSenha(this, "EdConfirmaSenha", 70);
  rotuloConfirma->setBuddy(EdConfirmaSenha);

  PbOk = new QPushButton(Texto("Ok"), this);
  PbOk->setObjectName("PbOk");
  PbOk->setGeometry(110, 98, 75, 24);
  PbOk->setDefault(true);
  PbCancela = new QPushButton(Texto("Cancela"), this);
  PbCancela->setObjectName("PbCancela");
  PbCancela->setGeometry(193, 98, 75, 24);
  connect(PbOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(PbCancela, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNovaSenha::keyPressEvent(QKeyEvent* event) {
  // Enter after the first entry goes on to the second, rather than closing
  // the dialog with the second still empty.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && focusWidget() == EdNovaSenha) {
    EdConfirmaSenha->setFocus();
    return;
  }
  QDialog::keyPressEvent(event);
}
