// The serial settings dialog for a screen reader and the keyboard: its
// controls' names, the Tab key's way through it, and captions that show
// whole.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <set>
#include <string>
#include <vector>

#include "Acesso.h"
#include "CommForm.h"

namespace {

std::string Texto(QObject* objeto, QAccessible::Text qual) {
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(objeto);
  return interface ? interface->text(qual).toStdString() : std::string();
}

TEST(CommFormAcesso, ListsGroupsPictureAndPresetsSayWhatTheyAre) {
  TCommFrm d;
  // On Linux Qt reads a list by the value it shows and gives its label as
  // the list's "labelled by" relation, which a screen reader says first.
  const std::pair<QWidget*, const char*> listas[] = {{d.ComboBox1, "Porta"},
                                                     {d.ComboBox2, "Baud Rate"},
                                                     {d.ComboBox3, "Stop Bits"},
                                                     {d.ComboBox4, "Palavra (bits)"},
                                                     {d.ComboBox5, "Paridade"}};
  for (const auto& [lista, rotulo] : listas) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(lista);
    ASSERT_NE(interface, nullptr);
    std::vector<std::string> rotulos;
    for (const auto& [outro, relacao] : interface->relations(QAccessible::Label)) {
      rotulos.push_back(outro->text(QAccessible::Name).toStdString());
    }
    // Its own label first; then the group box it stands in.
    ASSERT_FALSE(rotulos.empty());
    EXPECT_EQ(rotulos.front(), rotulo);
    EXPECT_EQ(lista->accessibleName().toStdString(), rotulo);
  }
  EXPECT_EQ(Texto(d.RadioGroup1, QAccessible::Name), "Rts input flow control");
  EXPECT_EQ(Texto(d.RadioGroup2, QAccessible::Name), "Dtr input flow control");
  EXPECT_FALSE(Texto(d.Image1, QAccessible::Name).empty());
  EXPECT_EQ(Texto(d.MaskEdit1, QAccessible::Name), "TimeOut (ms)");
  std::set<std::string> descricoes;
  for (QWidget* preset :
       {d.SpeedButton1, d.SpeedButton2, d.SpeedButton3, d.SpeedButton5, d.SpeedButton4}) {
    descricoes.insert(Texto(preset, QAccessible::Description));
  }
  EXPECT_EQ(descricoes.size(), 5u);
  EXPECT_FALSE(descricoes.count(""));
  // Each time field says its unit beside it.
  for (QWidget* edit : {d.MaskEdit1, d.MaskEdit2, d.MaskEdit3, d.MaskEdit4}) {
    bool unidade = false;
    for (QLabel* rotulo : d.PainelRadioModem->findChildren<QLabel*>()) {
      unidade = unidade || (rotulo->text() == "ms" && rotulo->y() == edit->y() + 2 &&
                            rotulo->x() > edit->geometry().right());
    }
    EXPECT_TRUE(unidade) << edit->objectName().toStdString();
  }
}

TEST(CommFormAcesso, TabReachesEveryListGroupBoxAndPresetInScreenOrder) {
  for (const bool radioModem : {false, true}) {
    SCOPED_TRACE(radioModem);
    TCommFrm d;
    if (radioModem) d.SpeedButton5Click(nullptr);
    d.show();
    QApplication::setActiveWindow(&d);
    const std::vector<QWidget*> paradas = quorix_test::ParadasDeTab(&d);
    const std::set<QWidget*> visitadas(paradas.begin(), paradas.end());
    std::vector<QWidget*> esperadas = {
        d.ComboBox1,    d.ComboBox2,    d.ComboBox3,    d.ComboBox4,    d.ComboBox5, d.SpeedButton1,
        d.SpeedButton2, d.SpeedButton3, d.SpeedButton4, d.SpeedButton5, d.Button1,   d.Button2};
    if (radioModem) {
      esperadas.insert(esperadas.end(), {d.MaskEdit1, d.MaskEdit2, d.MaskEdit3, d.MaskEdit4});
    } else {
      esperadas.insert(esperadas.end(), {d.CheckBox1, d.CheckBox2, d.CheckBox3, d.CheckBox4});
    }
    for (QWidget* w : esperadas) EXPECT_TRUE(visitadas.count(w)) << w->objectName().toStdString();
    // What the radio-modem panel covers is no stop while it covers it.
    if (radioModem) {
      for (QWidget* coberto : std::initializer_list<QWidget*>{
               d.CheckBox1, d.CheckBox2, d.CheckBox3, d.CheckBox4, d.RadioGroup1, d.RadioGroup2}) {
        for (QWidget* w : paradas) {
          EXPECT_FALSE(w == coberto || coberto->isAncestorOf(w)) << w->objectName().toStdString();
        }
      }
    }
    for (QWidget* grupo :
         {static_cast<QWidget*>(d.RadioGroup1), static_cast<QWidget*>(d.RadioGroup2)}) {
      if (radioModem) continue;
      bool alcancado = false;
      for (QWidget* w : paradas) alcancado = alcancado || grupo->isAncestorOf(w);
      EXPECT_TRUE(alcancado) << grupo->objectName().toStdString();
    }
    const std::string passos = quorix_test::PassosParaTras(paradas);
    EXPECT_EQ(std::count(passos.begin(), passos.end(), ';'), 1) << passos;
  }
}

TEST(CommFormAcesso, EveryCaptionShowsWhole) {
  TCommFrm d;
  d.PainelRadioModem->show();
  EXPECT_EQ(quorix_test::TextosCortados(&d), std::vector<std::string>{});
}

}  // namespace
