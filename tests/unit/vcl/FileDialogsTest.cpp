#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileDialogs.h"

namespace {

using Lista = std::vector<std::string>;

TEST(QtNameFilters, GivesEachPairInQtsFormKeepingItsText) {
  struct Caso {
    std::string filtro;
    Lista qt;
  };
  const Caso casos[] = {
      {"Qualquer (*.*)|*.*", {"Qualquer (*.*)"}},  // already in Qt's form
      {"Quorix (.Qrx)|*.Qrx", {"Quorix (.Qrx) (*.Qrx)"}},
      {"  Quorix  |*.Qrx", {"  Quorix   (*.Qrx)"}},
      {"Textos|*.txt;*.Cnf", {"Textos (*.txt *.Cnf)"}},
      {"A|*.a|B|*.b", {"A (*.a)", "B (*.b)"}},
      {"Sem padrao", {}},  // a text without patterns is no filter
      {"", {}},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(vcl::QtNameFilters(caso.filtro), caso.qt) << caso.filtro;
  }
  EXPECT_EQ(vcl::FilterTexts("  Quorix  |*.Qrx|Qualquer (*.*)|*.*"),
            (Lista{"  Quorix  ", "Qualquer (*.*)"}));
}

TEST(ScriptedFileDialogs, AnswersInOrderRecordsEachDialogAndCancelsWhenOutOfScript) {
  vcl::ScopedScriptedFileDialogs arquivos;
  arquivos.Choose("/tmp/a.Qrx");
  arquivos.Cancel();
  vcl::TFileDialog dialogo(vcl::TFileDialogKind::fdSave);
  dialogo.InitialDir = "/tmp";
  dialogo.FileName = "proposto.Qrx";
  EXPECT_TRUE(dialogo.Execute());
  EXPECT_EQ(dialogo.FileName, "/tmp/a.Qrx");
  EXPECT_FALSE(dialogo.Execute());
  EXPECT_EQ(dialogo.FileName, "/tmp/a.Qrx");
  EXPECT_FALSE(dialogo.Execute());
  ASSERT_EQ(arquivos.shown().size(), 3u);
  EXPECT_EQ(arquivos.shown()[0].FileName, "proposto.Qrx");
  EXPECT_EQ(arquivos.shown()[0].InitialDir, "/tmp");
}

}  // namespace
