// Parameter files ("Salva", "Abre"), the folder list and the drive list,
// driven through the main window's controls with scripted dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArquivoFlow.h"
#include "FileDialogs.h"
#include "Janelas.h"
#include "QtVcl.h"
#include "SemPrivilegio.h"

namespace {

using namespace quorix_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kAtencaoSalva =
    "ATENÇÃO:  Para salvar o arquivo tenha certeza que foi feito o UpLoad\r\n"
    "dos parâmetros da tela básica e tambem da tabela de linearização.\r\n"
    "Deseja realmente salvar o arquivo?";
const char* const kFiltroSalva = "Configuração Quorix (.Qrx)|*.Qrx|Qualquer (*.*)|*.*";
const char* const kFiltroAbre = "Configuração  Quorix (.Qrx)  |*.Qrx|Qualquer (*.*)|*.*";

std::string Texto(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

void Escreve(const std::string& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
}

class Arquivo : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }

  // Every text the file touches or that must stay when nothing is loaded.
  std::vector<std::string> Tela() const {
    std::vector<std::string> textos;
    for (QLineEdit* edit : conf->findChildren<QLineEdit*>()) textos.push_back(Utf8(edit->text()));
    for (QLineEdit* edit : uni->findChildren<QLineEdit*>()) textos.push_back(Utf8(edit->text()));
    for (int coluna = 1; coluna <= 16; ++coluna) {
      textos.push_back(tab->Celula(coluna, 1));
      textos.push_back(tab->Celula(coluna, 2));
    }
    return textos;
  }

  void EcosPreenchidos() {
    for (QObject* componente : conf->Components()) {
      if (auto* edit = qobject_cast<QLineEdit*>(componente); edit && vcl::Tag(edit) >= 100) {
        edit->setText("99");
      }
    }
    uni->EdEcoGrandeza->setText("Nivel");
    uni->EdEcoGrandezaAbrev->setText("Niv");
    uni->EdEcoUnidade->setText("m");
  }

  bool EcosVazios() const {
    for (QObject* componente : conf->Components()) {
      if (auto* edit = qobject_cast<QLineEdit*>(componente);
          edit && vcl::Tag(edit) >= 100 && !edit->text().isEmpty()) {
        return false;
      }
    }
    return uni->EdEcoGrandeza->text().isEmpty() && uni->EdEcoGrandezaAbrev->text().isEmpty() &&
           uni->EdEcoUnidade->text().isEmpty();
  }

  // Answers the two questions of "Salva" with Yes and picks `arquivo`.
  void Salva(const std::string& arquivo) {
    dialogos.Answer(vcl::mrYes);
    arquivos.Choose(arquivo);
    dialogos.Answer(vcl::mrYes);
    conf->PbSalva->click();
  }

  void Abre(const std::string& arquivo) {
    arquivos.Choose(arquivo);
    dialogos.Answer(vcl::mrYes);
    conf->PbAbre->click();
  }

  vcl::ScopedScriptedFileDialogs arquivos;
};

