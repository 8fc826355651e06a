// What the technician does one parameter at a time, and the download of all
// parameters, driven through the main window's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Janelas.h"
#include "Variavel.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

const char* const kConfirmaK =
    "ATENÇÃO: A transmissão deste parâmetro ira alterar o valor de leitura, visto\r\n"
    "que, este parâmetro é utilizado para cálculo do valor real mostrado.\r\n"
    "Confirma a transmissão do parâmetro \"K\"?";
const char* const kConfirmaZera =
    "ATENÇÃO: A transmissão deste comando ira zerar o valor de leitura,\r\n"
    "do totalizador parcial, uma vez zerado o valor que existia não podera se recuperado.\r\n"
    "Confirma a transmissão do comando de \"Zera totalizador parcial?";
const char* const kConfirmaDownload =
    "ATENÇÃO: Esta operação ira transmitir todos os parâmetros para o Quorix\r\n"
    "portando certifique-se que todos os campos estajam corretamente preenchidos.\r\n"
    "Confirma a operação de DownLoad?";

class Comandos : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }
  QColor CorZera() const { return conf->PbZeroTot->palette().color(QPalette::ButtonText); }
};

TEST_F(Comandos, KFactorsAskFirstAndOnlyNoCancels) {
  struct Caso {
    int resposta;
    bool enviado;
  };
  for (const Caso caso :
       {Caso{vcl::mrNo, false}, Caso{vcl::mrYes, true}, Caso{vcl::mrNone, true}}) {
    SCOPED_TRACE(caso.resposta);
    dialogos.Clear();
    conf->Edit2->setText("1.234");
    dialogos.Answer(caso.resposta);
    conf->PbKFreq->click();
    ASSERT_EQ(dialogos.shown().size(), 1u);
    EXPECT_EQ(dialogos.shown()[0].text, kConfirmaK);
    EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtWarning);
    EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);
    if (caso.enviado) {
      EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 1B 03 E8 ");
      // The echo is emptied before the send, so it shows only an answer.
      EXPECT_TRUE(conf->Edit2->text().isEmpty());
    } else {
      EXPECT_EQ(linha.Read(1, 100ms), "");
      EXPECT_EQ(Utf8(conf->Edit2->text()), "1.234");
    }
  }
}

TEST_F(Comandos, ZeroingAsksTurnsRedAndGreenOnlyUntilFiveSecondsAfterTheClick) {
  dialogos.Answer(vcl::mrNo);
  conf->PbZeroTot->click();
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{kConfirmaZera});
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVermelho);
  EXPECT_FALSE(conf->TimerPbZeraTot.Enabled());

  dialogos.Answer(vcl::mrYes);
  conf->PbZeroTot->click();
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 14 00 01 ");
  EXPECT_TRUE(conf->TimerPbZeraTot.Enabled());
  linha.Write(Bytes({0x00, 0x14, 0x00, 0x01}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 4; }));
  clock.Advance(100);
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVerde);

  // A second zeroing within the 5 s does not restart the countdown; the
  // click itself turns the text red until the instrument confirms again.
  clock.Advance(2900);
  dialogos.Answer(vcl::mrYes);
  conf->PbZeroTot->click();
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 14 00 01 ");
  linha.Write(Bytes({0x00, 0x14, 0x00, 0x01}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 4; }));
  clock.Advance(100);
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVerde);
  clock.Advance(1899);
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVerde);
  clock.Advance(1);
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVermelho);
  EXPECT_FALSE(conf->TimerPbZeraTot.Enabled());
}

TEST_F(Comandos, LeavingAnEditChecksItsRange) {
  struct Caso {
    QLineEdit* edit;
    const char* texto;
    bool valido;
  };
  const Caso casos[] = {
      {conf->Edit4, "150", true},
      {conf->Edit4, "0", false},
      {conf->Edit4, "32000.9", true},
      {conf->Edit4, "32001", false},
      {conf->EdK, "64.5", true},
      {conf->EdK, "65", false},
      {conf->EdUnidade, "0.5", false},
      {conf->Edit54, "0", true},
      {conf->EdCalhaParshall, "8", false},
      {conf->EdCalhaParshall, "15", true},
      {conf->EdCalhaParshall, "15.9", true},
      {conf->Edit30, "", false},
      {conf->Edit30, "abc", false},
      {conf->Edit30, "2,5", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.edit->objectName().toStdString() + " " + caso.texto);
    dialogos.Clear();
    caso.edit->setText(caso.texto);
    conf->EdParExit(caso.edit);
    if (caso.valido) {
      EXPECT_TRUE(dialogos.shown().empty());
    } else {
      ASSERT_EQ(dialogos.shown().size(), 1u);
      EXPECT_EQ(dialogos.shown()[0].text, "Valor invalido ou fora de faixa");
      EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
      EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbOK);
    }
    // Nothing is corrected or sent.
    EXPECT_EQ(Utf8(caso.edit->text()), caso.texto);
  }
  EXPECT_EQ(linha.Read(1, 100ms), "");

  // An invalid empty edit still sends 123 from its button.
  conf->Edit30->setText("");
  conf->PbTipoLeitura->click();
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 0A 00 7B ");
}

