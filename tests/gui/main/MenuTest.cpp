// The main window's menu bar: each entry and its shortcut do what the
// button does, and the status text follows the port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "Janelas.h"
#include "Versao.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

class Menu : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }
  // Shows the window as the technician sees it, with the focus in it, and
  // takes the upload request its first show sends.
  void Mostra() {
    conf->show();
    QApplication::setActiveWindow(conf.get());
    ASSERT_TRUE(QuandoFor([&] { return QApplication::activeWindow() == conf.get(); }));
    ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  }
  // What a press of `tecla` sends, and what a click of `botao` sends.
  void MesmoEnvio(QKeySequence tecla, QPushButton* botao, std::size_t tamanho) {
    SCOPED_TRACE(Utf8(tecla.toString()));
    QTest::keyClick(conf.get(), tecla[0].key(), tecla[0].keyboardModifiers());
    const std::string pelaTecla = linha.Read(tamanho, 2s);
    botao->click();
    const std::string peloBotao = linha.Read(tamanho, 2s);
    EXPECT_EQ(peloBotao.size(), tamanho);
    EXPECT_EQ(Hex(pelaTecla), Hex(peloBotao));
  }
};

TEST_F(Menu, EntriesShowTheirShortcutsInTheirMenus) {
  struct Caso {
    const char* menu;
    const char* legenda;
    const char* atalho;
  };
  const Caso casos[] = {
      {"Arquivo", "Salva…", "Ctrl+S"},
      {"Arquivo", "Abre…", "Ctrl+O"},
      {"Arquivo", "Relatório…", "Ctrl+P"},
      {"Arquivo", "Sair", "Ctrl+Q"},
      {"Instrumento", "UpLoad", "F5"},
      {"Instrumento", "DownLoad…", ""},
      {"Instrumento", "Apaga Eco", ""},
      {"Instrumento", "Zera totalizador…", ""},
      {"Instrumento", "Valor inst.", "F7"},
      {"Instrumento", "Totalizado", "F8"},
      {"Instrumento", "Tabela", "Ctrl+T"},
      {"Instrumento", "Unidades", "Ctrl+U"},
      {"Instrumento", "Procurar instrumento…", ""},
      {"Ferramentas", "Porta serial…", ""},
      {"Ferramentas", "Salvar tráfego…", ""},
      {"Ajuda", "Sobre o Configurador Quorix", ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.legenda);
    QAction* acao = conf->AcaoDoMenu(caso.legenda);
    ASSERT_NE(acao, nullptr);
    EXPECT_EQ(acao->shortcut().toString(QKeySequence::PortableText), caso.atalho);
    // The menu it stands in, without its mnemonic.
    bool achado = false;
    for (QAction* titulo : conf->MenuPrincipal->actions()) {
      if (titulo->menu() && titulo->menu()->actions().contains(acao)) {
        EXPECT_EQ(Utf8(titulo->text().remove('&')), caso.menu);
        achado = true;
      }
    }
    EXPECT_TRUE(achado);
  }
}

TEST_F(Menu, EveryEntryHasItsOwnLetterInItsMenu) {
  for (QAction* titulo : conf->MenuPrincipal->actions()) {
    if (!titulo->menu()) continue;
    SCOPED_TRACE(Utf8(titulo->text()));
    QString letras;
    for (const QAction* acao : titulo->menu()->actions()) {
      if (acao->isSeparator()) continue;
      const QString texto = acao->text();
      const qsizetype marca = texto.indexOf('&');
      ASSERT_GE(marca, 0) << Utf8(texto);
      const QChar letra = texto[marca + 1].toLower();
      EXPECT_FALSE(letras.contains(letra)) << Utf8(texto);
      letras += letra;
    }
  }
}

TEST_F(Menu, ShortcutsSendWhatTheirButtonsSend) {
  Mostra();
  MesmoEnvio(Qt::Key_F5, conf->PbLeitura, 4);
  MesmoEnvio(Qt::Key_F7, conf->PbInst, 8);
  MesmoEnvio(Qt::Key_F8, conf->PbTotalizador, 8);
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Menu, AnEntryDoesNothingWhileItsButtonIsDisabled) {
  Mostra();
  // A transducer without a full scale leaves nothing to read.
  conf->PbInst->setEnabled(false);
  QTest::keyClick(conf.get(), Qt::Key_F7);
  conf->AcaoDoMenu("Valor inst.")->trigger();
  EXPECT_EQ(linha.Read(1, 100ms), "");
  // The menu shows it so.
  for (QAction* titulo : conf->MenuPrincipal->actions()) {
    if (titulo->menu() && titulo->menu()->actions().contains(conf->AcaoDoMenu("Valor inst."))) {
      emit titulo->menu()->aboutToShow();
    }
  }
  EXPECT_FALSE(conf->AcaoDoMenu("Valor inst.")->isEnabled());
  EXPECT_TRUE(conf->AcaoDoMenu("Totalizado")->isEnabled());
}