TEST_F(Arquivo, SalvaAsksTwiceAndStoresTheEchoesTheGridAndTheNameEchoes) {
  conf->show();
  EcosPreenchidos();
  conf->Edit9->setText("1.000");  // 4..20 mA K echo, line 16
  conf->Edit2->setText(".500");   // frequency K echo, line 17
  conf->EdEcoTipoLeitura->setText(" 7");
  conf->Edit33->setText("7 ");
  conf->EdEcoUniTot->setText("-3");
  tab->SetCelula(1, 1, "12 Hz");
  tab->SetCelula(16, 2, "fim");
  uni->EdEcoGrandeza->setText("Nivel do canal");
  // Shown in the display's characters, stored as the instrument's bytes.
  uni->EdEcoGrandezaAbrev->setText(QString::fromUtf8("°C"));
  uni->EdEcoUnidade->setText("m3");
  uni->Edit1->setText("nao salvo");  // an edit, not an echo
  const std::string alvo = pasta.Path() + "/cliente.Qrx";
  Salva(alvo);

  ASSERT_EQ(dialogos.shown().size(), 2u);
  EXPECT_EQ(dialogos.shown()[0].text, kAtencaoSalva);
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);
  EXPECT_EQ(dialogos.shown()[1].text, "Confirma salvar o arquivo:\r\n" + alvo);
  EXPECT_EQ(dialogos.shown()[1].kind, vcl::TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogos.shown()[1].buttons, vcl::mbYesNo);
  ASSERT_EQ(arquivos.shown().size(), 1u);
  const vcl::TFileDialog& dialogo = arquivos.shown()[0];
  EXPECT_EQ(dialogo.Kind, vcl::TFileDialogKind::fdSave);
  EXPECT_EQ(dialogo.Filter, kFiltroSalva);
  EXPECT_EQ(dialogo.DefaultExt, "Qrx");
  EXPECT_EQ(dialogo.InitialDir, pasta.Path());

  std::string esperado = "7\r\n0\r\n-3\r\n";
  for (int linha = 4; linha <= 15; ++linha) esperado += "99\r\n";
  esperado += "1000\r\n500\r\n";
  for (int linha = 18; linha <= 21; ++linha) esperado += "99\r\n";
  esperado += "12 Hz\r\n0\r\n";
  for (int ponto = 2; ponto <= 15; ++ponto) esperado += "0\r\n0\r\n";
  esperado +=
      "0\r\nfim\r\nNivel do canal\r\n\xDF"
      "C\r\nm3\r\nm3\r\nm3\r\n";
  EXPECT_EQ(Texto(alvo), esperado);
}

TEST_F(Arquivo, ANoACancelOrAClosedConfirmationWritesNothing) {
  struct Caso {
    const char* nome;
    int pergunta;
    bool escolhe;
    int confirmacao;
    std::size_t caixas;
  };
  const Caso casos[] = {
      {"No to the warning", vcl::mrNo, false, 0, 1},
      {"warning closed, dialog cancelled", vcl::mrNone, false, 0, 1},
      {"No to the confirmation", vcl::mrYes, true, vcl::mrNo, 2},
      {"confirmation closed", vcl::mrYes, true, vcl::mrNone, 2},
  };
  const std::string alvo = pasta.Path() + "/nada.Qrx";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    arquivos.Clear();
    dialogos.Answer(caso.pergunta);
    if (caso.escolhe) {
      arquivos.Choose(alvo);
      dialogos.Answer(caso.confirmacao);
    } else if (caso.pergunta != vcl::mrNo) {
      arquivos.Cancel();
    }
    conf->PbSalva->click();
    EXPECT_EQ(dialogos.shown().size(), caso.caixas);
    EXPECT_EQ(arquivos.shown().size(), caso.pergunta == vcl::mrNo ? 0u : 1u);
    EXPECT_FALSE(fs::exists(alvo));
  }
}

