#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Catalogo.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "PtyLine.h"
#include "QtVcl.h"
#include "TabLinear.h"
#include "Timers.h"

#include "Janelas.h"

namespace {

using namespace quorix_test;

using namespace std::chrono_literals;
using quorix::kCatalogo;
using quorix::TLinhaCatalogo;

// A change to a widget's look, and the change back.
template <typename W>
struct Mudanca {
  const char* mudanca;
  std::function<void(W&)> aplica;
  std::function<void(W&)> desfaz;
};

// The window's style draws a group box's frame and title once and then
// copies the picture; a box whose title, state, size or font changed is
// drawn anew, never shown with the picture of before, and a box back as it
// was shows the picture it showed then.
TEST_F(Janelas, AGroupBoxShowsWhatItIsNowNotAPictureOfBefore) {
  Cria();
  QGroupBox caixa(QString::fromUtf8("Leituras modbus"));
  caixa.resize(200, 80);
  const QFont normal = caixa.font();
  QFont negrito = normal;
  negrito.setBold(true);
  const Mudanca<QGroupBox> mudancas[] = {
      {"the title", [](QGroupBox& b) { b.setTitle("Arquivo"); },
       [](QGroupBox& b) { b.setTitle(QString::fromUtf8("Leituras modbus")); }},
      {"disabled", [](QGroupBox& b) { b.setEnabled(false); },
       [](QGroupBox& b) { b.setEnabled(true); }},
      {"the size", [](QGroupBox& b) { b.resize(240, 90); },
       [](QGroupBox& b) { b.resize(200, 80); }},
      {"a bold font", [&](QGroupBox& b) { b.setFont(negrito); },
       [&](QGroupBox& b) { b.setFont(normal); }},
  };
  for (const auto& m : mudancas) {
    const QImage antes = caixa.grab().toImage();
    m.aplica(caixa);
    EXPECT_NE(caixa.grab().toImage(), antes) << m.mudanca;
    m.desfaz(caixa);
    EXPECT_EQ(caixa.grab().toImage(), antes) << m.mudanca;
  }
}

// The same for a text box's background and frame: in each state the box
// looks as a box drawn by the bare style looks, and as it looked before once
// back in a state it was in.
TEST_F(Janelas, ATextBoxShowsWhatItIsNowNotAPictureOfBefore) {
  Cria();
  std::unique_ptr<QStyle> semPinturas(QStyleFactory::create(QApplication::style()->name()));
  // A disabled box is filled in a shade of its own, so its look changes.
  QPalette paleta = QApplication::palette();
  paleta.setColor(QPalette::Disabled, QPalette::Base, QColor(200, 200, 200));
  QPalette outra = paleta;
  outra.setColor(QPalette::Base, QColor(255, 255, 200));
  const Mudanca<QLineEdit> mudancas[] = {
      {"disabled", [](QLineEdit& e) { e.setEnabled(false); },
       [](QLineEdit& e) { e.setEnabled(true); }},
      {"the size", [](QLineEdit& e) { e.resize(140, 30); },
       [](QLineEdit& e) { e.resize(100, 24); }},
      {"the palette", [&](QLineEdit& e) { e.setPalette(outra); },
       [&](QLineEdit& e) { e.setPalette(paleta); }},
  };
  auto novo = [&](QStyle* estilo) {
    auto edit = std::make_unique<QLineEdit>("123.4");
    edit->setPalette(paleta);
    if (estilo) edit->setStyle(estilo);
    edit->resize(100, 24);
    return edit;
  };
  const auto caixa = novo(nullptr);
  for (const auto& m : mudancas) {
    const QImage antes = caixa->grab().toImage();
    m.aplica(*caixa);
    const auto gemea = novo(semPinturas.get());
    m.aplica(*gemea);
    const QImage depois = caixa->grab().toImage();
    EXPECT_NE(depois, antes) << m.mudanca;
    EXPECT_EQ(depois, gemea->grab().toImage()) << m.mudanca;
    m.desfaz(*caixa);
    EXPECT_EQ(caixa->grab().toImage(), antes) << m.mudanca;
  }
}

TEST_F(Janelas, CatalogueRowsStandInTheWindowAsTheTableSays) {
  Cria();
  ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  ASSERT_TRUE(conf->ComPort.Connected());

  for (const TLinhaCatalogo& linha : kCatalogo) {
    SCOPED_TRACE(linha.botao);
    auto* botao = Controle<QPushButton>(linha.botao);
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(Utf8(botao->text()), linha.legenda);
    EXPECT_EQ(vcl::Tag(botao), linha.codigo);
    auto* grupo = qobject_cast<QGroupBox*>(botao->parentWidget());
    ASSERT_NE(grupo, nullptr);
    EXPECT_EQ(Utf8(grupo->title()), linha.grupo);
    EXPECT_EQ(Utf8(botao->toolTip()), linha.dica ? linha.dica : "");
    EXPECT_FALSE(botao->font().bold());

    auto* edit = Controle<QLineEdit>(linha.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(conf->FindByTag<QLineEdit>(linha.codigo), edit);
    EXPECT_EQ(Utf8(edit->text()), linha.padrao);
    EXPECT_EQ(Utf8(edit->property("Hint").toString()), linha.faixa);
    EXPECT_TRUE(edit->toolTip().isEmpty());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->parentWidget(), grupo);

    auto* eco = Controle<QLineEdit>(linha.eco);
    ASSERT_NE(eco, nullptr);
    EXPECT_EQ(conf->FindByTag<QLineEdit>(linha.codigo + 100), eco);
    EXPECT_TRUE(eco->isReadOnly());
    EXPECT_TRUE(eco->text().isEmpty());
    EXPECT_PRED2(MesmoMatiz, eco->palette().color(QPalette::Text), kVermelho);
    // The row reads button, value, echo from left to right on one line.
    EXPECT_LT(botao->geometry().right(), edit->x());
    EXPECT_LT(edit->geometry().right(), eco->x());
    EXPECT_EQ(edit->y(), eco->y());
  }
  EXPECT_EQ(conf->PbKFreq->width(), 201);
  EXPECT_EQ(conf->PbLinearizacao->width(), 181);
  EXPECT_EQ(conf->PbAbreTabela->size(), QSize(47, 22));
  EXPECT_EQ(conf->Edit30->y() + 22, conf->EdCalhaParshall->y());

  // Every scan in creation order meets code 28 before 27, while 27 stands
  // above 28.
  const auto& componentes = conf->Components();
  const auto posicao = [&](QObject* controle) {
    return std::find(componentes.begin(), componentes.end(), controle) - componentes.begin();
  };
  EXPECT_LT(posicao(conf->EdK420), posicao(conf->EdK));
  EXPECT_LT(posicao(conf->Edit9), posicao(conf->Edit2));
  EXPECT_LT(conf->EdK->y(), conf->EdK420->y());

  // The members are the named controls.
  const std::pair<QObject*, const char*> membros[] = {
      {conf->Edit30, "Edit30"},
      {conf->EdEcoTipoLeitura, "EdEcoTipoLeitura"},
      {conf->EdCalhaParshall, "EdCalhaParshall"},
      {conf->Edit33, "Edit33"},
      {conf->EdEcoUniTot, "EdEcoUniTot"},
      {conf->EdUnidadeEco, "EdUnidadeEco"},
      {conf->EdEcoPontoDecimal, "EdEcoPontoDecimal"},
      {conf->EdEcoUniVazao, "EdEcoUniVazao"},
      {conf->EdEcoFeFreq, "EdEcoFeFreq"},
      {conf->EdEcoFe4a20, "EdEcoFe4a20"},
      {conf->EdEcoArea, "EdEcoArea"},
      {conf->EdK, "EdK"},
      {conf->EdK420, "EdK420"},
      {conf->Edit2, "Edit2"},
      {conf->Edit9, "Edit9"},
      {conf->EdFuncaoLinEco, "EdFuncaoLinEco"},
      {conf->PbTipoLeitura, "PbTipoLeitura"},
      {conf->PbLinearizacao, "PbLinearizacao"}};
  for (const auto& [membro, nome] : membros) EXPECT_EQ(membro, Controle<QObject>(nome)) << nome;

  EXPECT_EQ(Utf8(conf->PbZeroTot->toolTip()), quorix::kDicaZeroTot);
  EXPECT_EQ(vcl::Tag(conf->PbZeroTot), 20);
  EXPECT_EQ(vcl::Tag(conf->PbLeitura), 255);
  EXPECT_PRED2(MesmoMatiz, conf->PbZeroTot->palette().color(QPalette::ButtonText), kVermelho);
}

TEST_F(Janelas, WindowAndCreationStepsSetTheirState) {
  Cria();
  ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  EXPECT_EQ(Utf8(conf->windowTitle()), "Quorix Config tool");
  // The menu bar stands outside the client area the controls are placed in.
  EXPECT_EQ(conf->Cliente->size(), QSize(784, 452));
  EXPECT_EQ(conf->Cliente->pos(), QPoint(0, conf->MenuPrincipal->height()));
  EXPECT_EQ(conf->size(), QSize(784, 452 + conf->MenuPrincipal->height()));
  EXPECT_EQ(conf->minimumSize(), conf->maximumSize());
  const Qt::WindowFlags flags = conf->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(conf->font().pixelSize(), 11);

  struct Grupo {
    QGroupBox* grupo;
    const char* titulo;
    QColor cor;
  };
  for (const Grupo& g : {Grupo{conf->GroupBox2, "Formato de dados", kVermelho},
                         Grupo{conf->GroupBox3, "Parâmetros", kVermelho},
                         Grupo{conf->GroupBox4, "Modo display", kVermelho},
                         Grupo{conf->GbLinear, "Linearização", kVermelho},
                         Grupo{conf->GroupBox7, "Leituras modbus", kVerde},
                         Grupo{conf->GroupBox6, "Arquivo", kVerde}}) {
    EXPECT_EQ(Utf8(g.grupo->title()), g.titulo);
    EXPECT_TRUE(g.grupo->font().bold()) << g.titulo;
    EXPECT_PRED2(MesmoMatiz, g.grupo->palette().color(QPalette::WindowText), g.cor) << g.titulo;
  }
  EXPECT_EQ(conf->LabelVAlorInst->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
  EXPECT_FALSE(conf->PbInst->font().bold());

  struct Temporizador {
    const vcl::TTimer& timer;
    vcl::Millis intervalo;
    bool ligado;
  };
  for (const Temporizador& t :
       {Temporizador{conf->TimerFimRx, 100, false}, Temporizador{conf->TimerTimeOut, 2000, false},
        Temporizador{conf->TimerTx, 100, false}, Temporizador{conf->TimerTimeOutEco, 200, false},
        Temporizador{conf->TimerPbZeraTot, 5000, false},
        Temporizador{conf->TimerTesteMulEscala, 1000, true}}) {
    EXPECT_EQ(t.timer.Interval(), t.intervalo) << t.timer.Name;
    EXPECT_EQ(t.timer.Enabled(), t.ligado) << t.timer.Name;
  }

  EXPECT_EQ(conf->StartDir, std::filesystem::current_path().string() + "\\");
  EXPECT_EQ(conf->ComPort.Directory, conf->StartDir);
  EXPECT_EQ(Utf8(conf->LabelVersao->text()), "Versão 2.0.0");
  EXPECT_EQ(Utf8(conf->Label2->text()), "de");
  EXPECT_EQ(Utf8(conf->DataVersao->text()), "07/08/2007");
  EXPECT_EQ(Utf8(conf->LabelNome->text()), "Configurador Quorix");
  // The branding panel names no web address the maker does not have.
  for (const QLabel* rotulo : conf->Panel2->findChildren<QLabel*>()) {
    for (const char* endereco : {"www.", "http", ".com"}) {
      EXPECT_FALSE(rotulo->text().contains(endereco)) << rotulo->objectName().toStdString();
    }
  }
  EXPECT_EQ(Utf8(conf->EdVersao->text()), "0.0.0");
  EXPECT_EQ(vcl::Tag(conf->EdVersao), 0);
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "00000000");
  EXPECT_TRUE(conf->EdValorTot->isHidden());
  EXPECT_EQ(conf->ScaleMulFreq, -1);
  EXPECT_EQ(conf->ScaleMul420, -1);
  EXPECT_EQ(conf->PbLeitura->toolTipDuration(), 25000);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
  EXPECT_EQ(conf->REditor->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// A failing creation step ends the steps, its message comes up in the error
// box, and the window is created and shown all the same.
TEST_F(Janelas, AFailedCreationStepSkipsTheRestAndTheWindowStillShows) {
  struct Caso {
    const char* nome;
    std::string dispositivo;
    std::string commCnf;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"port that cannot open", "/nonexistent/ttyQX", "", "Unable to open com port: "},
      {"unreadable Comm.Cnf", "", "x\r\n", "Invalid numeric input"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    if (!caso.commCnf.empty()) pasta.WriteFile("Comm.Cnf", caso.commCnf);
    Cria(caso.dispositivo);
    ASSERT_EQ(dialogos.shown().size(), 1u);
    EXPECT_TRUE(dialogos.shown()[0].isException);
    EXPECT_EQ(dialogos.shown()[0].text.rfind(caso.mensagem, 0), 0u) << dialogos.shown()[0].text;
    EXPECT_FALSE(conf->ComPort.Connected());

    // Only the tooltips the buttons had before the last step.
    for (const TLinhaCatalogo& linha : kCatalogo) {
      EXPECT_EQ(Utf8(Controle<QPushButton>(linha.botao)->toolTip()),
                linha.dicaInicial ? linha.dicaInicial : "")
          << linha.botao;
    }
    EXPECT_EQ(Utf8(conf->PbLarguraCalha->toolTip()), "7;240");
    EXPECT_EQ(Utf8(conf->PbFiltroFreq->toolTip()), "1;10");
    EXPECT_TRUE(conf->PbZeroTot->toolTip().isEmpty());
    EXPECT_NE(conf->PbLeitura->toolTipDuration(), 25000);

    // The upload request goes nowhere and ends in the time-out message.
    conf->show();
    EXPECT_TRUE(conf->isVisible());
    EXPECT_TRUE(conf->AwaitingReply);
    clock.Advance(2000);
    ASSERT_EQ(dialogos.shown().size(), 2u);
    EXPECT_EQ(dialogos.shown()[1].text, "Timeout na recepção");
    Destroi();
    std::filesystem::remove("Comm.Cnf");
  }
}

// The port and the device it stands for show in the tooltip of "Porta
// serial", brought up to date by every opening, a failed one included; the
// device comes from the start folder's Portas.Cnf wherever the current
// folder has gone.
TEST_F(Janelas, TheTooltipOfPortaSerialShowsThePortAndItsDevice) {
  Cria();
  const std::string dica = "Configura Porta serial\nPorta atual: COM1 em ";
  EXPECT_EQ(Utf8(conf->PbPorta->toolTip()), dica + linha.SlavePath());

  std::filesystem::current_path("/");
  PtyLine outra;
  pasta.MapPort("COM1", outra.SlavePath());
  conf->ComPort.Open();
  EXPECT_EQ(Utf8(conf->PbPorta->toolTip()), dica + outra.SlavePath());

  // The settings dialog reopens the port as it closes; the device is gone.
  const std::string sumido = pasta.Path() + "/ttySumido";
  pasta.MapPort("COM1", sumido);
  QTimer::singleShot(0, [] {
    if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialogo->reject();
    }
  });
  conf->PbPorta->click();
  EXPECT_EQ(Utf8(conf->PbPorta->toolTip()), dica + sumido + " (não abriu)");
  ASSERT_EQ(dialogos.shown().size(), 1u);
  const std::string& texto = dialogos.shown()[0].text;
  EXPECT_EQ(texto.rfind("Unable to open com port: 2\nCOM1 (" + sumido + ", linha 1 de " +
                            pasta.Path() + "/Portas.Cnf): o dispositivo não existe",
                        0),
            0u)
      << texto;
}

TEST_F(Janelas, FirstShowSendsTheUploadAndTheReplyIsHandledOnceAfterSilence) {
  Cria();
  conf->show();
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  EXPECT_TRUE(conf->AwaitingReply);
  EXPECT_TRUE(conf->TimerTimeOut.Enabled());

  // The reply comes in two pieces less than 100 ms apart.
  linha.Write(Bytes({0x00, 0x0A, 0x00, 0x02}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 4; }));
  clock.Advance(60);
  linha.Write(Bytes({0x00, 0x10, 0x00, 0x96}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 8; }));
  clock.Advance(99);
  EXPECT_TRUE(conf->EdEcoTipoLeitura->text().isEmpty());
  clock.Advance(1);
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "2");
  EXPECT_EQ(Utf8(conf->EdEcoFeFreq->text()), "150");
  EXPECT_FALSE(conf->AwaitingReply);
  EXPECT_FALSE(conf->TimerTimeOut.Enabled());
  EXPECT_FALSE(conf->TimerFimRx.Enabled());
  EXPECT_TRUE(conf->RxBuffer.empty());
  // The monitor starts with one empty line, which the first send leaves
  // above its own.
  EXPECT_EQ(conf->Monitor.TextoLinha(1), "0 255 0 123 (Tx)");
  EXPECT_EQ(conf->Monitor.TextoLinha(2), "0 10 0 2 0 16 0 150 ");

  clock.Advance(3000);
  EXPECT_TRUE(dialogos.shown().empty());

  // Closing the window closes the port.
  conf->close();
  EXPECT_FALSE(conf->ComPort.Connected());
}

