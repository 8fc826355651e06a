// The main window without a mouse: the Tab key's way through the controls
// in the order they stand on the screen, and an Alt letter for each button.
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "Catalogo.h"
#include "ConfQuorix.h"
#include "Mnemonicos.h"

namespace {

// The menus' titles are pressed with these.
constexpr char kLetrasDosMenus[] = "AIFJ";

}  // namespace

void TFrmConfVazao::OrdemTab() {
  EcosSemParadaDeTab();
  // Each parameter group's rows from the top, the button and then its edit.
  const auto linhas = [this](const char* titulo) {
    std::vector<QWidget*> controles;
    for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
      if (std::string_view(linha.grupo) != titulo) continue;
      controles.push_back(FindByTag<QPushButton>(linha.codigo));
      controles.push_back(FindByTag<QLineEdit>(linha.codigo));
    }
    return controles;
  };
  // Left to right, then top to bottom, each group whole: "Formato de
  // dados" and "Parâmetros" side by side, the folder and file controls
  // beside them, then "Modo display", "Linearização" and what lies below.
  const auto& grupos = quorix::kGruposCatalogo;
  std::vector<QWidget*> ordem = linhas(grupos[0].titulo);
  const std::vector<QWidget*> parametros = linhas(grupos[1].titulo);
  ordem.insert(ordem.end(), parametros.begin(), parametros.end());
  ordem.insert(ordem.end(), {DirLb, SelDrive, PbSalva, PbAbre});
  const std::vector<QWidget*> display = linhas(grupos[2].titulo);
  ordem.insert(ordem.end(), display.begin(), display.end());
  ordem.insert(ordem.end(), {PbAbreTabela, PbLinearizacao, EdFuncaoLin, PbZeroTot, PbLeitura,
                             PbDownLoad, PbApagaEco, REditor, PbUnidade, PbPorta, BitBtn1, PbInst,
                             Rg4a20Freq, Rg4a20Ma, PbTotalizador});
  vcl::OrdemTab(ordem);
}

void TFrmConfVazao::DefineMnemonicos() {
  // The commands first, the most used; then the parameter rows in the
  // order Tab visits them, as many as letters are left.
  std::vector<QPushButton*> botoes = {PbLeitura, PbDownLoad, PbApagaEco,    PbUnidade,
                                      PbPorta,   BitBtn1,    PbZeroTot,     PbSalva,
                                      PbAbre,    PbInst,     PbTotalizador, PbAbreTabela};
  for (const quorix::TLinhaCatalogo& linha : quorix::kCatalogo) {
    botoes.push_back(FindByTag<QPushButton>(linha.codigo));
  }
  std::vector<std::string> legendas;
  for (const QPushButton* botao : botoes) legendas.push_back(botao->text().toStdString());
  const std::vector<char> letras = quorix::Mnemonicos(legendas, kLetrasDosMenus);
  for (std::size_t i = 0; i < botoes.size(); ++i) {
    // Given as a shortcut rather than an "&" in the caption, which would
    // change the caption's text that the rest of the program and the files
    // know the button by.
    if (letras[i]) botoes[i]->setShortcut(QKeySequence(Qt::ALT | Qt::Key(letras[i])));
  }
}
