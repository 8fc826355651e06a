#include "CoresLegiveis.h"

#include <QApplication>
#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <utility>

#include "Contraste.h"

namespace vcl {

namespace {

constexpr char kPrefixo[] = "vclCor";

QByteArray Propriedade(QPalette::ColorRole papel) {
  return QByteArray(kPrefixo) + QByteArray::number(static_cast<int>(papel));
}

TRgb Rgb(const QColor& cor) {
  return {static_cast<std::uint8_t>(cor.red()), static_cast<std::uint8_t>(cor.green()),
          static_cast<std::uint8_t>(cor.blue())};
}

QPalette::ColorRole Fundo(QPalette::ColorRole papel) {
  switch (papel) {
    case QPalette::Text:
      return QPalette::Base;
    case QPalette::ButtonText:
      return QPalette::Button;
    case QPalette::Window:
      return QPalette::WindowText;
    default:
      return QPalette::Window;
  }
}

void Aplica(QWidget* controle, QPalette::ColorRole papel, const QColor& cor) {
  // The control's own colours, and the rest as the application's palette now
  // gives them: during a change of that palette the inherited colours a
  // control holds may still be the old ones.
  QPalette paleta = controle->palette();
  const QPalette atual = paleta.resolve(QApplication::palette(controle));
  const QColor mostrada = cor.isValid() ? CorLegivel(cor, atual.color(Fundo(papel)))
                                        : QApplication::palette(controle).color(papel);
  if (paleta.color(papel) == mostrada && (paleta.resolveMask() & (1ULL << papel))) return;
  paleta.setColor(papel, mostrada);
  controle->setPalette(paleta);
}

}  // namespace

QColor CorLegivel(const QColor& cor, const QColor& fundo) {
  const TRgb legivel = vcl::CorLegivel(Rgb(cor), Rgb(fundo));
  return QColor(legivel.r, legivel.g, legivel.b);
}

void DefineCor(QWidget* controle, QPalette::ColorRole papel, const QColor& cor) {
  controle->setProperty(Propriedade(papel), cor);
  Aplica(controle, papel, cor);
}

void ReaplicaCores(QWidget* raiz) {
  QList<QWidget*> controles = raiz->findChildren<QWidget*>();
  controles.prepend(raiz);
  for (QWidget* controle : std::as_const(controles)) {
    for (const QByteArray& nome : controle->dynamicPropertyNames()) {
      if (!nome.startsWith(kPrefixo)) continue;
      const auto papel = static_cast<QPalette::ColorRole>(nome.mid(sizeof kPrefixo - 1).toInt());
      Aplica(controle, papel, controle->property(nome).value<QColor>());
    }
  }
}

}  // namespace vcl