TEST_F(Janelas, ButtonsSendTheFrameOfTheirEdit) {
  Cria();
  struct Caso {
    const char* edit;
    const char* texto;
    const char* botao;
    std::string quadro;
  };
  const Caso casos[] = {
      {"Edit4", "150", "PbFeFreq", Bytes({0x00, 0x10, 0x00, 0x96})},
      {"EdK", "1.5", "PbKFreq", Bytes({0x00, 0x1B, 0x00, 0x0F})},
      {"EdK420", "1.000", "PbK420", Bytes({0x00, 0x1C, 0x03, 0xE8})},
      {"Edit34", "", "PbUnidadeTot", Bytes({0x00, 0x0C, 0x00, 0x7B})},
      {"EdCalhaParshall", "7.5", "PbLarguraCalha", Bytes({0x00, 0x0B})},
      {"Edit49", "70000", "PbLimiteHi", Bytes({0x00, 0x18, 0x11, 0x70})},
      {"EdFuncaoLin", "2", "PbLinearizacao", Bytes({0x00, 0x21, 0x00, 0x02})},
      {nullptr, nullptr, "PbZeroTot", Bytes({0x00, 0x14, 0x00, 0x01})},
      {nullptr, nullptr, "PbLeitura", Bytes({0x00, 0xFF, 0x00, 0x7B})},
  };
  for (const Caso& caso : casos) {
    if (caso.edit) Controle<QLineEdit>(caso.edit)->setText(caso.texto);
    Controle<QPushButton>(caso.botao)->click();
    EXPECT_EQ(Hex(linha.Read(caso.quadro.size(), 2s)), Hex(caso.quadro)) << caso.botao;
  }
  // The table window's "UpLoad" goes through the same frame step.
  conf->PbConfigClick(tab->PbUpLoad);
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FE 00 7B ");
  EXPECT_EQ(linha.Read(1, 200ms), "");
}