TEST_F(Arquivo, AFailedSaveIsReportedWithTheNameAndTheReasonAndLeavesNoFile) {
  struct Caso {
    const char* nome;
    std::string alvo;
    std::string razao;
  };
  fs::create_directory(pasta.Path() + "/pasta.Qrx");
  const Caso casos[] = {
      {"no such folder", pasta.Path() + "/sumiu/cliente.Qrx", "arquivo ou pasta não existe"},
      {"a folder of that name", pasta.Path() + "/pasta.Qrx", "é uma pasta"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    Salva(caso.alvo);
    ASSERT_EQ(dialogos.shown().size(), 3u);
    EXPECT_EQ(dialogos.shown()[2].text,
              "Não foi possível salvar o arquivo:\r\n" + caso.alvo + "\r\n" + caso.razao);
    EXPECT_EQ(dialogos.shown()[2].kind, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(dialogos.shown()[2].buttons, vcl::mbOK);
  }
  EXPECT_FALSE(fs::exists(pasta.Path() + "/sumiu"));
  EXPECT_TRUE(fs::is_empty(pasta.Path() + "/pasta.Qrx"));
}

// A file the technician may not write is not replaced behind their back,
// though the folder would let it be.
TEST_F(Arquivo, SavingOverAFileTheUserMayNotWriteIsRefusedWithTheReason) {
  const std::string alvo = pasta.Path() + "/somente-leitura.Qrx";
  SemPrivilegio({pasta.Path()}, [&] {
    Escreve(alvo, "antigo");
    ASSERT_EQ(chmod(alvo.c_str(), 0444), 0);
    const auto antes = fs::status(alvo);
    struct stat info {};
    ASSERT_EQ(stat(alvo.c_str(), &info), 0);
    Salva(alvo);
    ASSERT_EQ(dialogos.shown().size(), 3u);
    EXPECT_EQ(dialogos.shown()[2].text,
              "Não foi possível salvar o arquivo:\r\n" + alvo + "\r\npermissão negada");
    EXPECT_EQ(Texto(alvo), "antigo");
    struct stat depois {};
    ASSERT_EQ(stat(alvo.c_str(), &depois), 0);
    EXPECT_EQ(depois.st_ino, info.st_ino);
    EXPECT_EQ(fs::status(alvo).permissions(), antes.permissions());
  });
}

// "Salva" onto a link writes the file it leads to, and the link stays.
TEST_F(Arquivo, SavingOntoALinkWritesTheFileItLeadsTo) {
  fs::create_directory(pasta.Path() + "/clientes");
  const std::string arquivo = pasta.Path() + "/clientes/cliente.Qrx";
  const std::string atalho = pasta.Path() + "/atalho.Qrx";
  Escreve(arquivo, "antigo");
  fs::create_symlink("clientes/cliente.Qrx", atalho);
  Salva(atalho);
  EXPECT_EQ(dialogos.shown().size(), 2u);
  EXPECT_TRUE(fs::is_symlink(atalho));
  EXPECT_EQ(Texto(arquivo).substr(0, 7), "0\r\n0\r\n0");
}

TEST_F(Arquivo, SavingOverAFileReplacesItWhole) {
  const std::string alvo = pasta.Path() + "/cliente.Qrx";
  Escreve(alvo, std::string(100000, 'x'));
  Salva(alvo);
  const std::string texto = Texto(alvo);
  EXPECT_EQ(texto.substr(0, 7), "0\r\n0\r\n0");
  EXPECT_EQ(texto.find('x'), std::string::npos);
  for (const auto& entrada : fs::directory_iterator(pasta.Path())) {
    EXPECT_EQ(entrada.path().string().find(".tmp"), std::string::npos) << entrada.path();
  }
}

TEST_F(Arquivo, AbreFillsTheEditsTheGridAndTheNamesAndEmptiesEveryEcho) {
  conf->show();
  quorix::TArquivoFlow conteudo;
  for (int i = 0; i < quorix::kParametrosArquivo; ++i) conteudo.parametros[i] = std::to_string(i);
  conteudo.parametros[15] = "1.000";
  conteudo.parametros[16] = "0.005";
  for (int ponto = 0; ponto < quorix::kPontosArquivo; ++ponto) {
    conteudo.tabela[ponto] = {"f" + std::to_string(ponto + 1), "v " + std::to_string(ponto + 1)};
  }
  conteudo.grandeza = "Nivel do canal";
  conteudo.grandezaAbrev = "Niv";
  conteudo.unidade =
      "\xDF"
      "C";
  const std::string alvo = pasta.Path() + "/cliente.Qrx";
  Escreve(alvo, quorix::FormataArquivoFlow(conteudo));
  EcosPreenchidos();
  Abre(alvo);

  ASSERT_EQ(arquivos.shown().size(), 1u);
  const vcl::TFileDialog& dialogo = arquivos.shown()[0];
  EXPECT_EQ(dialogo.Kind, vcl::TFileDialogKind::fdOpen);
  EXPECT_EQ(dialogo.Filter, kFiltroAbre);
  EXPECT_EQ(dialogo.DefaultExt, "Qrx");
  EXPECT_EQ(dialogo.InitialDir, pasta.Path());
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].text, "Confirma abrir o arquivo:\r\n" + alvo);
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);

  for (int i = 0; i < quorix::kParametrosArquivo; ++i) {
    const QLineEdit* edit = conf->FindByTag<QLineEdit>(quorix::kCodigosArquivo[i]);
    const std::string esperado = i == 15 ? "1.000" : i == 16 ? ".005" : std::to_string(i);
    EXPECT_EQ(Utf8(edit->text()), esperado) << Utf8(edit->objectName());
  }
  EXPECT_EQ(Utf8(conf->EdK420->text()), "1.000");
  EXPECT_EQ(Utf8(conf->EdK->text()), ".005");
  EXPECT_EQ(tab->Celula(1, 1), "f1");
  EXPECT_EQ(tab->Celula(16, 2), "v 16");
  EXPECT_EQ(Utf8(uni->Edit1->text()), "Nivel do canal");
  EXPECT_EQ(Utf8(uni->Edit2->text()), "Niv");
  EXPECT_EQ(Utf8(uni->Edit3->text()), "°C");
  EXPECT_TRUE(EcosVazios());

  // The next save proposes the file just opened, by its name in the folder
  // the list shows, and with the echoes empty it stores 0 for every
  // parameter.
  arquivos.Clear();
  Salva(alvo);
  ASSERT_EQ(arquivos.shown().size(), 1u);
  EXPECT_EQ(arquivos.shown()[0].FileName, "cliente.Qrx");
  EXPECT_EQ(arquivos.shown()[0].InitialDir, pasta.Path());
  EXPECT_EQ(Texto(alvo).substr(0, 9), "0\r\n0\r\n0\r\n");
}

