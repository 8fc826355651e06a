#include "Forms.h"

#include <QEvent>
#include <QLineEdit>
#include <QVariant>

#include "CoresLegiveis.h"

namespace vcl {

namespace {

constexpr const char* kTag = "Tag";

// Counts every Tag set, so a window's index by Tag knows when a control's Tag
// may have changed under it. Controls live on the user-interface thread, and
// so do their Tags.
unsigned geracaoTags = 0;

}  // namespace

int Tag(const QObject* control) { return control->property(kTag).toInt(); }

void SetTag(QObject* control, int tag) {
  control->setProperty(kTag, tag);
  ++geracaoTags;
}

const std::vector<QObject*>& TForm::ComTag(int tag) const {
  if (geracaoTags_ != geracaoTags) {
    porTag_.clear();
    indexados_ = 0;
    geracaoTags_ = geracaoTags;
  }
  for (; indexados_ < components_.size(); ++indexados_) {
    QObject* control = components_[indexados_];
    porTag_[Tag(control)].push_back(control);
  }
  static const std::vector<QObject*> nenhum;
  const auto achado = porTag_.find(tag);
  return achado == porTag_.end() ? nenhum : achado->second;
}

void TForm::EcosSemParadaDeTab() {
  for (QObject* componente : components_) {
    auto* edit = qobject_cast<QLineEdit*>(componente);
    if (edit && edit->isReadOnly()) edit->setFocusPolicy(Qt::ClickFocus);
  }
}

void TForm::changeEvent(QEvent* event) {
  // A window with no palette of its own hears of the desktop's new palette
  // as a change of its own.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
    ReaplicaCores(this);
  }
  QWidget::changeEvent(event);
}

void OrdemTab(const std::vector<QWidget*>& controles) {
  QWidget* anterior = nullptr;
  for (QWidget* controle : controles) {
    if (anterior) QWidget::setTabOrder(anterior, controle);
    anterior = controle;
  }
}

}  // namespace vcl
