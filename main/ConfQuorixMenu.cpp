// The main window's menu bar and its status text. Every entry runs the
// handler its button runs, so a menu entry and its button cannot drift
// apart; an entry without a button runs a handler of its own.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QtGlobal>
#include <cstring>
#include <string>

#include "ConfQuorix.h"
#include "Dialogs.h"
#include "LeiturasContinuas.h"
#include "MonitorView.h"
#include "QtVcl.h"
#include "ResumoLinha.h"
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
  void (*acao)(F&);
};

// The menus appear in the order of their first entry, and each menu's
// entries in table order: a new entry is one line here.
constexpr TEntradaMenu kEntradas[] = {
    {"&Arquivo", "Salva…", "Ctrl+S", [](F& f) { f.PbSalvaClick(); }},
    {"&Arquivo", "Abre…", "Ctrl+O", [](F& f) { f.PbAbreClick(); }},
    {"&Arquivo", "Relatório…", "Ctrl+P", [](F& f) { f.RelatorioClick(); }},
    {"&Arquivo", nullptr, "", nullptr},
    {"&Arquivo", "Sair", "Ctrl+Q", [](F& f) { f.SairClick(); }},
    {"&Instrumento", "UpLoad", "F5", [](F& f) { f.PbConfigClick(f.PbLeitura); }},
    // The download still asks before it sends; no single key starts it.
    {"&Instrumento", "DownLoad…", "", [](F& f) { f.PbDownLoadClick(); }},
    {"&Instrumento", "Apaga Eco", "", [](F& f) { f.PbApagaEcoClick(); }},
    {"&Instrumento", "Copiar do instrumento", "", [](F& f) { f.CopiaDoInstrumentoClick(); }},
    {"&Instrumento", "Zera totalizador…", "", [](F& f) { f.PbConfigClick(f.PbZeroTot); }},
    {"&Instrumento", nullptr, "", nullptr},
    {"&Instrumento", "Valor inst.", "F7", [](F& f) { f.PbInstClick(); }},
    {"&Instrumento", "Totalizado", "F8", [](F& f) { f.PbTotalizadorClick(); }},
    {"&Instrumento", nullptr, "", nullptr},
    {"&Instrumento", "Tabela", "Ctrl+T", [](F& f) { f.PbAbreTabelaClick(); }},
    {"&Instrumento", "Unidades", "Ctrl+U", [](F& f) { f.PbUnidadeClick(); }},
    {"&Instrumento", nullptr, "", nullptr},
    {"&Instrumento", "Procurar instrumento…", "", [](F& f) { f.ProcuraInstrumentoClick(); }},
    {"&Ferramentas", "Porta serial…", "", [](F& f) { f.PbPortaClick(); }},
    {"&Ferramentas", "Salvar tráfego…", "", [](F& f) { f.Vista()->SalvaTrafego(); }},
    {"&Ferramentas", "Leituras contínuas…", "Ctrl+L", [](F& f) { TFrmLeiturasContinuas::Abre(f); }},
    {"A&juda", "Sobre o Configurador Quorix", "", [](F& f) { f.SobreClick(); }},
};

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
    QAction* acao = menu->addAction(QString::fromUtf8(entrada.legenda));
    acao->setShortcut(QKeySequence(QString::fromLatin1(entrada.atalho)));
    const auto executa = entrada.acao;
    vcl::On(acao, &QAction::triggered, this, [this, executa] { executa(*this); });
  }

  LabelStatus = Add(new QLabel(MenuPrincipal), "LabelStatus");
  LabelStatus->setAccessibleName(QString::fromUtf8("Estado da porta"));
  LabelStatus->setContentsMargins(8, 0, 8, 0);
  MenuPrincipal->setCornerWidget(LabelStatus, Qt::TopRightCorner);
}

QAction* TFrmConfVazao::AcaoDoMenu(const char* legenda) const {
  const QString procurada = QString::fromUtf8(legenda);
  for (QAction* titulo : MenuPrincipal->actions()) {
    if (!titulo->menu()) continue;
    for (QAction* acao : titulo->menu()->actions()) {
      if (acao->text() == procurada) return acao;
    }
  }
  return nullptr;
}

void TFrmConfVazao::AtualizaStatus() {
  const std::string quadro =
      ResumoQuadro(ComPort.BaudRate, ComPort.DataBits, ComPort.Parity->Bits, ComPort.StopBits);
  const std::string texto = ResumoPorta(ComPort.PortName(), ComPort.DeviceName(), quadro,
                                        EstadoDa(ComPort, portaPerdida_));
  LabelStatus->setText(QString::fromUtf8(texto.c_str()));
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
