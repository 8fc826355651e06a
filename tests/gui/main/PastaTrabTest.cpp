// The folder list, the drive list and DirTrab.Cnf, driven through the main
// window's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <filesystem>
#include <string>

#include "CommCnf.h"
#include "FileDialogs.h"
#include "Janelas.h"

namespace {

using namespace quorix_test;
namespace fs = std::filesystem;

const char* const kFalhaPasta = "Não foi possível entrar na pasta:\r\n";

class PastaTrab : public Janelas {
 protected:
  std::string Inicio() const { return fs::canonical(pasta.Path()).string(); }
  std::string DirTrab() const { return pasta.FileText("DirTrab.Cnf"); }
  std::string Atual() const { return fs::current_path().string(); }

  // The folder list's row for `nome`, indented or not.
  QListWidgetItem* Linha(const std::string& nome) const {
    for (int i = 0; i < conf->DirLb->count(); ++i) {
      if (Utf8(conf->DirLb->item(i)->text().trimmed()) == nome) return conf->DirLb->item(i);
    }
    return nullptr;
  }

  // What the technician does: select the row and press Enter.
  void Entra(const std::string& nome) {
    QListWidgetItem* item = Linha(nome);
    ASSERT_NE(item, nullptr) << nome;
    conf->DirLb->setCurrentItem(item);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(conf->DirLb, &enter);
  }

  vcl::ScopedScriptedFileDialogs arquivos;
};

TEST_F(PastaTrab, FirstRunWritesTheStartFolderWhenTheWindowIsShown) {
  fs::create_directory(pasta.Path() + "/clientes");
  fs::create_symlink(linha.SlavePath(), pasta.Path() + "/ttyQuorix");
  Cria();
  EXPECT_FALSE(pasta.Exists("DirTrab.Cnf"));
  // Only folders: no settings file, no link to the serial line.
  EXPECT_NE(Linha("clientes"), nullptr);
  EXPECT_EQ(Linha("Portas.Cnf"), nullptr);
  EXPECT_EQ(Linha("ttyQuorix"), nullptr);
  ASSERT_NE(conf->DirLb->currentItem(), nullptr);
  EXPECT_EQ(Utf8(conf->DirLb->currentItem()->text().trimmed()),
            fs::path(Inicio()).filename().string());
  EXPECT_EQ(Utf8(conf->SelDrive->currentData().toString()),
            Utf8(QStorageInfo(QString::fromStdString(Inicio())).rootPath()));
  conf->show();
  EXPECT_EQ(DirTrab(), Inicio() + "\r\n/\r\n");
  EXPECT_EQ(conf->WorkDir, Inicio());
  EXPECT_EQ(conf->OpenDialog.InitialDir, Inicio());
  EXPECT_EQ(conf->SaveDialog.InitialDir, Inicio());
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(PastaTrab, EnteringAFolderMovesThereWhileTheSettingsStayInTheStartFolder) {
  fs::create_directories(pasta.Path() + "/clientes/2026");
  Cria();
  conf->show();
  const std::string clientes = Inicio() + "/clientes";
  Entra("clientes");
  EXPECT_EQ(Atual(), clientes);
  EXPECT_EQ(DirTrab(), clientes + "\r\n/\r\n");
  EXPECT_EQ(conf->OpenDialog.InitialDir, clientes);
  EXPECT_EQ(conf->SaveDialog.InitialDir, clientes);
  EXPECT_NE(Linha("2026"), nullptr);
  EXPECT_EQ(Utf8(conf->DirLb->currentItem()->text().trimmed()), "clientes");

  // A bare name from the save dialog lands in the folder the list shows.
  dialogos.Answer(vcl::mrYes);
  arquivos.Choose("poco7.Qrx");
  dialogos.Answer(vcl::mrYes);
  conf->PbSalva->click();
  EXPECT_TRUE(fs::exists(clientes + "/poco7.Qrx"));

  ASSERT_TRUE(WriteCommCnf(conf->ComPort));
  EXPECT_TRUE(pasta.Exists("Comm.Cnf"));
  EXPECT_FALSE(fs::exists(clientes + "/Comm.Cnf"));
  EXPECT_FALSE(fs::exists(clientes + "/DirTrab.Cnf"));

  // Up again through the folder's place in the list.
  Entra(fs::path(Inicio()).filename().string());
  EXPECT_EQ(Atual(), Inicio());
  EXPECT_EQ(DirTrab(), Inicio() + "\r\n/\r\n");
  EXPECT_EQ(dialogos.shown().size(), 2u);
}

TEST_F(PastaTrab, TheFileDialogsStartInTheListsFolderAfterAFileElsewhereWasOpened) {
  fs::create_directories(pasta.Path() + "/antes");
  fs::create_directories(pasta.Path() + "/depois");
  const std::string alvo = Inicio() + "/antes/poco.Qrx";
  pasta.WriteFile("antes/poco.Qrx", "1\r\n");
  Cria();
  conf->show();
  arquivos.Choose(alvo);
  dialogos.Answer(vcl::mrYes);
  conf->PbAbre->click();
  ASSERT_EQ(Utf8(conf->Edit30->text()), "1");

  // The list moves on; both dialogs start there, proposing the name only.
  Entra("depois");
  arquivos.Clear();
  arquivos.Cancel();
  conf->PbAbre->click();
  dialogos.Answer(vcl::mrYes);
  arquivos.Cancel();
  conf->PbSalva->click();
  ASSERT_EQ(arquivos.shown().size(), 2u);
  for (const vcl::TFileDialog& dialogo : arquivos.shown()) {
    EXPECT_EQ(dialogo.InitialDir, Inicio() + "/depois");
    EXPECT_EQ(dialogo.FileName, "poco.Qrx");
  }
}

TEST_F(PastaTrab, AFolderThatCannotBeEnteredIsReportedAndTheListStays) {
  fs::create_directory(pasta.Path() + "/sumira");
  Cria();
  conf->show();
  fs::remove(pasta.Path() + "/sumira");
  Entra("sumira");
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].text,
            kFalhaPasta + Inicio() + "/sumira\r\narquivo ou pasta não existe");
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(Atual(), Inicio());
  EXPECT_EQ(DirTrab(), Inicio() + "\r\n/\r\n");
}