TEST_F(Comandos, TheFocusLeavingAnEditRunsTheCheckAndComesBack) {
  conf->show();
  QApplication::setActiveWindow(conf.get());
  conf->Edit4->setFocus();
  ASSERT_TRUE(conf->Edit4->hasFocus());
  conf->Edit4->setText("0");
  dialogos.Clear();
  // A reply shown in the monitor takes the focus, as a click elsewhere would.
  conf->DisplayPorta(Bytes({0x00, 0x10}), 0);
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{"Valor invalido ou fora de faixa"});
  EXPECT_TRUE(conf->Edit4->hasFocus());

  dialogos.Clear();
  conf->Edit4->setText("150");
  conf->REditor->setFocus();
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_TRUE(conf->REditor->hasFocus());
}

// A real box takes the activation from the window, and with no window
// manager to hand it back none is active once the box closes. A press on a
// button gives it the focus first (the release then goes to the box), so each
// press must meet the check again.
TEST_F(Comandos, EveryPressOnAButtonLeavingAnInvalidEditMeetsTheCheck) {
  QWidget caixa;
  conf->show();
  // The upload request of the first show.
  ASSERT_EQ(linha.Read(4, 2s).size(), 4u);
  for (const char* texto : {"0", ""}) {
    SCOPED_TRACE(texto);
    QApplication::setActiveWindow(conf.get());
    conf->Edit4->setFocus();
    ASSERT_TRUE(conf->Edit4->hasFocus());
    conf->Edit4->setText(texto);
    dialogos.Clear();
    for (int vez = 1; vez <= 2; ++vez) {
      SCOPED_TRACE(vez);
      dialogos.Answer(vcl::mrOk, ComoUmaCaixaReal(caixa));
      conf->PbFeFreq->setFocus(Qt::MouseFocusReason);
      ASSERT_EQ(dialogos.shown().size(), static_cast<std::size_t>(vez));
      EXPECT_TRUE(QuandoFor([&] { return conf->Edit4->hasFocus(); }));
    }
  }
  EXPECT_EQ(linha.Read(1, 100ms), "");
}

