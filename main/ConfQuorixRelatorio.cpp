// The commissioning report: what the windows hold when it is asked for, laid
// out on A4 pages and saved as one PDF file.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "Arquivos.h"
#include "CaracteresQuorix.h"
#include "Catalogo.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Conferencia.h"
#include "Dialogs.h"
#include "LeiturasContinuas.h"
#include "QtVcl.h"
#include "Relatorio.h"
#include "RelatorioPdf.h"
#include "TabLinear.h"
#include "Tendencia.h"

namespace {

quorix::TCampoJanela Campo(const QLineEdit* edit, const QLineEdit* eco) {
  return {vcl::Bytes(edit->text()), vcl::Bytes(eco->text())};
}

}  // namespace

void TFrmConfVazao::RelatorioClick() {
  const QDateTime agora = QDateTime::currentDateTime();
  quorix::TEstadoJanelas estado;
  estado.instanteUtc = agora.toSecsSinceEpoch();
  estado.deslocamentoSegundos = agora.offsetFromUtc();
  estado.porta = TextoStatus();
  estado.estacao = vcl::Bytes(EdEcoArea->text());
  estado.firmware = vcl::Bytes(EdVersao->text());
  for (std::size_t i = 0; i < quorix::kCatalogo.size(); ++i) {
    const int codigo = quorix::kCatalogo[i].codigo;
    estado.catalogo[i] = Campo(FindByTag<QLineEdit>(codigo), FindByTag<QLineEdit>(codigo + 100));
  }
  for (std::size_t ponto = 0; ponto < estado.tabela.size(); ++ponto) {
    const int coluna = static_cast<int>(ponto) + 1;
    estado.tabela[ponto] = {FrmTabLinear->Celula(coluna, 1), FrmTabLinear->Celula(coluna, 2)};
  }
  estado.nomes = {Campo(FrmCnfUnidades->Edit1, FrmCnfUnidades->EdEcoGrandeza),
                  Campo(FrmCnfUnidades->Edit2, FrmCnfUnidades->EdEcoGrandezaAbrev),
                  Campo(FrmCnfUnidades->Edit3, FrmCnfUnidades->EdEcoUnidade)};
  // Marked as the echoes are: by the value the instrument would read.
  const auto difere = [](std::uint8_t codigo, const std::string& instrumento,
                         const std::string& edit) {
    // Names are in the display's characters; the instrument's bytes decide.
    return quorix::Difere(
        {codigo, quorix::TextoParaInstrumento(edit), quorix::TextoParaInstrumento(instrumento)});
  };
  quorix::TDescricaoRelatorio relatorio = quorix::DescreveRelatorio(estado, difere);
  const auto* leituras = TFrmLeiturasContinuas::Existente(*this);
  if (leituras) {
    quorix::AcrescentaLeituras(relatorio, leituras->Leituras(), leituras->Estatisticas(),
                               leituras->ResultadoTeste());
  }

  // Each report is proposed under its own date and time, in the folder the
  // last one went to, or else in the working folder; a cancel forgets only
  // the proposal.
  const std::string ultimo = RelatorioDialog.FileName;
  RelatorioDialog.Filter = "Relatório PDF (*.pdf)|*.pdf|Qualquer (*.*)|*.*";
  RelatorioDialog.DefaultExt = "pdf";
  const std::string pasta =
      ultimo.empty()
          ? WorkDir
          : QFile::encodeName(QFileInfo(QFile::decodeName(ultimo.c_str())).absolutePath())
                .toStdString();
  const std::string nome = quorix::NomeArquivoRelatorio(relatorio.dataHora);
  RelatorioDialog.InitialDir = pasta;
  RelatorioDialog.FileName = pasta.empty() ? nome : pasta + "/" + nome;
  if (!RelatorioDialog.Execute()) {
    RelatorioDialog.FileName = ultimo;
    return;
  }

  std::string razao;
  quorix::TDesenhaTendencia tendencia;
  if (leituras) {
    tendencia = [leituras](QPainter& pintor, const QRect& area) {
      leituras->Tendencia->Desenha(pintor, area);
    };
  }
  if (!vcl::SaveFileAtomically(RelatorioDialog.FileName, quorix::RelatorioPdf(relatorio, tendencia),
                               &razao)) {
    vcl::MessageDlg("Não foi possível salvar o relatório:\r\n" +
                        QFile::decodeName(RelatorioDialog.FileName.c_str()).toStdString() + "\r\n" +
                        razao,
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
  }
}
