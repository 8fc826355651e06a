#include "FrmProcura.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Guard.h"
#include "QtVcl.h"

TFrmProcura::TFrmProcura(QWidget* parent, const std::string& porta, int tentativas)
    : QDialog(parent) {
  setObjectName("FrmProcura");
  setWindowTitle(QString::fromUtf8("Procurar instrumento"));
  // Window-modal and shown without a loop of its own: the main window's
  // timers and the line go on while it is up, and nothing else is sent.
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  LabelPorta =
      new QLabel(QString::fromUtf8(("Procurando o instrumento em " + porta + ".").c_str()), this);
  LabelPorta->setObjectName("LabelPorta");
  LabelTentativa = new QLabel(this);
  LabelTentativa->setObjectName("LabelTentativa");
  BarraProcura = new QProgressBar(this);
  BarraProcura->setObjectName("BarraProcura");
  BarraProcura->setRange(0, tentativas);
  BarraProcura->setValue(0);
  BarraProcura->setAccessibleName(QString::fromUtf8("Andamento da procura"));
  PbCancela = new QPushButton(QString::fromUtf8("Cancela"), this);
  PbCancela->setObjectName("PbCancela");
  layout->addWidget(LabelPorta);
  layout->addWidget(LabelTentativa);
  layout->addWidget(BarraProcura);
  layout->addWidget(PbCancela, 0, Qt::AlignRight);
  setMinimumWidth(360);
  vcl::On(PbCancela, &QPushButton::clicked, this, [this] { reject(); });
}

void TFrmProcura::MostraTentativa(int numero, const std::string& quadro) {
  LabelTentativa->setText(
      QString::fromUtf8(("Tentando " + quadro + " (" + std::to_string(numero) + " de " +
                         std::to_string(BarraProcura->maximum()) + ")…")
                            .c_str()));
  BarraProcura->setValue(numero - 1);
}

void TFrmProcura::reject() {
  QDialog::reject();
  if (OnCancela) vcl::Guard(OnCancela);
}