// What the screen shows of a button as the focus comes and goes: a click
// and the send that moves the focus on leave it as it was; the keyboard
// brings its focus frame, and takes it away.
TEST_F(Comandos, AButtonShowsTheFocusOnlyWhenTheKeyboardMovedIt) {
  conf->show();
  QApplication::setActiveWindow(conf.get());
  QPushButton* botao = conf->PbLarguraCalha;
  const auto naTela = [&] {
    QApplication::processEvents();
    const QRect area(botao->mapTo(conf.get(), QPoint(0, 0)), botao->size());
    return QGuiApplication::primaryScreen()->grabWindow(conf->winId()).toImage().copy(area);
  };
  const auto tecla = [](Qt::Key qual, Qt::KeyboardModifiers modificadores) {
    QKeyEvent evento(QEvent::KeyPress, qual, modificadores);
    QApplication::sendEvent(QApplication::focusWidget(), &evento);
  };
  const QImage comoEra = naTela();

  botao->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(naTela(), comoEra);
  botao->click();
  ASSERT_TRUE(conf->REditor->hasFocus());
  EXPECT_EQ(naTela(), comoEra);

  botao->setFocus(Qt::MouseFocusReason);
  tecla(Qt::Key_Tab, Qt::NoModifier);
  tecla(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(botao->hasFocus());
  EXPECT_NE(naTela(), comoEra);
  tecla(Qt::Key_Tab, Qt::NoModifier);
  ASSERT_FALSE(botao->hasFocus());
  EXPECT_EQ(naTela(), comoEra);
}

TEST_F(Comandos, ApagaEcoEmptiesEveryEchoAndNothingElse) {
  conf->AwaitingReply = true;
  std::string resposta = Bytes({0x00, 0x0A, 0x00, 0x02, 0x00, 0x16, 0x00, 0x05, 0x00, 0x20,
                                0x00, 0x7B, 0x00, 0x29, 0x01, 0x00, 0x00, 0x14, 0x00, 0x01}) +
                         Bytes({0x00, 0x26, 'T', 'e', 'm', 'p', 0x00, 0x27, 'm', '3', ' ', ' '});
  conf->RecebeParametros(resposta);
  ASSERT_EQ(Utf8(conf->EdEcoArea->text()), "5");
  int mudancas = 0;
  QObject::connect(conf->EdEcoTipoLeitura, &QLineEdit::textChanged, [&] { ++mudancas; });

  conf->PbApagaEco->click();
  for (QObject* componente : conf->Components()) {
    auto* edit = qobject_cast<QLineEdit*>(componente);
    if (edit && vcl::Tag(edit) >= 100) {
      EXPECT_TRUE(edit->text().isEmpty()) << Utf8(edit->objectName());
    }
  }
  EXPECT_TRUE(uni->EdEcoGrandezaAbrev->text().isEmpty());
  EXPECT_TRUE(uni->EdEcoUnidade->text().isEmpty());
  EXPECT_EQ(mudancas, 1);
  EXPECT_EQ(Utf8(conf->EdVersao->text()), "1.2.3");
  EXPECT_EQ(tab->Celula(1, 2), "256");
  EXPECT_PRED2(MesmoMatiz, CorZera(), kVerde);
  EXPECT_EQ(Utf8(conf->Edit44->text()), "1");
}

TEST_F(Comandos, AReplyStopsTheTimeOutAndOneDuringItsBoxIsStillDecoded) {
  const std::string resposta = Bytes({0x00, 0x10, 0x00, 0x96});
  const auto chega = [&] {
    linha.Write(resposta);
    ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 4; }));
    clock.Advance(100);
  };

  conf->PbFeFreq->click();
  ASSERT_EQ(linha.Read(4, 2s).size(), 4u);
  clock.Advance(1500);
  chega();
  EXPECT_EQ(Utf8(conf->EdEcoFeFreq->text()), "150");
  clock.Advance(3000);
  EXPECT_TRUE(dialogos.shown().empty());

  // Late: the reply comes while "Timeout na recepção" is up.
  conf->PbFeFreq->click();
  ASSERT_EQ(linha.Read(4, 2s).size(), 4u);
  EXPECT_TRUE(conf->EdEcoFeFreq->text().isEmpty());
  dialogos.Answer(vcl::mrOk, chega);
  clock.Advance(2000);
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
  EXPECT_EQ(Utf8(conf->EdEcoFeFreq->text()), "150");
  EXPECT_FALSE(conf->AwaitingReply);
}

std::vector<int> Codigos(const std::vector<std::string>& quadros) {
  std::vector<int> codigos;
  for (const auto& quadro : quadros) codigos.push_back(static_cast<unsigned char>(quadro.at(1)));
  return codigos;
}

// Parameter frames that left back to back, one by one.
std::vector<std::string> Divide(const std::string& quadros) {
  std::vector<std::string> partes;
  for (std::size_t i = 0; i + 4 <= quadros.size(); i += 4) partes.push_back(quadros.substr(i, 4));
  return partes;
}

class Download : public Comandos {
 protected:
  // Parameter frames, then the three text frames.
  std::vector<std::string> Quadros(std::size_t quantos) {
    return QuadrosDaSequencia(
        quantos, [](std::size_t i) -> std::size_t { return i < 21 ? 4 : (i == 21 ? 18 : 6); });
  }
};

