// The linearisation table window: the 16 points of the instrument's table as
// a grid of frequencies and flows, sent and read as parameter codes 40..71.
#pragma once

#include <string>

#include "Forms.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFrmTabLinear : public vcl::TForm {
 public:
  explicit TFrmTabLinear(QWidget* parent = nullptr);
  ~TFrmTabLinear() override;
  TFrmTabLinear(const TFrmTabLinear&) = delete;
  TFrmTabLinear& operator=(const TFrmTabLinear&) = delete;

  // 17 columns by 3 rows; row 0 and column 0 are the fixed headers, row 1
  // the frequency ("Fraquencia") and row 2 the flow ("Vazão") of each point.
  QTableWidget* GridLin = nullptr;
  QLabel* PainelCelula = nullptr;
  QLabel* ImagemGrid = nullptr;
  QLabel* LabelSenha = nullptr;
  QLineEdit* EdSenha = nullptr;
  QPushButton* PbSenhaOk = nullptr;
  QPushButton* PbZeraTab = nullptr;
  QPushButton* PbZeraCel = nullptr;
  QPushButton* PbDownLoad = nullptr;
  QPushButton* PbUpLoad = nullptr;  // Tag 254
  QPushButton* PbFecha = nullptr;

  // The column of the last selected cell.
  int SelectedColumn = 1;

  // A cell's text as bytes, addressed (column, row) as the grid's cells.
  std::string Celula(int coluna, int linha) const;
  void SetCelula(int coluna, int linha, const std::string& texto);

  void FormCreate();
  // Ends the shared download queue at its first entry.
  void ZeraFilaDownLoad();
};

extern TFrmTabLinear* FrmTabLinear;