TEST_F(Arquivo, NamesFromAFileAreKeptWholeAndCutOnlyAfterTheirBlanksGo) {
  quorix::TArquivoFlow conteudo;
  conteudo.grandeza = "AB CD EF GH IJ KL MN";
  conteudo.grandezaAbrev = "N i v";
  conteudo.unidade = "m3/h";
  const std::string alvo = pasta.Path() + "/nomes.Qrx";
  Escreve(alvo, quorix::FormataArquivoFlow(conteudo));
  Abre(alvo);
  EXPECT_EQ(Utf8(uni->Edit1->text()), "AB CD EF GH IJ KL MN");
  uni->PbGrandeza->click();
  EXPECT_EQ(linha.Read(18, 2s), Bytes({0x00, 0x25}) + "ABCDEFGHIJKLMN  ");
  uni->PbGrandezaAbrev->click();
  EXPECT_EQ(linha.Read(6, 2s), Bytes({0x00, 0x26}) + "Niv ");

  // A shorter text, opened or typed, meets the edit's usual limit again.
  conteudo.grandeza = "Vazao";
  Escreve(alvo, quorix::FormataArquivoFlow(conteudo));
  Abre(alvo);
  EXPECT_EQ(uni->Edit1->maxLength(), 16);
}

TEST_F(Arquivo, AFileThatCannotBeOpenedIsReportedAndTheWindowStaysAsItWas) {
  struct Caso {
    const char* nome;
    std::string alvo;
    std::string razao;
  };
  fs::create_directory(pasta.Path() + "/pasta.Qrx");
  const Caso casos[] = {
      {"missing", pasta.Path() + "/nao-existe.Qrx", "arquivo ou pasta não existe"},
      {"a folder", pasta.Path() + "/pasta.Qrx", "é uma pasta"},
  };
  EcosPreenchidos();
  conf->EdK->setText("1.234");
  tab->SetCelula(3, 1, "33");
  uni->Edit1->setText("Vazao");
  const std::vector<std::string> antes = Tela();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    Abre(caso.alvo);
    ASSERT_EQ(dialogos.shown().size(), 2u);
    EXPECT_EQ(dialogos.shown()[1].text,
              "Não foi possível abrir o arquivo:\r\n" + caso.alvo + "\r\n" + caso.razao);
    EXPECT_EQ(dialogos.shown()[1].kind, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(dialogos.shown()[1].buttons, vcl::mbOK);
    EXPECT_EQ(Tela(), antes);
  }
}