TEST_F(PastaTrab, TheStoredFolderIsRestoredAtCreation) {
  fs::create_directory(pasta.Path() + "/clientes");
  const std::string clientes = Inicio() + "/clientes";
  for (const char* drive : {"C", "c", "/"}) {
    SCOPED_TRACE(drive);
    fs::current_path(pasta.Path());
    pasta.WriteFile("DirTrab.Cnf", clientes + "\r\n" + drive + "\r\n");
    Cria();
    EXPECT_TRUE(dialogos.shown().empty());
    EXPECT_EQ(Atual(), clientes);
    EXPECT_EQ(conf->WorkDir, clientes);
    EXPECT_EQ(conf->OpenDialog.InitialDir, clientes);
    EXPECT_EQ(DirTrab(), clientes + "\r\n/\r\n");
    Destroi();
  }
}

TEST_F(PastaTrab, AStaleStoredFolderIsReportedOnceAndForgotten) {
  struct Caso {
    const char* nome;
    std::string guardada;
    std::string razao;
  };
  const Caso casos[] = {
      {"removed", pasta.Path() + "/sumiu", "arquivo ou pasta não existe"},
      {"written on Windows", "C:\\Quorix\\Clientes", "não é um caminho completo nesta máquina"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    pasta.WriteFile("DirTrab.Cnf", caso.guardada + "\r\nc\r\n");
    Cria();
    ASSERT_EQ(dialogos.shown().size(), 1u);
    EXPECT_EQ(dialogos.shown()[0].text, kFalhaPasta + caso.guardada + "\r\n" + caso.razao);
    EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
    EXPECT_EQ(Atual(), Inicio());
    // The creation steps after it still ran.
    EXPECT_EQ(conf->PbLeitura->toolTipDuration(), 25000);
    conf->show();
    EXPECT_EQ(DirTrab(), Inicio() + "\r\n/\r\n");
    EXPECT_EQ(conf->OpenDialog.InitialDir, Inicio());
    EXPECT_EQ(dialogos.shown().size(), 1u);
    Destroi();
  }
}

// A port that is not plugged in stops the creation before DirTrab.Cnf is
// read; the window then shows the start folder, but the folder remembered
// stays for the next start, until the technician picks another.
TEST_F(PastaTrab, AFailedPortAtCreationKeepsTheStoredFolder) {
  fs::create_directory(pasta.Path() + "/clientes");
  const std::string clientes = Inicio() + "/clientes";
  const std::string guardado = clientes + "\r\nc\r\n";
  pasta.WriteFile("DirTrab.Cnf", guardado);
  Cria("/nonexistent/ttyQX");
  ASSERT_EQ(dialogos.shown().size(), 1u);
  ASSERT_TRUE(dialogos.shown()[0].isException);
  conf->show();
  EXPECT_EQ(DirTrab(), guardado);
  EXPECT_EQ(Atual(), Inicio());
  EXPECT_EQ(conf->WorkDir, Inicio());
  EXPECT_EQ(conf->SaveDialog.InitialDir, Inicio());

  Entra("clientes");
  EXPECT_EQ(DirTrab(), clientes + "\r\n/\r\n");
  EXPECT_EQ(conf->OpenDialog.InitialDir, clientes);
}

// A DirTrab.Cnf that is a folder can be neither read nor replaced.
TEST_F(PastaTrab, AnUnusableDirTrabCnfIsPassedOverSilently) {
  fs::create_directory(pasta.Path() + "/DirTrab.Cnf");
  Cria();
  conf->show();
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_EQ(Atual(), Inicio());
  EXPECT_TRUE(conf->OpenDialog.InitialDir.empty());
  EXPECT_EQ(conf->SaveDialog.InitialDir, Inicio());
}

TEST_F(PastaTrab, ADriveThatIsNotReadyGivesTheMessageAndTheListGoesBack) {
  fs::create_directory(pasta.Path() + "/clientes");
  Cria();
  conf->show();
  Entra("clientes");
  const QVariant anterior = conf->SelDrive->currentData();
  const std::string dirTrab = DirTrab();
  conf->SelDrive->addItem("/nao-montado", "/nao-montado");
  conf->SelDrive->setCurrentIndex(conf->SelDrive->count() - 1);
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].text, "Drive não está pronto");
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbOK);
  EXPECT_EQ(conf->SelDrive->currentData(), anterior);
  // Going back enters the previous drive where the list stands.
  EXPECT_EQ(Atual(), Inicio() + "/clientes");
  EXPECT_EQ(DirTrab(), dirTrab);
}