TEST_F(Janelas, ReplyRecordsReachTheThreeWindows) {
  Cria();
  conf->AwaitingReply = true;
  std::string resposta = Bytes({0x00, 0x0A, 0x00, 0x02,     // echo of 10
                                0x00, 0x1B, 0x03, 0xE8,     // K of 27
                                0x00, 0x1C, 0x01, 0xF4,     // K of 28
                                0x00, 0x20, 0x00, 0x7B,     // firmware version
                                0x00, 0x29, 0x01, 0x00,     // flow of cell 1
                                0x00, 0x47, 0x00, 0x09,     // flow of cell 16
                                0x00, 0x46, 0x00, 0x2A,     // frequency of cell 16
                                0x00, 0x14, 0x00, 0x01}) +  // totaliser zeroed
                         std::string("\0\x25", 2) +
                         "Vazao  total" + std::string(4, '\0') +
                         Bytes({0x00, 0x26, 0xDF, 'C', ' ', ' '}) +
                         Bytes({0x00, 0x27, ' ', 0xDF, 'C', ' '}) + Bytes({0x00, 0x10, 0x00});
  conf->RecebeParametros(resposta);
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "2");
  EXPECT_EQ(Utf8(conf->Edit30->text()), "1");  // the value edit is not the echo
  EXPECT_EQ(Utf8(conf->Edit2->text()), "1.000");
  EXPECT_EQ(Utf8(conf->Edit9->text()), ".500");
  EXPECT_EQ(Utf8(conf->EdVersao->text()), "1.2.3");
  EXPECT_EQ(tab->Celula(1, 2), "256");
  EXPECT_EQ(tab->Celula(1, 1), "0");
  EXPECT_EQ(tab->Celula(16, 2), "9");
  EXPECT_EQ(tab->Celula(16, 1), "42");
  EXPECT_PRED2(MesmoMatiz, conf->PbZeroTot->palette().color(QPalette::ButtonText), kVerde);
  EXPECT_EQ(vcl::Bytes(uni->EdEcoGrandeza->text()), "Vazaototal");
  // The display's degree sign, byte 0xDF, reads as one.
  EXPECT_EQ(Utf8(uni->EdEcoGrandezaAbrev->text()), "°C");
  EXPECT_EQ(vcl::Bytes(uni->EdEcoUnidade->text()), "C");
  EXPECT_EQ(Hex(resposta), "00 10 00 ");

  // Codes with no destination change nothing.
  std::vector<QString> antes;
  for (QLineEdit* edit : conf->findChildren<QLineEdit*>()) antes.push_back(edit->text());
  std::string semDestino =
      Bytes({0x00, 0x13, 0x00, 0x05, 0x00, 0x22, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05});
  conf->RecebeParametros(semDestino);
  std::vector<QString> depois;
  for (QLineEdit* edit : conf->findChildren<QLineEdit*>()) depois.push_back(edit->text());
  EXPECT_EQ(antes, depois);

  std::string naoZerado = Bytes({0x00, 0x14, 0x00, 0x00});
  conf->RecebeParametros(naoZerado);
  EXPECT_PRED2(MesmoMatiz, conf->PbZeroTot->palette().color(QPalette::ButtonText), kVermelho);

  // With no request outstanding nothing is decoded and the reply stays.
  conf->AwaitingReply = false;
  std::string fora = Bytes({0x00, 0x0A, 0x00, 0x03});
  conf->RecebeParametros(fora);
  EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), "2");
  EXPECT_EQ(fora.size(), 4u);
}

