// Parameter files: "Salva" stores what was last read from the instrument
// (the echoes, the table as its grid stands, the name echoes); "Abre" loads
// a file into the editable fields, the grid and the name edits, so it can be
// reviewed and then sent to an instrument.
#include <QFile>
#include <QLineEdit>
#include <filesystem>
#include <string>

#include "ArquivoFlow.h"
#include "Arquivos.h"
#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "Instrumento.h"
#include "QtVcl.h"
#include "TabLinear.h"

namespace {

const char* const kAtencaoSalva =
    "ATENÇÃO:  Para salvar o arquivo tenha certeza que foi feito o UpLoad\r\n"
    "dos parâmetros da tela básica e tambem da tabela de linearização.\r\n"
    "Deseja realmente salvar o arquivo?";

// The file name as a message shows it.
std::string NomeLegivel(const std::string& arquivo) {
  return QFile::decodeName(arquivo.c_str()).toStdString();
}

// A dialog proposes only the name of the file last used: a full path
// would take it to that file's folder, away from the folder the list
// shows, where the technician expects it to start.
void ProporSoONome(vcl::TFileDialog& dialogo) {
  dialogo.FileName = std::filesystem::path(dialogo.FileName).filename().string();
}

void MostraFalha(const char* oQue, const std::string& arquivo, const std::string& razao) {
  vcl::MessageDlg(std::string(oQue) + "\r\n" + NomeLegivel(arquivo) + "\r\n" + razao,
                  vcl::TMsgDlgType::mtError, vcl::mbOK);
}

}  // namespace

void TFrmConfVazao::CriaDialogosArquivo() {
  SaveDialog.Filter = "Configuração Quorix (.Qrx)|*.Qrx|Qualquer (*.*)|*.*";
  SaveDialog.DefaultExt = "Qrx";
  OpenDialog.Filter = "Configuração  Quorix (.Qrx)  |*.Qrx|Qualquer (*.*)|*.*";
  OpenDialog.DefaultExt = "Qrx";
}

void TFrmConfVazao::PbSalvaClick() {
  if (vcl::MessageDlg(kAtencaoSalva, vcl::TMsgDlgType::mtWarning, vcl::mbYesNo) == vcl::mrNo) {
    return;
  }
  ProporSoONome(SaveDialog);
  if (!SaveDialog.Execute()) return;
  if (vcl::MessageDlg("Confirma salvar o arquivo:\r\n" + NomeLegivel(SaveDialog.FileName),
                      vcl::TMsgDlgType::mtInformation, vcl::mbYesNo) != vcl::mrYes) {
    return;
  }
  SalvaArquivoFlow(SaveDialog.FileName);
}

void TFrmConfVazao::PbAbreClick() {
  ProporSoONome(OpenDialog);
  if (!OpenDialog.Execute()) return;
  // A later save proposes the file just opened.
  SaveDialog.FileName = OpenDialog.FileName;
  if (vcl::MessageDlg("Confirma abrir o arquivo:\r\n" + NomeLegivel(OpenDialog.FileName),
                      vcl::TMsgDlgType::mtInformation, vcl::mbYesNo) != vcl::mrYes) {
    return;
  }
  AbreArquivoFlow(OpenDialog.FileName);
}

void TFrmConfVazao::SalvaArquivoFlow(const std::string& FileName) {
  quorix::TArquivoFlow arquivo;
  for (int i = 0; i < quorix::kParametrosArquivo; ++i) {
    const QLineEdit* eco = FindByTag<QLineEdit>(quorix::kCodigosArquivo[i] + 100);
    arquivo.parametros[i] = vcl::Bytes(eco->text());
  }
  for (int ponto = 0; ponto < quorix::kPontosArquivo; ++ponto) {
    arquivo.tabela[ponto] = {FrmTabLinear->Celula(ponto + 1, 1),
                             FrmTabLinear->Celula(ponto + 1, 2)};
  }
  // The names are stored as the instrument's bytes, as they always were.
  arquivo.grandeza = FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->EdEcoGrandeza);
  arquivo.grandezaAbrev = FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->EdEcoGrandezaAbrev);
  arquivo.unidade = FrmCnfUnidades->BytesDoInstrumento(FrmCnfUnidades->EdEcoUnidade);
  // A day's work must not be lost to a save that failed unseen, nor an old
  // file to one that stopped half-way.
  std::string razao;
  if (!vcl::SaveFileAtomically(FileName, quorix::FormataArquivoFlow(arquivo), &razao)) {
    MostraFalha("Não foi possível salvar o arquivo:", FileName, razao);
  }
}

void TFrmConfVazao::AbreArquivoFlow(const std::string& FileName) {
  // One byte past the limit tells a file that is too large from one that
  // fills it exactly.
  std::string texto;
  std::string razao;
  if (!vcl::ReadFileHead(FileName, quorix::kMaxArquivoFlow + 1, texto, &razao)) {
    MostraFalha("Não foi possível abrir o arquivo:", FileName, razao);
    return;
  }
  const auto arquivo = quorix::LeArquivoFlow(texto, texto.size() > quorix::kMaxArquivoFlow);
  if (!arquivo) {
    MostraFalha("Não foi possível abrir o arquivo:", FileName,
                "grande demais para um arquivo de parâmetros");
    return;
  }
  for (int i = 0; i < quorix::kParametrosArquivo; ++i) {
    FindByTag<QLineEdit>(quorix::kCodigosArquivo[i])->setText(vcl::Latin1(arquivo->parametros[i]));
  }
  for (int ponto = 0; ponto < quorix::kPontosArquivo; ++ponto) {
    FrmTabLinear->SetCelula(ponto + 1, 1, arquivo->tabela[ponto][0]);
    FrmTabLinear->SetCelula(ponto + 1, 2, arquivo->tabela[ponto][1]);
  }
  FrmCnfUnidades->DefineTexto(quorix::instrumento::kQuantityName, arquivo->grandeza);
  FrmCnfUnidades->DefineTexto(quorix::instrumento::kQuantityShort, arquivo->grandezaAbrev);
  FrmCnfUnidades->DefineTexto(quorix::instrumento::kQuantityUnit, arquivo->unidade);
  FrmCnfUnidades->MarcaNomesDefinidos();
  // Nothing on screen may claim to come from an instrument.
  PbApagaEcoClick();
}