// Each drive keeps the folder last shown on it, as the system keeps one
// current folder per drive.
TEST_F(PastaTrab, ADriveChangeEntersThatDrivesFolderAndComingBackReturnsThere) {
  const QString outro = "/dev/shm";
  if (QStorageInfo(outro).rootPath() != outro) GTEST_SKIP() << "no second volume at /dev/shm";
  fs::create_directory(pasta.Path() + "/clientes");
  Cria();
  conf->show();
  Entra("clientes");
  const int inicial = conf->SelDrive->currentIndex();
  conf->SelDrive->addItem(outro, outro);
  conf->SelDrive->setCurrentIndex(conf->SelDrive->count() - 1);
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_EQ(Atual(), "/dev/shm");
  EXPECT_EQ(conf->LastDrive, "/dev/shm");
  EXPECT_EQ(DirTrab(), "/dev/shm\r\n/\r\n");
  EXPECT_EQ(Utf8(conf->DirLb->currentItem()->text().trimmed()), "shm");

  conf->SelDrive->setCurrentIndex(inicial);
  EXPECT_EQ(Atual(), Inicio() + "/clientes");
  EXPECT_EQ(DirTrab(), Inicio() + "/clientes\r\n/\r\n");
  EXPECT_EQ(conf->OpenDialog.InitialDir, Inicio() + "/clientes");
}

}  // namespace
