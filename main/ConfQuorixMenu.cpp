// The main window's menu bar and its status text. An entry with a button
// clicks it, so the entry and its button cannot drift apart (a disabled
// button does nothing from the menu either); an entry without a button
// runs a handler of its own.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <string>

#include "ConfQuorix.h"
#include "Dialogs.h"
#include "LeiturasContinuas.h"
#include "MonitorView.h"
#include "QtVcl.h"
#include "ResumoLinha.h"
#include "RotuloStatus.h"
#include "Versao.h"

namespace {

using F = TFrmConfVazao;

struct TEntradaMenu {
  // The menu's title with its Alt mnemonic.
  const char* menu;
  // nullptr: a separator.
  const char* legenda;
  // In QKeySequence's portable form; "" for none.
  const char* atalho;
  // The button the entry clicks, or else the handler it runs.
  QPushButton* F::*botao;
  void (*acao)(F&);
};

// The menus appear in the order of their first entry, and each menu's
// entries in table order: a new entry is one line here.
constexpr TEntradaMenu kEntradas[] = {
    {"&Arquivo", "Salva…", "Ctrl+S", &F::PbSalva, nullptr},
    {"&Arquivo", "Abre…", "Ctrl+O", &F::PbAbre, nullptr},
    {"&Arquivo", "Relatório…", "Ctrl+P", nullptr, [](F& f) { f.RelatorioClick(); }},
    {"&Arquivo", nullptr, "", nullptr, nullptr},
    {"&Arquivo", "Sair", "Ctrl+Q", nullptr, [](F& f) { f.SairClick(); }},
    {"&Instrumento", "UpLoad", "F5", &F::PbLeitura, nullptr},
    // The download still asks before it sends; no single key starts it.
    {"&Instrumento", "DownLoad…", "", &F::PbDownLoad, nullptr},
    {"&Instrumento", "Apaga Eco", "", &F::PbApagaEco, nullptr},
    {"&Instrumento", "Copiar do instrumento", "", nullptr,
     [](F& f) { f.CopiaDoInstrumentoClick(); }},
    {"&Instrumento", "Zera totalizador…", "", &F::PbZeroTot, nullptr},
    {"&Instrumento", nullptr, "", nullptr, nullptr},
    {"&Instrumento", "Valor inst.", "F7", &F::PbInst, nullptr},
    {"&Instrumento", "Totalizado", "F8", &F::PbTotalizador, nullptr},
    {"&Instrumento", nullptr, "", nullptr, nullptr},
    {"&Instrumento", "Tabela", "Ctrl+T", &F::PbAbreTabela, nullptr},
    {"&Instrumento", "Unidades", "Ctrl+U", &F::PbUnidade, nullptr},
    {"&Instrumento", nullptr, "", nullptr, nullptr},
    {"&Instrumento", "Procurar instrumento…", "", nullptr,
     [](F& f) { f.ProcuraInstrumentoClick(); }},
    {"&Ferramentas", "Porta serial…", "", &F::PbPorta, nullptr},
    {"&Ferramentas", "Salvar tráfego…", "", nullptr, [](F& f) { f.Vista()->SalvaTrafego(); }},
    {"&Ferramentas", "Leituras contínuas…", "Ctrl+L", nullptr,
     [](F& f) { TFrmLeiturasContinuas::Abre(f); }},
    {"A&juda", "Sobre o Configurador Quorix", "", nullptr, [](F& f) { f.SobreClick(); }},
};

// The caption with an Alt letter: its first letter that no other entry of
// the menu has taken, so every entry is reached by a key once the menu is
// open.
QString ComMnemonico(const QString& legenda, const QMenu* menu) {
  QString usadas;
  for (const QAction* outra : menu->actions()) {
    const qsizetype marca = outra->text().indexOf('&');
    if (marca >= 0 && marca + 1 < outra->text().size())
      usadas += outra->text()[marca + 1].toLower();
  }
  for (qsizetype i = 0; i < legenda.size(); ++i) {
    const QChar letra = legenda[i];
    if (letra.isLetter() && letra.unicode() < 0x80 && !usadas.contains(letra.toLower())) {
      return legenda.left(i) + '&' + legenda.mid(i);
    }
  }
  return legenda;
}

TEstadoPorta EstadoDa(const TComPort& porta, bool perdida) {
  if (!porta.Connected()) return TEstadoPorta::Fechada;
  return perdida ? TEstadoPorta::Perdida : TEstadoPorta::Aberta;
}

}  // namespace

