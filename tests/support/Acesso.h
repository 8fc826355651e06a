// What a technician without a mouse meets in a window: the controls the Tab
// key stops at and their order, and captions that show whole.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

namespace quorix_test {

// The controls Tab visits in a shown, active window, from the one that has
// the focus round to it again.
inline std::vector<QWidget*> ParadasDeTab(QWidget* janela) {
  std::vector<QWidget*> paradas;
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela, Qt::Key_Tab);
  QWidget* primeira = QApplication::focusWidget();
  if (!primeira) return paradas;
  for (QWidget* atual = primeira; paradas.size() < 300;) {
    paradas.push_back(atual);
    QTest::keyClick(atual, Qt::Key_Tab);
    atual = QApplication::focusWidget();
    if (!atual || atual == primeira) break;
  }
  return paradas;
}

// Whether `a` comes before `b` reading left to right and top to bottom;
// tops within a few pixels stand on one line.
inline bool AntesNaLeitura(const QRect& a, const QRect& b) {
  constexpr int kMesmaLinha = 8;
  if (std::abs(a.top() - b.top()) <= kMesmaLinha) return a.left() < b.left();
  return a.top() < b.top();
}

// For two controls Tab visits one after the other, the two children of
// their nearest common container that hold them; the same one twice when
// one holds the other.
inline std::pair<QWidget*, QWidget*> LadoALado(QWidget* a, QWidget* b) {
  for (QWidget* c = a; c; c = c->parentWidget()) {
    if (c->isAncestorOf(b) || c == b) {
      const auto filho = [c](QWidget* w) {
        while (w->parentWidget() && w->parentWidget() != c) w = w->parentWidget();
        return w;
      };
      return {filho(a), filho(b)};
    }
  }
  return {a, b};
}

// The steps of a round of the Tab chain that go back in reading order,
// written as "de -> para; ": in screen order only the step from the last
// control to the first does.
inline std::string PassosParaTras(const std::vector<QWidget*>& paradas) {
  std::string passos;
  for (std::size_t i = 0; i < paradas.size(); ++i) {
    QWidget* proxima = paradas[(i + 1) % paradas.size()];
    const auto [a, b] = LadoALado(paradas[i], proxima);
    if (a != b && AntesNaLeitura(b->geometry(), a->geometry())) {
      passos += paradas[i]->objectName().toStdString() + " -> " +
                proxima->objectName().toStdString() + "; ";
    }
  }
  return passos;
}

// A caption that does not show whole in its control: "Objeto: texto".
inline std::vector<std::string> TextosCortados(QWidget* janela) {
  std::vector<std::string> cortados;
  const auto verifica = [&](QWidget* w, const QString& texto, int espaco) {
    const int necessario = QFontMetrics(w->font()).horizontalAdvance(texto);
    if (necessario > espaco) {
      cortados.push_back(w->objectName().toStdString() + " \"" + texto.toStdString() + "\" " +
                         std::to_string(necessario) + " > " + std::to_string(espaco));
    }
  };
  for (QWidget* w : janela->findChildren<QWidget*>()) {
    QStyle* estilo = w->style();
    if (auto* rotulo = qobject_cast<QLabel*>(w)) {
      if (rotulo->wordWrap() || rotulo->text().isEmpty()) continue;
      const int espaco = rotulo->contentsRect().width() - 2 * rotulo->margin();
      for (const QString& linha : rotulo->text().split('\n')) verifica(w, linha, espaco);
    } else if (auto* grupo = qobject_cast<QGroupBox*>(w)) {
      if (grupo->title().isEmpty()) continue;
      QStyleOptionGroupBox opcao;
      opcao.initFrom(grupo);
      opcao.text = grupo->title();
      opcao.textAlignment = grupo->alignment();
      opcao.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      opcao.lineWidth = 1;
      const QRect titulo =
          estilo->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxLabel, grupo);
      verifica(w, grupo->title(), std::min(titulo.width(), grupo->width() - titulo.left()));
    } else if (auto* botao = qobject_cast<QAbstractButton*>(w)) {
      if (botao->text().isEmpty()) continue;
      QStyleOptionButton opcao;
      opcao.initFrom(botao);
      opcao.text = botao->text();
      opcao.icon = botao->icon();
      opcao.iconSize = botao->iconSize();
      int espaco = botao->width();
      if (qobject_cast<QRadioButton*>(botao)) {
        espaco = estilo->subElementRect(QStyle::SE_RadioButtonContents, &opcao, botao).width();
      } else if (qobject_cast<QCheckBox*>(botao)) {
        espaco = estilo->subElementRect(QStyle::SE_CheckBoxContents, &opcao, botao).width();
      } else if (qobject_cast<QPushButton*>(botao)) {
        espaco = estilo->subElementRect(QStyle::SE_PushButtonContents, &opcao, botao).width();
        if (!botao->icon().isNull()) espaco -= botao->iconSize().width() + 4;
      } else {
        espaco -= 2 * estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, botao);
      }
      verifica(w, botao->text(), espaco);
    }
  }
  return cortados;
}

}  // namespace quorix_test
