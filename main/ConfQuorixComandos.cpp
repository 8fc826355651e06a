// Single-parameter commands and field editing: what a parameter button does
// before its frame is built, the zero-totaliser button's colour, the range
// check when an edit is left, and "Apaga Eco".

#include <QLineEdit>
#include <QPushButton>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Dialogs.h"
#include "Instrumento.h"
#include "QtVcl.h"
#include "TabLinear.h"
#include "Validacao.h"

namespace {

namespace ins = quorix::instrumento;

constexpr std::uint8_t kKFreq = 27;
constexpr std::uint8_t kK420 = 28;

const char* const kConfirmaK =
    "ATENÇÃO: A transmissão deste parâmetro ira alterar o valor de leitura, visto\r\n"
    "que, este parâmetro é utilizado para cálculo do valor real mostrado.\r\n"
    "Confirma a transmissão do parâmetro \"K\"?";

const char* const kConfirmaZera =
    "ATENÇÃO: A transmissão deste comando ira zerar o valor de leitura,\r\n"
    "do totalizador parcial, uma vez zerado o valor que existia não podera se recuperado.\r\n"
    "Confirma a transmissão do comando de \"Zera totalizador parcial?";

void CorDoTexto(QPushButton* botao, const QColor& cor) {
  vcl::DefineCor(botao, QPalette::ButtonText, cor);
}

}  // namespace

bool TFrmConfVazao::PreparaEnvio(std::uint8_t codigo) {
  if (codigo == kKFreq || codigo == kK420) {
    // Only an explicit No cancels; closing the box lets the send go on.
    if (vcl::MessageDlg(kConfirmaK, vcl::TMsgDlgType::mtWarning, vcl::mbYesNo) == vcl::mrNo) {
      return false;
    }
  }
  if (codigo == ins::kZeroTotaliser) {
    CorDoTexto(PbZeroTot, QColor(255, 0, 0));
    if (vcl::MessageDlg(kConfirmaZera, vcl::TMsgDlgType::mtWarning, vcl::mbYesNo) == vcl::mrNo) {
      return false;
    }
    TimerPbZeraTot.SetEnabled(true);
  }
  // Emptied first, so the echo shows only what the instrument answers.
  if (auto* eco = FindByTag<QLineEdit>(codigo + 100)) eco->setText("");
  return true;
}

void TFrmConfVazao::TimerPbZeraTotTimer() {
  TimerPbZeraTot.SetEnabled(false);
  CorDoTexto(PbZeroTot, QColor(255, 0, 0));
}

void TFrmConfVazao::EdParExit(QLineEdit* sender) {
  const std::string faixa = vcl::Bytes(sender->property("Hint").toString());
  const bool calha = sender->objectName() == "EdCalhaParshall";
  if (quorix::EntradaValida(vcl::Bytes(sender->text()), faixa, calha)) return;
  vcl::MessageDlg("Valor invalido ou fora de faixa", vcl::TMsgDlgType::mtError, vcl::mbOK);
  // The text stays as typed: the technician corrects it.
  vcl::SetFocus(sender);
}

void TFrmConfVazao::PbApagaEcoClick() {
  for (QObject* componente : Components()) {
    auto* edit = qobject_cast<QLineEdit*>(componente);
    if (edit && vcl::Tag(edit) >= 100) edit->setText("");
  }
  FrmCnfUnidades->EdEcoGrandeza->setText("");
  FrmCnfUnidades->EdEcoGrandezaAbrev->setText("");
  FrmCnfUnidades->EdEcoUnidade->setText("");
  for (int coluna = 1; coluna <= quorix::instrumento::kTablePoints; ++coluna) {
    for (const int linha : {1, 2}) FrmTabLinear->SetEcoCelula(coluna, linha, "");
  }
}
