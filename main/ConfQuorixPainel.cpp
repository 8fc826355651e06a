// The live Modbus panel: the two readings, what a Modbus reply shows, the
// scale derived every second from the full-scale echoes, the captions and
// the transducer selector.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CaracteresQuorix.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "Instrumento.h"
#include "LeiturasModbus.h"
#include "ModbusRtu.h"
#include "QtVcl.h"

namespace ins = quorix::instrumento;

namespace {

std::string Texto(const QLineEdit* campo) { return vcl::Bytes(campo->text()); }

}  // namespace

void TFrmConfVazao::LigaPainel() {
  vcl::On(PbInst, &QPushButton::clicked, this, [this] { PbInstClick(); });
  vcl::On(PbTotalizador, &QPushButton::clicked, this, [this] { PbTotalizadorClick(); });
  vcl::On(EdEcoTipoLeitura, &QLineEdit::textChanged, this, [this] { EdEcoTipoLeituraChange(); });
  vcl::On(EdEcoUniVazao, &QLineEdit::textChanged, this, [this] { EdEcoUniVazaoChange(); });
  TimerTesteMulEscala.OnTimer = [this] { TimerTesteMulEscalaTimer(); };
}

void TFrmConfVazao::PbInstClick() {
  const std::uint8_t estacao = ModbusStation(Texto(EdEcoArea));
  const std::uint16_t registro =
      Rg4a20Ma->isChecked() ? ins::kRegisterFlow420 : ins::kRegisterFlowFrequency;
  ReadingInstant = true;
  ReadingTotal = false;
  BuildModbusRequest(estacao, ins::kModbusReadHolding, registro, 1);
  EdValorInst->clear();
  Transmite(ModbusRequest);
}

void TFrmConfVazao::PbTotalizadorClick() {
  const std::uint8_t estacao = ModbusStation(Texto(EdEcoArea));
  ReadingTotal = true;
  ReadingInstant = false;
  BuildModbusRequest(estacao, ins::kModbusReadHolding, ins::kRegisterTotaliser, 2);
  // The digit panels keep the last total until a good reply replaces it,
  // and so does the hidden edit behind them, which screen readers read as
  // the total; the edit is emptied when it shows in their place.
  if (EdValorTot->isVisibleTo(GroupBox7)) EdValorTot->clear();
  Transmite(ModbusRequest);
}

// A reply whose CRC checked. One that does not answer the request (an
// exception, missing bytes, another station or function) shows no number:
// a 0 would read as a measurement. The technician is told once the reply
// has been logged and the link is free again.
quorix::TAnaliseResposta TFrmConfVazao::TrataRespostaModbus() {
  const quorix::TAnaliseResposta analise = quorix::AnalisaResposta(ModbusRequest, RxBuffer);
  if (analise.tipo != quorix::TResposta::kValor) {
    AvisoModbus = quorix::MensagemResposta(analise);
    return analise;
  }
  ParseModbusReply(RxBuffer);
  // The registers are unsigned: a total of 0x80000000 or more is a large
  // count, not a negative one.
  const auto valor = static_cast<std::uint32_t>(ModbusRegisters[1]);
  if (ReadingInstant) {
    const std::int32_t ponto = Rg4a20Freq->isChecked() ? ScalePointFreq : ScalePoint420;
    EdValorInst->setText(
        vcl::Latin1(quorix::ValorInstantaneo(valor, Texto(EdEcoPontoDecimal), ponto)));
  } else {
    MostraTotal(quorix::DigitosTotalizador(valor));
  }
  return analise;
}

void TFrmConfVazao::MostraTotal(const quorix::TTotalizador& total) {
  QLabel* const paineis[] = {PTot1, PTot2, PTot3, PTot4, PTot5, PTot6, PTot7, PTot8};
  for (std::size_t k = 0; k < std::size(paineis); ++k) {
    paineis[k]->setText(QString(QChar::fromLatin1(total.digitos[k])));
  }
  EdValorTot->setText(vcl::Latin1(total.texto));
  // Eight panels cannot hold a ninth digit; the whole number then shows as
  // text in their place rather than a total that lost its leading digits.
  for (QLabel* painel : paineis) painel->setVisible(total.cabe);
  EdValorTot->setVisible(!total.cabe);
  NomeiaDigitos();
}

// A screen reader reads a panel by its name, which would otherwise say
// which digit it is but not what it shows.
void TFrmConfVazao::NomeiaDigitos() {
  QLabel* const paineis[] = {PTot1, PTot2, PTot3, PTot4, PTot5, PTot6, PTot7, PTot8};
  for (std::size_t k = 0; k < std::size(paineis); ++k) {
    paineis[k]->setAccessibleName(QString::fromUtf8("Totalizador parcial, dígito ") +
                                  QString::number(k + 1) + ": " + paineis[k]->text());
  }
}

void TFrmConfVazao::AvisaRespostaModbus() {
  if (AvisoModbus.empty()) return;
  const std::string aviso = std::move(AvisoModbus);
  AvisoModbus.clear();
  // A continuous run counts it in its own window.
  if (!PedidoDeFundo) vcl::MessageDlg(aviso, vcl::TMsgDlgType::mtError, vcl::mbOK);
}

void TFrmConfVazao::TimerTesteMulEscalaTimer() {
  Rg4a20Click();
  const quorix::TEscala frequencia =
      quorix::EscalaFrequencia(Texto(EdEcoFeFreq), {ScaleMulFreq, ScalePointFreq});
  ScaleMulFreq = frequencia.multiplicador;
  ScalePointFreq = frequencia.ponto;
  const quorix::TEscala corrente =
      quorix::Escala4a20(Texto(EdEcoFe4a20), {ScaleMul420, ScalePoint420});
  ScaleMul420 = corrente.multiplicador;
  ScalePoint420 = corrente.ponto;
  PbInst->setEnabled(
      quorix::LeituraInstantaneaLiberada(Rg4a20Ma->isChecked(), frequencia, corrente));
  if (const auto unidade = quorix::UnidadeTotalizador(Texto(EdEcoUniTot))) {
    PanelUniTot->setText(vcl::Latin1(*unidade));
  }
}

void TFrmConfVazao::Rg4a20Click() {
  // The names window exists for the whole run once the program has started.
  const std::string unidade =
      FrmCnfUnidades ? FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->EdEcoUnidade) : "";
  const quorix::TLegendas legendas = quorix::LegendasPainel(
      Rg4a20Ma->isChecked(), Texto(EdEcoUniVazao), Texto(EdEcoTipoLeitura), unidade);
  LabelVAlorInst->setText(vcl::Latin1(quorix::TextoParaTela(legendas.valorInst)));
  LabelValorTot->setText(vcl::Latin1(legendas.valorTot));
}

void TFrmConfVazao::EdEcoTipoLeituraChange() {
  switch (quorix::SeletorTransdutor(Texto(EdEcoTipoLeitura))) {
    case quorix::TSeletor::kLivre:
      Rg4a20->setEnabled(true);
      Rg4a20Click();
      break;
    case quorix::TSeletor::kSo4a20:
      Rg4a20Ma->setChecked(true);
      Rg4a20Click();
      Rg4a20->setEnabled(false);
      break;
    case quorix::TSeletor::kInalterado:
      break;
  }
}

void TFrmConfVazao::EdEcoUniVazaoChange() { Rg4a20Click(); }
