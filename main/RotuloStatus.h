// A status text on one line: a text longer than the room it has loses its
// middle, so the start and the end (a port's state, a file's name) both
// show. Whoever sets the text also makes it the tooltip.
#pragma once

#include <QLabel>
#include <QPainter>

class TRotuloStatus : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter pintor(this);
    drawFrame(&pintor);
    // Qt's label keeps a framed text half an "x" off its frame.
    const int recuo = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const QRect area = contentsRect().adjusted(recuo, 0, -recuo, 0);
    // Measuring a text for its elision lays it out once more than drawing
    // it, and a status that changes at every reading is laid out anew each
    // time; a text that has room for twice its letters of average width is
    // drawn as it is.
    const QFontMetrics medida = fontMetrics();
    const bool folgado = text().size() * medida.averageCharWidth() * 2 <= area.width();
    pintor.drawText(area, static_cast<int>(alignment()),
                    folgado ? text() : medida.elidedText(text(), Qt::ElideMiddle, area.width()));
  }
};
