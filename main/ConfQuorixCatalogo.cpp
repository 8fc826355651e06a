// The parameter rows of the main window, built from the catalogue table, and
// the tooltips their buttons get at the end of creation.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "Catalogo.h"
#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Instrumento.h"
#include "NomesAcessiveis.h"

namespace {

using quorix::TLinhaCatalogo;

// The members that hold each row's controls, by code.
struct TMembrosLinha {
  std::uint8_t codigo;
  QPushButton* TFrmConfVazao::*botao;
  QLineEdit* TFrmConfVazao::*edit;
  QLineEdit* TFrmConfVazao::*eco;
};

using F = TFrmConfVazao;
const TMembrosLinha kMembros[] = {
    {10, &F::PbTipoLeitura, &F::Edit30, &F::EdEcoTipoLeitura},
    {11, &F::PbLarguraCalha, &F::EdCalhaParshall, &F::Edit33},
    {12, &F::PbUnidadeTot, &F::Edit34, &F::EdEcoUniTot},
    {13, &F::PbFiltroFreq, &F::EdUnidade, &F::EdUnidadeEco},
    {14, &F::PbFiltro420, &F::EdPontoDecimal, &F::EdEcoPontoDecimal},
    {15, &F::PbUnidadeVazao, &F::Edit1, &F::EdEcoUniVazao},
    {16, &F::PbFeFreq, &F::Edit4, &F::EdEcoFeFreq},
    {17, &F::PbFe420, &F::Edit6, &F::EdEcoFe4a20},
    {18, &F::PbColetorAberto, &F::Edit8, &F::Edit12},
    {21, &F::PbSetPointTot, &F::Edit42, &F::Edit43},
    {22, &F::PbAreaModBus, &F::Edit44, &F::EdEcoArea},
    {23, &F::PbLargPulso, &F::Edit46, &F::Edit47},
    {24, &F::PbLimiteHi, &F::Edit49, &F::Edit48},
    {25, &F::PbLimiteLow, &F::Edit50, &F::Edit51},
    {26, &F::PbDelayAlarme, &F::Edit52, &F::Edit53},
    {27, &F::PbKFreq, &F::EdK, &F::Edit2},
    {28, &F::PbK420, &F::EdK420, &F::Edit9},
    {29, &F::PbSaida4a20, &F::Edit13, &F::Edit14},
    {30, &F::PbGrupo, &F::Edit54, &F::Edit55},
    {31, &F::PbAlternancia, &F::Edit10, &F::Edit11},
    {33, &F::PbLinearizacao, &F::EdFuncaoLin, &F::EdFuncaoLinEco},
};

const TMembrosLinha& MembrosDoCodigo(std::uint8_t codigo) {
  for (const TMembrosLinha& membros : kMembros) {
    if (membros.codigo == codigo) return membros;
  }
  throw std::logic_error("catalogue row without members");
}

// Rows stand 22 pixels apart from the top of their group box.
constexpr int kTopoLinhas = 16;
constexpr int kPassoLinhas = 22;

struct TColunas {
  int botao, larguraBotao, edit, larguraEdit, eco, larguraEco;
};
constexpr TColunas kColunas{6, 201, 210, 41, 255, 41};
// Row 33 leaves room for the "Tabela" button at its left.
constexpr TColunas kColunasLinearizacao{56, 181, 240, 25, 268, 27};
constexpr int kTopoLinearizacao = 15;

}  // namespace

void TFrmConfVazao::CriaCatalogo() {
  QGroupBox* TFrmConfVazao::*const grupos[] = {&F::GroupBox2, &F::GroupBox3, &F::GroupBox4,
                                               &F::GbLinear};
  for (std::size_t i = 0; i < quorix::kGruposCatalogo.size(); ++i) {
    const quorix::TGrupoCatalogo& grupo = quorix::kGruposCatalogo[i];
    this->*grupos[i] =
        NovoGrupo(Cliente, grupo.nome, grupo.titulo,
                  {grupo.left, grupo.top, grupo.width, grupo.height}, QColor(255, 0, 0));
  }
  const auto grupoDe = [&](const TLinhaCatalogo& linha) {
    for (std::size_t i = 0; i < quorix::kGruposCatalogo.size(); ++i) {
      if (std::string_view(quorix::kGruposCatalogo[i].titulo) == linha.grupo)
        return this->*grupos[i];
    }
    throw std::logic_error("catalogue row without a group");
  };

  PbAbreTabela = NovoBotao(GbLinear, "PbAbreTabela", 0, "Tabela", {6, kTopoLinearizacao, 47, 22});
  PbAbreTabela->setToolTip(
      QString::fromUtf8("Abre a janela para as funções existentes de configuração da tabela"));

  for (const std::uint8_t codigo : quorix::kOrdemCriacao) {
    const TLinhaCatalogo& linha = *quorix::LinhaDoCodigo(codigo);
    const TMembrosLinha& membros = MembrosDoCodigo(codigo);
    QGroupBox* grupo = grupoDe(linha);
    const bool linearizacao = grupo == GbLinear;
    const TColunas& x = linearizacao ? kColunasLinearizacao : kColunas;
    const int y = linearizacao ? kTopoLinearizacao : kTopoLinhas + kPassoLinhas * linha.linha;

    QPushButton* botao =
        NovoBotao(grupo, linha.botao, codigo, linha.legenda, {x.botao, y, x.larguraBotao, 22});
    if (linha.dicaInicial) botao->setToolTip(QString::fromUtf8(linha.dicaInicial));
    this->*membros.botao = botao;

    QLineEdit* edit =
        NovoEdit(grupo, linha.edit, codigo, linha.padrao, {x.edit, y + 1, x.larguraEdit, 21},
                 quorix::NomeDoValor(linha.legenda));
    // The range is validation data only: kept where the entry check reads
    // it, never shown as a tooltip.
    edit->setProperty("Hint", QString::fromUtf8(linha.faixa));
    this->*membros.edit = edit;

    QLineEdit* eco = NovoEdit(grupo, linha.eco, codigo + 100, "", {x.eco, y + 1, x.larguraEco, 21},
                              quorix::NomeDoEco(linha.legenda));
    eco->setReadOnly(true);
    vcl::DefineCor(eco, QPalette::Text, QColor(255, 0, 0));
    this->*membros.eco = eco;
  }
}

void TFrmConfVazao::AtribuiDicas() {
  for (const TLinhaCatalogo& linha : quorix::kCatalogo) {
    if (linha.dica)
      (this->*MembrosDoCodigo(linha.codigo).botao)->setToolTip(QString::fromUtf8(linha.dica));
  }
  PbZeroTot->setToolTip(QString::fromUtf8(quorix::kDicaZeroTot));
}
