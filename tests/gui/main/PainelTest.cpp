// The live Modbus panel driven through its controls, with the test as the
// instrument at the far end of the line.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <string>
#include <vector>

#include "Janelas.h"
#include "ModbusRtu.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

// A received frame as the monitor writes it: its bytes in decimal.
std::string Decimal(const std::string& bytes) {
  std::string texto;
  for (const char c : bytes) texto += std::to_string(static_cast<unsigned char>(c)) + " ";
  return texto;
}

class Painel : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }

  // The reply arrives and the line then stays silent for 100 ms.
  void Responde(const std::string& resposta) {
    const std::size_t antes = conf->RxBuffer.size();
    linha.Write(resposta);
    ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == antes + resposta.size(); }));
    clock.Advance(100);
  }

  std::string Paineis() const {
    std::string digitos;
    for (QLabel* painel : {conf->PTot8, conf->PTot7, conf->PTot6, conf->PTot5, conf->PTot4,
                           conf->PTot3, conf->PTot2, conf->PTot1}) {
      digitos += Utf8(painel->text());
    }
    return digitos;
  }

  // No new value shows while no good reply came: the instant value's field
  // is empty, and the hidden total edit, which a screen reader reads in
  // the panels' place, holds the total the panels still show.
  bool SemValorNovo(const QPushButton* botao) const {
    return botao == conf->PbInst ? conf->EdValorInst->text().isEmpty()
                                 : Utf8(conf->EdValorTot->text()) == Paineis();
  }

  std::string UltimaLinha() const { return conf->Monitor.TextoLinha(conf->Monitor.Count() - 1); }

  void LeTotal(std::uint16_t alto, std::uint16_t baixo) {
    conf->PbTotalizador->click();
    ASSERT_EQ(linha.Read(8, 2s).size(), 8u);
    Responde(BuildModbusReadReply(1, 3, {alto, baixo}));
  }
};

