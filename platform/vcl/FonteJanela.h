// The windows' font: the form library's MS Sans Serif at 8 points (11 pixels
// high), or the nearest sans serif of the same width where it is missing.
#pragma once

#include <QFont>
#include <QStringList>

inline QFont FonteJanela() {
  QFont fonte;
  fonte.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans",
                     "Nimbus Sans", "Helvetica"});
  fonte.setStyleHint(QFont::SansSerif);
  fonte.setPixelSize(11);
  return fonte;
}
