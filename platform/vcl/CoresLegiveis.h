// Colours that keep reading on any desktop palette: a control's text colour
// is given as a hue, and the control shows the shade of it that reaches the
// contrast text needs against the background the palette gives it, shaded
// again whenever the palette changes.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace vcl {

// The shade of `cor` that reads against `fundo` (vcl::CorLegivel).
QColor CorLegivel(const QColor& cor, const QColor& fundo);

// Gives `controle` the colour `cor` for `papel`, shaded against the colour
// it is drawn on: Window under WindowText, Base under Text, Button under
// ButtonText; and for Window, the WindowText drawn over it. An invalid
// colour stands for the palette's own colour of the role, which a control
// inside a coloured group box needs to be given to leave the group's.
void DefineCor(QWidget* controle, QPalette::ColorRole papel, const QColor& cor);

// Shades again every colour DefineCor gave to `raiz` or a control in it,
// against the application's palette as it now is.
void ReaplicaCores(QWidget* raiz);

}  // namespace vcl