void TFrmConfVazao::CriaMenu() {
  MenuPrincipal = Add(new QMenuBar(this), "MenuPrincipal");
  MenuPrincipal->setAccessibleName("Menu principal");
  QMenu* menu = nullptr;
  for (const TEntradaMenu& entrada : kEntradas) {
    const QString titulo = QString::fromUtf8(entrada.menu);
    if (!menu || menu->title() != titulo) {
      menu = nullptr;
      for (QAction* existente : MenuPrincipal->actions()) {
        if (existente->menu() && existente->menu()->title() == titulo) menu = existente->menu();
      }
      if (!menu) menu = MenuPrincipal->addMenu(titulo);
    }
    if (!entrada.legenda) {
      menu->addSeparator();
      continue;
    }
    QAction* acao = menu->addAction(ComMnemonico(QString::fromUtf8(entrada.legenda), menu));
    acao->setShortcut(QKeySequence(QString::fromLatin1(entrada.atalho)));
    if (QPushButton* botao = entrada.botao ? this->*entrada.botao : nullptr) {
      vcl::On(acao, &QAction::triggered, this, [botao] { botao->click(); });
      // The menu shows what the button allows now.
      QObject::connect(menu, &QMenu::aboutToShow, acao,
                       [acao, botao] { acao->setEnabled(botao->isEnabled()); });
    } else {
      const auto executa = entrada.acao;
      vcl::On(acao, &QAction::triggered, this, [this, executa] { executa(*this); });
    }
  }

  // Over the bar's right end, in the room its menus leave (PoeStatus).
  LabelStatus = Add(new TRotuloStatus(this), "LabelStatus");
  LabelStatus->setAccessibleName(QString::fromUtf8("Estado da porta"));
  LabelStatus->setContentsMargins(8, 0, 8, 0);
  LabelStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QAction* TFrmConfVazao::AcaoDoMenu(const char* legenda) const {
  const QString procurada = QString::fromUtf8(legenda);
  for (QAction* titulo : MenuPrincipal->actions()) {
    if (!titulo->menu()) continue;
    for (QAction* acao : titulo->menu()->actions()) {
      if (QString(acao->text()).remove('&') == procurada) return acao;
    }
  }
  return nullptr;
}

std::string TFrmConfVazao::TextoStatus() const {
  const std::string quadro =
      ResumoQuadro(ComPort.BaudRate, ComPort.DataBits, ComPort.Parity->Bits, ComPort.StopBits);
  return ResumoPorta(ComPort.PortName(), ComPort.DeviceName(), quadro,
                     EstadoDa(ComPort, portaPerdida_));
}

void TFrmConfVazao::AtualizaStatus() {
  const QString texto = QString::fromStdString(TextoStatus());
  LabelStatus->setText(texto);
  LabelStatus->setToolTip(texto);
}

void TFrmConfVazao::PoeStatus() {
  int fimDosMenus = 0;
  for (QAction* titulo : MenuPrincipal->actions()) {
    fimDosMenus = std::max(fimDosMenus, MenuPrincipal->actionGeometry(titulo).right() + 1);
  }
  const QRect barra = MenuPrincipal->geometry();
  LabelStatus->setGeometry(fimDosMenus, barra.top(), barra.right() + 1 - fimDosMenus,
                           barra.height());
  LabelStatus->raise();
}

void TFrmConfVazao::SairClick() { close(); }

void TFrmConfVazao::SobreClick() {
  const std::string texto = std::string("Configurador Quorix, versão ") + quorix::kVersaoPrograma +
                            " de " + quorix::kDataPrograma + "\n\nQt " + qVersion() +
                            " (LGPL 3), Qt Widgets e Qt Gui.\nlibsodium (ISC), para a senha da "
                            "tabela de linearização.\nBiblioteca padrão de C++ do GCC (GPL 3 com "
                            "a exceção de biblioteca de execução do GCC).";
  vcl::MessageDlg(texto, vcl::TMsgDlgType::mtInformation, vcl::mbOK);
}