TEST_F(Painel, ValorInstAndTotalizadoSendTheirRequestAndShowTheReply) {
  conf->EdEcoFeFreq->setText("150");
  conf->EdEcoPontoDecimal->setText("5");
  conf->EdValorInst->setText("99.9");
  clock.Advance(1000);
  ASSERT_TRUE(conf->PbInst->isEnabled());

  // An empty station echo addresses station 1.
  conf->PbInst->click();
  EXPECT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 64 00 01 C5 D5 ");
  EXPECT_TRUE(conf->EdValorInst->text().isEmpty());
  EXPECT_TRUE(conf->ReadingInstant);
  EXPECT_FALSE(conf->ReadingTotal);
  const std::string valor = BuildModbusReadReply(1, 3, {1234});
  Responde(valor);
  EXPECT_EQ(Utf8(conf->EdValorInst->text()), "123.4");
  EXPECT_EQ(UltimaLinha(), Decimal(valor));
  EXPECT_FALSE(conf->ReadingInstant);
  EXPECT_FALSE(conf->AwaitingReply);

  conf->PbTotalizador->click();
  EXPECT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 60 00 02 C4 15 ");
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "00000000");
  EXPECT_TRUE(conf->ReadingTotal);
  EXPECT_FALSE(conf->ReadingInstant);
  Responde(BuildModbusReadReply(1, 3, {0x0001, 0x86A0}));
  EXPECT_EQ(Paineis(), "00100000");
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "00100000");
  EXPECT_FALSE(conf->ReadingTotal);

  // The 4..20 mA transducer reads register 102 at the station's low byte,
  // with the decimals of its own table.
  conf->EdEcoArea->setText("257");
  conf->EdEcoFe4a20->setText("10");
  conf->Rg4a20Ma->click();
  clock.Advance(1000);
  ASSERT_TRUE(conf->PbInst->isEnabled());
  conf->PbInst->click();
  EXPECT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 66 00 01 64 15 ");
  Responde(BuildModbusReadReply(1, 3, {1234}));
  EXPECT_EQ(Utf8(conf->EdValorInst->text()), "12.34");
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Painel, ATotalBeyondEightDigitsShowsWholeInPlaceOfThePanels) {
  LeTotal(0x075B, 0xCD15);  // 123456789
  EXPECT_TRUE(conf->EdValorTot->isVisibleTo(conf->GroupBox7));
  EXPECT_FALSE(conf->PTot8->isVisibleTo(conf->GroupBox7));
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "123456789");

  // The two registers are one unsigned count.
  LeTotal(0x8000, 0x0000);
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "2147483648");

  LeTotal(0x0000, 1234);
  EXPECT_FALSE(conf->EdValorTot->isVisibleTo(conf->GroupBox7));
  EXPECT_TRUE(conf->PTot8->isVisibleTo(conf->GroupBox7));
  EXPECT_EQ(Paineis(), "00001234");
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Painel, AReplyWithABadCrcIsDroppedWithoutAWord) {
  conf->EdEcoFeFreq->setText("150");
  clock.Advance(1000);
  LeTotal(0, 1234);
  for (QPushButton* botao : {conf->PbInst, conf->PbTotalizador}) {
    SCOPED_TRACE(Utf8(botao->text()));
    botao->click();
    ASSERT_EQ(linha.Read(8, 2s).size(), 8u);
    std::string resposta = BuildModbusReadReply(1, 3, {0x0000, 0x0005});
    resposta.back() = static_cast<char>(resposta.back() ^ 0x01);
    Responde(resposta);
    EXPECT_TRUE(SemValorNovo(botao));
    EXPECT_EQ(Paineis(), "00001234");
    EXPECT_EQ(UltimaLinha(), Decimal(resposta));
    EXPECT_FALSE(conf->ReadingInstant || conf->ReadingTotal || conf->AwaitingReply);
  }
  clock.Advance(3000);
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Painel, AReplyWithoutTheValueShowsNoNumberAndSaysWhatCame) {
  conf->EdEcoFeFreq->setText("150");
  clock.Advance(1000);
  LeTotal(0, 1234);
  std::string curta = Bytes({0x01, 0x03, 0x04, 0x00, 0x01});
  AppendModbusCrc(curta);
  struct Caso {
    const char* nome;
    QPushButton* botao;
    std::string resposta;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"exception", conf->PbInst, Bytes({0x01, 0x83, 0x02, 0xC0, 0xF1}),
       "O Quorix respondeu à leitura com a exceção Modbus 2 (endereço de registro inválido).\r\n"
       "Nenhum valor foi lido."},
      {"exception to the total", conf->PbTotalizador, BuildModbusExceptionReply(1, 3, 4),
       "O Quorix respondeu à leitura com a exceção Modbus 4 (falha no equipamento).\r\n"
       "Nenhum valor foi lido."},
      {"short", conf->PbTotalizador, curta,
       "Resposta Modbus incompleta: chegaram 2 de 4 bytes de dados.\r\nNenhum valor foi lido."},
      {"one register for the total", conf->PbTotalizador, BuildModbusReadReply(1, 3, {1234}),
       "A resposta Modbus trouxe 1 registro, mas a leitura pediu 2 registros.\r\n"
       "Nenhum valor foi lido."},
      {"another station", conf->PbInst, BuildModbusReadReply(2, 3, {1234}),
       "Resposta Modbus da estação 2, mas a leitura foi pedida à estação 1.\r\n"
       "Nenhum valor foi lido."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    caso.botao->click();
    ASSERT_EQ(linha.Read(8, 2s).size(), 8u);
    std::string monitorComCaixaAberta;
    bool livreComCaixaAberta = false;
    dialogos.Answer(vcl::mrOk, [&] {
      monitorComCaixaAberta = UltimaLinha();
      livreComCaixaAberta = !conf->ReadingInstant && !conf->ReadingTotal && !conf->AwaitingReply;
    });
    Responde(caso.resposta);
    ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{caso.mensagem});
    EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(monitorComCaixaAberta, Decimal(caso.resposta));
    EXPECT_TRUE(livreComCaixaAberta);
    EXPECT_TRUE(SemValorNovo(caso.botao));
    EXPECT_EQ(Paineis(), "00001234");
  }
  clock.Advance(3000);
  EXPECT_EQ(dialogos.shown().size(), 1u);
}

