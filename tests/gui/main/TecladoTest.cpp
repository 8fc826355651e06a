// The windows without a mouse and for the eye: the Tab key visits every
// control in screen order and passes the echoes by, the buttons answer
// their Alt letters, captions show whole and coloured texts keep their
// contrast on a dark desktop.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <set>
#include <string>

#include "Acesso.h"
#include "Contraste.h"
#include "Janelas.h"
#include "NovaSenha.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

class Teclado : public Janelas {
 protected:
  void SetUp() override { Cria(); }
  void Ativa(QWidget* janela) {
    janela->show();
    QApplication::setActiveWindow(janela);
    ASSERT_TRUE(QuandoFor([&] { return QApplication::activeWindow() == janela; }));
  }

  // Tab visits every control that takes it, read-only edits apart, once
  // round the window, in screen order.
  void ConfereOrdem(QWidget* janela) {
    SCOPED_TRACE(janela->metaObject()->className());
    const std::vector<QWidget*> paradas = ParadasDeTab(janela);
    ASSERT_GT(paradas.size(), 2u);
    const std::set<QWidget*> visitadas(paradas.begin(), paradas.end());
    EXPECT_EQ(visitadas.size(), paradas.size());
    for (QWidget* w : janela->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(janela) || !w->isEnabled()) continue;
      auto* edit = qobject_cast<QLineEdit*>(w);
      if (edit && edit->isReadOnly()) {
        EXPECT_FALSE(visitadas.count(w)) << Utf8(w->objectName()) << " is an echo";
        EXPECT_NE(w->focusPolicy() & Qt::ClickFocus, 0) << Utf8(w->objectName());
        continue;
      }
      if (!(w->focusPolicy() & Qt::TabFocus)) {
        // A radio button its group's Tab stop stands for.
        if (qobject_cast<QRadioButton*>(w)) {
          bool grupo = false;
          for (QWidget* irmao : w->parentWidget()->findChildren<QRadioButton*>()) {
            grupo = grupo || visitadas.count(irmao);
          }
          EXPECT_TRUE(grupo) << Utf8(w->objectName());
        }
        continue;
      }
      if (w->focusProxy()) continue;
      EXPECT_TRUE(visitadas.count(w)) << Utf8(w->objectName()) << " is never reached with Tab";
    }
    // Round the window once, so one step only goes back up: from the last
    // control to the first.
    const std::string passos = quorix_test::PassosParaTras(paradas);
    EXPECT_EQ(std::count(passos.begin(), passos.end(), ';'), 1) << passos;
  }
};

TEST_F(Teclado, TabVisitsEveryControlOfEveryWindowInScreenOrder) {
  Ativa(conf.get());
  ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  conf->EdEcoFeFreq->setText("150");
  clock.Advance(1000);
  ASSERT_TRUE(conf->PbInst->isEnabled());
  ConfereOrdem(conf.get());
  conf->hide();
  Ativa(uni.get());
  ConfereOrdem(uni.get());
  uni->hide();
  Ativa(tab.get());
  ConfereOrdem(tab.get());
  tab->hide();
  TFrmNovaSenha senha(tab.get());
  Ativa(&senha);
  ConfereOrdem(&senha);
}

TEST_F(Teclado, EchoesStayReadableToAScreenReader) {
  for (QLineEdit* eco : {conf->EdEcoTipoLeitura, conf->EdFuncaoLinEco, conf->EdVersao,
                         conf->EdValorInst, uni->EdEcoGrandeza}) {
    SCOPED_TRACE(Utf8(eco->objectName()));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(eco);
    ASSERT_NE(interface, nullptr);
    EXPECT_TRUE(interface->state().readOnly);
    EXPECT_TRUE(interface->state().focusable);
    EXPECT_FALSE(interface->text(QAccessible::Name).isEmpty());
  }
}