TEST_F(Janelas, AnEchoAnnouncesOnlyANewValue) {
  Cria();
  int mudancas = 0;
  QObject::connect(conf->EdEcoTipoLeitura, &QLineEdit::textChanged, [&] { ++mudancas; });
  conf->AwaitingReply = true;
  for (const int valor : {2, 2, 3}) {
    std::string resposta = Bytes({0x00, 0x0A, 0x00, valor});
    conf->RecebeParametros(resposta);
  }
  EXPECT_EQ(mudancas, 2);
}

TEST_F(Janelas, TimeOutRunsFromTheFirstUnansweredRequest) {
  Cria();
  conf->Transmite(Bytes({0x00, 0x10, 0x00, 0x01}));
  clock.Advance(1500);
  conf->Transmite(Bytes({0x00, 0x10, 0x00, 0x02}));
  conf->ReadingInstant = true;
  bool aguardandoComCaixaAberta = false;
  bool leituraComCaixaAberta = true;
  dialogos.Answer(vcl::mrOk, [&] {
    aguardandoComCaixaAberta = conf->AwaitingReply;
    leituraComCaixaAberta = conf->ReadingInstant;
  });
  clock.Advance(499);
  EXPECT_TRUE(dialogos.shown().empty());
  clock.Advance(1);
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].text, "Timeout na recepção");
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbOK);
  EXPECT_TRUE(aguardandoComCaixaAberta);
  EXPECT_FALSE(leituraComCaixaAberta);
  EXPECT_FALSE(conf->AwaitingReply);
  EXPECT_FALSE(conf->TimerTimeOut.Enabled());
  clock.Advance(4000);
  EXPECT_EQ(dialogos.shown().size(), 1u);
}