TEST_F(Painel, ANoReplyEndsInTheTimeOutWithTheFieldsEmpty) {
  conf->EdEcoFeFreq->setText("150");
  clock.Advance(1000);
  for (QPushButton* botao : {conf->PbInst, conf->PbTotalizador}) {
    SCOPED_TRACE(Utf8(botao->text()));
    dialogos.Clear();
    botao->click();
    ASSERT_EQ(linha.Read(8, 2s).size(), 8u);
    clock.Advance(2000);
    EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
    EXPECT_FALSE(conf->ReadingInstant || conf->ReadingTotal || conf->AwaitingReply);
    EXPECT_TRUE(SemValorNovo(botao));
    EXPECT_EQ(Paineis(), "00000000");
  }
}

TEST_F(Painel, TheScaleTimerGatesValorInstAndSetsTheTotaliserUnit) {
  clock.Advance(1000);
  EXPECT_FALSE(conf->PbInst->isEnabled());
  EXPECT_TRUE(conf->PbTotalizador->isEnabled());

  conf->EdEcoFeFreq->setText("150");
  clock.Advance(999);
  EXPECT_FALSE(conf->PbInst->isEnabled());
  clock.Advance(1);
  EXPECT_TRUE(conf->PbInst->isEnabled());
  // The 4..20 mA full scale holds no number yet.
  conf->Rg4a20Ma->click();
  clock.Advance(1000);
  EXPECT_FALSE(conf->PbInst->isEnabled());
  conf->Rg4a20Freq->click();
  conf->EdEcoFeFreq->clear();
  clock.Advance(1000);
  EXPECT_FALSE(conf->PbInst->isEnabled());
  EXPECT_EQ(conf->ScalePointFreq, 0);

  struct Caso {
    const char* eco;
    const char* unidade;
  };
  for (const Caso caso : {Caso{"1", "litros"}, Caso{"", "litros"}, Caso{"7", "m3"},
                          Caso{"abc", "m3"}, Caso{"1", "litros"}}) {
    conf->EdEcoUniTot->setText(caso.eco);
    clock.Advance(1000);
    EXPECT_EQ(Utf8(conf->PanelUniTot->text()), caso.unidade) << '"' << caso.eco << '"';
  }
}

TEST_F(Painel, TheTypeOfReadingTiesTheSelectorAndTheCaptionsFollowAtOnce) {
  uni->EdEcoUnidade->setText("C");
  conf->EdEcoUniVazao->setText("1");
  EXPECT_EQ(Utf8(conf->LabelVAlorInst->text()), "l/s (Freq.)");
  EXPECT_EQ(Utf8(conf->LabelValorTot->text()), "(Freq.)");
  conf->EdEcoUniVazao->setText("2");
  EXPECT_EQ(Utf8(conf->LabelVAlorInst->text()), "m3/h (Freq.)");

  conf->EdEcoTipoLeitura->setText("3");
  EXPECT_TRUE(conf->Rg4a20Ma->isChecked());
  EXPECT_FALSE(conf->Rg4a20->isEnabled());
  EXPECT_EQ(Utf8(conf->LabelVAlorInst->text()), "C (4..20mA)");
  EXPECT_EQ(Utf8(conf->LabelValorTot->text()), "(4..20mA)");
  // The unit the instrument reports with its display's degree sign, 0xDF,
  // reads as a degree sign in the caption too, with the scale timer.
  conf->AwaitingReply = true;
  std::string unidade = Bytes({0x00, 0x27, 0xDF, 'C', ' ', ' '});
  conf->RecebeParametros(unidade);
  EXPECT_EQ(Utf8(uni->EdEcoUnidade->text()), "°C");
  clock.Advance(1000);
  EXPECT_EQ(Utf8(conf->LabelVAlorInst->text()), "°C (4..20mA)");
  conf->EdEcoFe4a20->setText("50");
  clock.Advance(1000);
  conf->PbInst->click();
  EXPECT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 66 00 01 64 15 ");

  // Back to one: free again, but left on 4..20 mA.
  conf->EdEcoTipoLeitura->setText("1");
  EXPECT_TRUE(conf->Rg4a20->isEnabled());
  EXPECT_TRUE(conf->Rg4a20Ma->isChecked());
  EXPECT_EQ(Utf8(conf->LabelValorTot->text()), "(Freq.)");
  // No number: nothing changes.
  conf->EdEcoTipoLeitura->clear();
  EXPECT_TRUE(conf->Rg4a20->isEnabled());
  EXPECT_TRUE(conf->Rg4a20Ma->isChecked());
}

}  // namespace