TEST_F(Menu, EntriesThatAskAskAsTheirButtonsDo) {
  dialogos.Answer(vcl::mrNo);
  conf->AcaoDoMenu("DownLoad…")->trigger();
  dialogos.Answer(vcl::mrNo);
  conf->AcaoDoMenu("Zera totalizador…")->trigger();
  ASSERT_EQ(dialogos.shown().size(), 2u);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);
  EXPECT_NE(dialogos.shown()[0].text.find("Confirma a operação de DownLoad?"), std::string::npos);
  EXPECT_NE(dialogos.shown()[1].text.find("Zera totalizador parcial?"), std::string::npos);
  // Both were refused: nothing went out.
  EXPECT_EQ(linha.Read(1, 100ms), "");
}

TEST_F(Menu, TableShortcutOpensTheTableAndQuitClosesTheWindowAndThePort) {
  Mostra();
  QTest::keyClick(conf.get(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(tab->isVisible());
  tab->hide();
  QApplication::setActiveWindow(conf.get());
  ASSERT_TRUE(QuandoFor([&] { return QApplication::activeWindow() == conf.get(); }));
  QTest::keyClick(conf.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(conf->isVisible());
  EXPECT_FALSE(conf->ComPort.Connected());
}

TEST_F(Menu, AboutNamesTheVersionsAndTheLibraries) {
  conf->AcaoDoMenu("Sobre o Configurador Quorix")->trigger();
  ASSERT_EQ(dialogos.shown().size(), 1u);
  const std::string& texto = dialogos.shown()[0].text;
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtInformation);
  for (const std::string& parte : {std::string(quorix::kVersaoPrograma), std::string(qVersion()),
                                   std::string("LGPL"), std::string("libsodium")}) {
    EXPECT_NE(texto.find(parte), std::string::npos) << parte << " in " << texto;
  }
}

TEST_F(Menu, StatusNamesThePortItsDeviceSpeedAndFrame) {
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + linha.SlavePath() + " · 2400 8N1");

  // Settings that reach the port through a reopen show at once.
  conf->ComPort.Close();
  conf->ComPort.BaudRate = br9600;
  conf->ComPort.Parity->Bits = prEven;
  conf->ComPort.Open();
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + linha.SlavePath() + " · 9600 8E1");
}

TEST_F(Menu, ALongDeviceNameLeavesTheStatusWithinTheBarAndItsStateInSight) {
  const std::string longo =
      pasta.Path() +
      "/usb-FTDI_FT232R_USB_UART_A10KQ3XZ-if00-port0-serial-do-painel-de-medicao-da-calha";
  ASSERT_EQ(symlink(linha.SlavePath().c_str(), longo.c_str()), 0);
  Destroi();
  Cria(longo);
  conf->show();
  ASSERT_TRUE(QuandoFor([&] { return conf->LabelStatus->isVisible(); }));
  QApplication::processEvents();
  const QRect lugar = conf->LabelStatus->geometry();

  EXPECT_LE(lugar.right(), conf->MenuPrincipal->width());
  for (QAction* titulo : conf->MenuPrincipal->actions()) {
    EXPECT_FALSE(conf->MenuPrincipal->actionGeometry(titulo).intersects(lugar))
        << Utf8(titulo->text());
  }
  // The text drawn loses its middle, not its end.
  const QFontMetrics medida = conf->LabelStatus->fontMetrics();
  const QString escrito = medida.elidedText(conf->LabelStatus->text(), Qt::ElideMiddle,
                                            conf->LabelStatus->contentsRect().width());
  EXPECT_TRUE(escrito.startsWith("COM1")) << Utf8(escrito);
  EXPECT_TRUE(escrito.endsWith("2400 8N1")) << Utf8(escrito);
  EXPECT_NE(escrito, conf->LabelStatus->text()) << "the path is long enough to lose its middle";
  EXPECT_EQ(conf->LabelStatus->toolTip(), conf->LabelStatus->text());
}

TEST_F(Menu, StatusSaysSoWhenThePortDidNotOpen) {
  Destroi();
  dialogos.Clear();
  Cria(pasta.Path() + "/nenhum");
  EXPECT_EQ(Utf8(conf->LabelStatus->text()), "COM1 · " + pasta.Path() + "/nenhum · não abriu");
}

}  // namespace