TEST_F(Teclado, ButtonsAnswerTheirAltLetters) {
  // One letter per button, none of the menus' letters, and the captions as
  // they were.
  std::set<int> letras;
  for (QPushButton* botao : conf->findChildren<QPushButton*>()) {
    if (botao->shortcut().isEmpty()) continue;
    const QKeyCombination tecla = botao->shortcut()[0];
    EXPECT_EQ(tecla.keyboardModifiers(), Qt::AltModifier) << Utf8(botao->text());
    EXPECT_TRUE(letras.insert(tecla.key()).second) << Utf8(botao->text());
    EXPECT_FALSE(botao->text().contains('&'));
  }
  for (const Qt::Key menu : {Qt::Key_A, Qt::Key_I, Qt::Key_F, Qt::Key_J}) {
    EXPECT_FALSE(letras.count(menu));
  }
  EXPECT_GE(letras.size(), 12u);

  Ativa(conf.get());
  ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  // The first show's request times out first.
  clock.Advance(2000);
  ASSERT_FALSE(conf->AwaitingReply);
  // A button's shortcut presses it for a moment, as a click shows.
  QTest::keyClick(conf.get(), Qt::Key_U, Qt::AltModifier);
  ASSERT_TRUE(QuandoFor([&] { return conf->AwaitingReply; }));
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  conf->Edit33->setText("9");
  QTest::keyClick(conf.get(), Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(QuandoFor([&] { return conf->Edit33->text().isEmpty(); }));
}

// Captions at the windows' sizes in the windows' font.
TEST_F(Teclado, EveryCaptionShowsWhole) {
  // The menu bar lays out its status text when shown.
  Ativa(conf.get());
  // The live panel's longest captions.
  uni->EdEcoUnidade->setText("m3/h");
  conf->Rg4a20Ma->click();
  ASSERT_EQ(Utf8(conf->LabelVAlorInst->text()), "m3/h (4..20mA)");
  TFrmNovaSenha senha(tab.get());
  for (QWidget* janela : {static_cast<QWidget*>(conf.get()), static_cast<QWidget*>(tab.get()),
                          static_cast<QWidget*>(uni.get()), static_cast<QWidget*>(&senha)}) {
    SCOPED_TRACE(janela->metaObject()->className());
    EXPECT_EQ(TextosCortados(janela), std::vector<std::string>{});
  }
}

// White digits on a gray that reads; and on a dark desktop the red and green
// titles, the red echoes and button take shades of their hue that read on
// its colours, while the plain texts take the desktop's own.
TEST_F(Teclado, ColouredTextsKeepTheirContrastOnADarkDesktop) {
  const auto confere = [&] {
    for (QLabel* digito : {conf->PTot1, conf->PTot8}) {
      EXPECT_GE(Contraste(digito->palette().color(QPalette::WindowText),
                          digito->palette().color(QPalette::Window)),
                vcl::kContrasteTexto);
    }
    for (QGroupBox* grupo : {conf->GroupBox2, conf->GbLinear, conf->GroupBox7, conf->GroupBox6}) {
      SCOPED_TRACE(Utf8(grupo->title()));
      EXPECT_GE(Contraste(grupo->palette().color(QPalette::WindowText),
                          grupo->palette().color(QPalette::Window)),
                vcl::kContrasteTexto);
    }
    EXPECT_PRED2(MesmoMatiz, conf->GroupBox2->palette().color(QPalette::WindowText), kVermelho);
    EXPECT_PRED2(MesmoMatiz, conf->GroupBox7->palette().color(QPalette::WindowText), kVerde);
    for (QLineEdit* eco : {conf->EdEcoTipoLeitura, uni->EdEcoUnidade}) {
      EXPECT_PRED2(MesmoMatiz, eco->palette().color(QPalette::Text), kVermelho);
      EXPECT_GE(
          Contraste(eco->palette().color(QPalette::Text), eco->palette().color(QPalette::Base)),
          vcl::kContrasteTexto);
    }
    EXPECT_GE(Contraste(conf->PbZeroTot->palette().color(QPalette::ButtonText),
                        conf->PbZeroTot->palette().color(QPalette::Button)),
              vcl::kContrasteTexto);
    EXPECT_EQ(conf->PbInst->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
  };
  confere();

  const QPalette clara = QApplication::palette();
  QPalette escura;
  escura.setColor(QPalette::Window, QColor(53, 53, 53));
  escura.setColor(QPalette::WindowText, QColor(230, 230, 230));
  escura.setColor(QPalette::Base, QColor(30, 30, 30));
  escura.setColor(QPalette::Text, QColor(230, 230, 230));
  escura.setColor(QPalette::Button, QColor(60, 60, 60));
  escura.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  QApplication::setPalette(escura);
  QApplication::processEvents();
  EXPECT_EQ(conf->GroupBox2->palette().color(QPalette::Window), QColor(53, 53, 53));
  confere();
  QApplication::setPalette(clara);
  QApplication::processEvents();
  confere();
}

}  // namespace