TEST_F(Janelas, EndOfReplyDispatchesAndResetsTheLink) {
  Cria();
  struct Caso {
    const char* nome;
    bool aguardando;
    bool leituraModbus;
    const char* eco;
  };
  // A parameter reply after a Modbus request fails the CRC and is dropped;
  // bytes that nobody asked for are only shown.
  const Caso casos[] = {{"parameter reply", true, false, "2"},
                        {"after a Modbus request", true, true, ""},
                        {"nothing outstanding", false, false, ""}};
  // With no send in between, every reply is shown on the same line.
  std::string monitor;
  for (const Caso& caso : casos) {
    conf->EdEcoTipoLeitura->clear();
    conf->AwaitingReply = caso.aguardando;
    conf->ReadingTotal = caso.leituraModbus;
    conf->RxBuffer = Bytes({0x00, 0x0A, 0x00, 0x02});
    conf->TimerFimRxTimer();
    EXPECT_EQ(Utf8(conf->EdEcoTipoLeitura->text()), caso.eco) << caso.nome;
    EXPECT_FALSE(conf->AwaitingReply);
    EXPECT_FALSE(conf->ReadingTotal);
    EXPECT_TRUE(conf->RxBuffer.empty());
    monitor += "0 10 0 2 ";
    EXPECT_EQ(conf->Monitor.TextoLinha(conf->Monitor.Count() - 1), monitor) << caso.nome;
  }
}

TEST_F(Janelas, TableOpensBesideTheMainWindowNamesWindowBlocksIt) {
  Cria();
  EXPECT_FALSE(tab->testAttribute(Qt::WA_QuitOnClose));
  EXPECT_FALSE(uni->testAttribute(Qt::WA_QuitOnClose));
  EXPECT_TRUE(conf->testAttribute(Qt::WA_QuitOnClose));

  conf->PbAbreTabela->click();
  EXPECT_TRUE(tab->isVisible());
  EXPECT_EQ(tab->windowModality(), Qt::NonModal);

  bool modalAberta = false;
  QTimer::singleShot(0, [&] {
    modalAberta = uni->isVisible() && uni->windowModality() == Qt::ApplicationModal;
    uni->close();
  });
  conf->PbUnidade->click();
  EXPECT_TRUE(modalAberta);
  EXPECT_FALSE(uni->isVisible());
}

}  // namespace
