// Qt's own texts and the form library's box titles in Portuguese, on the
// real Qt message boxes: each box is read while it is open, then answered
// through one of its buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>

#include "Dialogs.h"
#include "QtVcl.h"
#include "Traducoes.h"

namespace {

std::string Utf8(const QString& texto) { return texto.toUtf8().toStdString(); }

QString QtSim() { return QCoreApplication::translate("QPlatformTheme", "&Yes"); }

struct Caixa {
  std::string titulo;
  QStringList botoes;  // sorted, without their mnemonic marks
};

// Reads the box that opens next and clicks its button captioned `clicar`.
// A box that is not found is closed anyway, so the test fails and ends.
Caixa LeEResponde(const QString& clicar, const std::function<void()>& abre) {
  Caixa lida;
  QTimer::singleShot(0, [&] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!caixa) {
      ADD_FAILURE() << "no message box open";
      for (QWidget* janela : QApplication::topLevelWidgets()) {
        if (auto* outra = qobject_cast<QMessageBox*>(janela)) outra->reject();
      }
      return;
    }
    lida.titulo = Utf8(caixa->windowTitle());
    QAbstractButton* alvo = nullptr;
    for (QAbstractButton* botao : caixa->buttons()) {
      const QString texto = botao->text().remove('&');
      lida.botoes << texto;
      if (texto == clicar) alvo = botao;
    }
    lida.botoes.sort();
    if (alvo) {
      alvo->click();
    } else {
      caixa->reject();
    }
  });
  abre();
  return lida;
}

TEST(Traducoes, BoxesReadInPortugueseWithTheTranslationsInstalled) {
  const vcl::TraducoesPtBr traducoes({QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
  ASSERT_FALSE(traducoes.Pasta().isEmpty()) << "qt6-translations-l10n is not installed";
  vcl::QtDialogs dialogos("Quorix Config tool");

  using vcl::TMsgDlgType;
  struct Caso {
    TMsgDlgType tipo;
    vcl::TMsgDlgButtons botoes;
    const char* clicar;
    int resposta;
    const char* titulo;
    QStringList legendas;
  };
  const Caso casos[] = {
      {TMsgDlgType::mtWarning, vcl::mbYesNo, "Não", vcl::mrNo, "Aviso", {"Não", "Sim"}},
      {TMsgDlgType::mtWarning, vcl::mbYesNo, "Sim", vcl::mrYes, "Aviso", {"Não", "Sim"}},
      {TMsgDlgType::mtConfirmation, vcl::mbYesNo, "Não", vcl::mrNo, "Confirmação", {"Não", "Sim"}},
      {TMsgDlgType::mtError, vcl::mbOK, "OK", vcl::mrOk, "Erro", {"OK"}},
      {TMsgDlgType::mtInformation,
       vcl::mbOKCancel,
       "Cancelar",
       vcl::mrCancel,
       "Informação",
       {"Cancelar", "OK"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.titulo);
    int resposta = -1;
    const Caixa caixa = LeEResponde(QString::fromUtf8(caso.clicar), [&] {
      resposta =
          dialogos.MessageDlg("Confirma o zeramento do totalizador?", caso.tipo, caso.botoes);
    });
    EXPECT_EQ(caixa.titulo, caso.titulo);
    EXPECT_EQ(caixa.botoes, caso.legendas);
    EXPECT_EQ(resposta, caso.resposta);
  }

  // The error box is titled with the program's own name, which stays as it
  // is.
  const Caixa erro =
      LeEResponde("OK", [&] { dialogos.ShowException("Unable to open com port: 5"); });
  EXPECT_EQ(erro.titulo, "Quorix Config tool");
  EXPECT_EQ(erro.botoes, QStringList{"OK"});
}

// A port error's advice line is long; the box shows each line whole instead
// of wrapping it at Qt's narrow default width.
TEST(Traducoes, TheErrorBoxKeepsEachLineOfItsMessageWhole) {
  vcl::QtDialogs dialogos("Quorix Config tool");
  const QString linha =
      "COM1 (/dev/ttyUSB0): em uso por cat (pid 4242). Feche esse programa ou escolha outra porta.";
  int minima = 0, necessaria = 0;
  QTimer::singleShot(0, [&] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    auto* rotulo = caixa->findChild<QLabel*>("qt_msgbox_label");
    if (rotulo) {
      minima = rotulo->minimumWidth();
      necessaria = QFontMetrics(rotulo->font()).horizontalAdvance(linha);
    }
    caixa->accept();
  });
  dialogos.ShowException(("Unable to open com port: 5\n" + linha).toStdString());
  EXPECT_GT(necessaria, 0);
  EXPECT_GE(minima, necessaria);
}

TEST(Traducoes, QtsFileIsTakenFromTheFirstFolderThatHoldsItAndRemovedAtTheEnd) {
  QTemporaryDir vazia, copia;
  ASSERT_TRUE(QFile::copy(
      QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(vcl::kArquivoTraducaoQt),
      QDir(copia.path()).filePath(vcl::kArquivoTraducaoQt)));
  {
    const vcl::TraducoesPtBr traducoes({vazia.path(), copia.path()});
    EXPECT_EQ(traducoes.Pasta(), QDir::cleanPath(copia.path()));
    EXPECT_EQ(Utf8(QtSim()), "&Sim");
  }
  EXPECT_EQ(Utf8(QtSim()), "&Yes");
  {
    // Without Qt's file the titles still read in Portuguese.
    const vcl::TraducoesPtBr traducoes({vazia.path(), QString()});
    EXPECT_TRUE(traducoes.Pasta().isEmpty());
    EXPECT_EQ(Utf8(QtSim()), "&Yes");
    EXPECT_EQ(Utf8(QCoreApplication::translate("vcl::QtDialogs", "Warning")), "Aviso");
  }
  EXPECT_EQ(Utf8(QCoreApplication::translate("vcl::QtDialogs", "Warning")), "Warning");
}

}  // namespace