TEST_F(Download, SendsEveryParameterThenTheNamesPacedAndStops) {
  conf->EdCalhaParshall->setText("7.5");
  conf->Edit8->setText("");
  conf->Edit13->setText("abc");
  uni->Edit2->setText(QString::fromUtf8("°F"));
  uni->MarcaNomesDefinidos();
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  EXPECT_EQ(dialogos.Texts(),
            std::vector<std::string>{std::string(kConfirmaDownload) +
                                     "\r\n\r\nOs valores do instrumento não foram lidos (UpLoad)."
                                     "\r\n\r\nVão também os textos de unidades: \"Temperatura\", "
                                     "\"°F\", \"C\"."});

  const auto quadros = Quadros(24);
  EXPECT_EQ(Codigos(quadros), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23,
                                                24, 25, 26, 28, 27, 29, 30, 31, 33, 37, 38, 39}));
  EXPECT_EQ(Hex(quadros[1]), "00 0B 00 4B ");   // 7.5 goes out as 75
  EXPECT_EQ(Hex(quadros[8]), "00 12 00 00 ");   // an empty edit as 0
  EXPECT_EQ(Hex(quadros[15]), "00 1C 03 E8 ");  // the K factors as 1000
  EXPECT_EQ(Hex(quadros[16]), "00 1B 03 E8 ");
  EXPECT_EQ(Hex(quadros[17]), "00 1D 00 00 ");  // not a number: 0
  EXPECT_EQ(quadros[21], std::string("\0\x25", 2) + "Temperatura     ");
  EXPECT_EQ(quadros[22], std::string("\0\x26\xDF"
                                     "F  ",
                                     6));
  EXPECT_EQ(quadros[23], std::string("\0\x27\xDF"
                                     "C  ",
                                     6));

  EXPECT_TRUE(conf->ProgressoDownload->isVisible() || !conf->isVisible());
  EXPECT_EQ(conf->ProgressoDownload->value(), 24);
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 24);
  EXPECT_FALSE(conf->ProgressoDownload->isHidden());
  clock.Advance(300);
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_TRUE(conf->ProgressoDownload->isHidden());
  EXPECT_FALSE(conf->TimerTx.Enabled());
  EXPECT_FALSE(conf->TimerTimeOutEco.Enabled());
  clock.Advance(5000);
  EXPECT_EQ(linha.Read(1, 100ms), "");
}

TEST_F(Download, NoLeavesTheQueueAndSendsNothing) {
  quorix::DownloadQueue[1].Codigo = 55;
  dialogos.Answer(vcl::mrNo);
  conf->PbDownLoad->click();
  clock.Advance(1000);
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_EQ(quorix::DownloadQueue[1].Codigo, 55);
  EXPECT_FALSE(conf->TimerTx.Enabled());
}

// A name with a character the instrument has no byte for would go out as
// "?" among good frames: the download is refused whole, naming it.
TEST_F(Download, ANameOutsideTheCodePageRefusesTheWholeDownload) {
  quorix::DownloadQueue[1].Codigo = 55;
  uni->Edit3->setText(QString::fromUtf8("m\u00B3/\u20AC"));
  uni->MarcaNomesDefinidos();
  dialogos.Answer(vcl::mrYes);
  dialogos.Answer(vcl::mrOk);
  conf->PbDownLoad->click();
  ASSERT_EQ(dialogos.Texts().size(), 2u);
  EXPECT_EQ(dialogos.Texts()[1],
            "O caractere \"\u20AC\" (U+20AC) não existe no código de caracteres do Quorix.\r\n"
            "O DownLoad não foi feito.");
  clock.Advance(1000);
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_EQ(quorix::DownloadQueue[1].Codigo, 55);
  EXPECT_FALSE(conf->TimerTx.Enabled());
}

TEST_F(Download, ANewDownloadWhileOneRunsStartsAgainAndUnansweredFramesTimeOut) {
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  EXPECT_EQ(Codigos(Quadros(3)), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(conf->ProgressoDownload->value(), 3);
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  // The running timers carry on with the refilled queue: its first entry
  // leaves at the next firing of the sending timer.
  clock.Advance(100);
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 0A 00 01 ");
  EXPECT_EQ(conf->ProgressoDownload->value(), 1);

  // Nobody answers: the time-out runs from the first unanswered frame
  // (sent at 100 ms) and the sequence goes on while its box is open.
  dialogos.Clear();
  clock.Advance(1299);
  EXPECT_EQ(Codigos(Divide(linha.Read(16, 2s))), (std::vector<int>{11, 12, 13, 14}));
  EXPECT_TRUE(dialogos.shown().empty());
  std::vector<std::string> durante;
  dialogos.Answer(vcl::mrOk, [&] {
    clock.Advance(300);
    durante.push_back(linha.Read(4, 2s));
  });
  clock.Advance(1);
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
  EXPECT_EQ(Codigos(durante), std::vector<int>{15});
  // The frame sent while the box was open armed the time-out anew.
  EXPECT_TRUE(conf->TimerTimeOut.Enabled());
}

}  // namespace