TEST_F(Arquivo, ANoOrACancelLeavesTheWindowButTheSaveDialogProposesTheFile) {
  const std::string alvo = pasta.Path() + "/cliente.Qrx";
  Escreve(alvo, "1\r\n2\r\n");
  EcosPreenchidos();
  const std::vector<std::string> antes = Tela();
  arquivos.Cancel();
  conf->PbAbre->click();
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_TRUE(conf->SaveDialog.FileName.empty());
  for (const int resposta : {vcl::mrNo, vcl::mrNone}) {
    arquivos.Choose(alvo);
    dialogos.Answer(resposta);
    conf->PbAbre->click();
    EXPECT_EQ(Tela(), antes);
    EXPECT_EQ(conf->SaveDialog.FileName, alvo);
  }
}

TEST_F(Arquivo, AShortFileStillLoadsWithTheMissingLinesEmpty) {
  const std::string alvo = pasta.Path() + "/antigo.Qrx";
  Escreve(alvo, "2\r\n75\r\n");
  EcosPreenchidos();
  tab->SetCelula(1, 1, "33");
  Abre(alvo);
  EXPECT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(Utf8(conf->Edit30->text()), "2");
  EXPECT_EQ(Utf8(conf->EdCalhaParshall->text()), "75");
  EXPECT_EQ(Utf8(conf->Edit34->text()), "");
  EXPECT_EQ(Utf8(conf->EdK->text()), ".000");
  EXPECT_EQ(Utf8(conf->EdK420->text()), ".000");
  EXPECT_EQ(tab->Celula(1, 1), "");
  EXPECT_EQ(Utf8(uni->Edit3->text()), "");
  EXPECT_TRUE(EcosVazios());
}

TEST(DialogoArquivo, TheQtDialogShowsTheFiltersAndStartsWhereTheWindowSays) {
  struct Caso {
    vcl::TFileDialogKind tipo;
    const char* filtro;
    QStringList filtrosQt;
    QString texto;
  };
  const std::string inicio = fs::temp_directory_path().string();
  const Caso casos[] = {
      {vcl::TFileDialogKind::fdSave,
       kFiltroSalva,
       {QString::fromUtf8("Configuração Quorix (.Qrx) (*.Qrx)"), "Qualquer (*.*)"},
       QString::fromUtf8("Configuração Quorix (.Qrx)")},
      {vcl::TFileDialogKind::fdOpen,
       kFiltroAbre,
       {QString::fromUtf8("Configuração Quorix (.Qrx) (*.Qrx)"), "Qualquer (*.*)"},
       QString::fromUtf8("Configuração  Quorix (.Qrx)  ")},
  };
  for (const Caso& caso : casos) {
    const bool salva = caso.tipo == vcl::TFileDialogKind::fdSave;
    SCOPED_TRACE(salva ? "save" : "open");
    vcl::TFileDialog dialogo(caso.tipo);
    dialogo.Filter = caso.filtro;
    dialogo.DefaultExt = "Qrx";
    dialogo.InitialDir = inicio;
    QFileDialog caixa;
    vcl::SetUpFileDialog(caixa, dialogo);
    EXPECT_EQ(caixa.nameFilters(), caso.filtrosQt);
    EXPECT_EQ(caixa.defaultSuffix(), "Qrx");
    EXPECT_EQ(caixa.directory().absolutePath().toStdString(), inicio);
    EXPECT_EQ(caixa.acceptMode(), salva ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    EXPECT_EQ(caixa.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(caixa.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(caixa.testOption(QFileDialog::DontConfirmOverwrite), salva);
    // The texts the technician sees are the window's own, blanks included.
    auto* tipos = caixa.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(tipos, nullptr);
    ASSERT_EQ(tipos->count(), 2);
    EXPECT_EQ(tipos->itemText(0), caso.texto);
    EXPECT_EQ(tipos->itemText(1), "Qualquer (*.*)");
  }

  // A proposed file opens the dialog on it.
  vcl::TFileDialog dialogo(vcl::TFileDialogKind::fdSave);
  dialogo.InitialDir = inicio;
  dialogo.FileName = inicio + "/cliente.Qrx";
  QFileDialog caixa;
  vcl::SetUpFileDialog(caixa, dialogo);
  EXPECT_EQ(caixa.selectedFiles(), QStringList{QString::fromStdString(dialogo.FileName)});
}

}  // namespace
