// The linearisation table window: the 16 points of the instrument's table as
// a grid of frequencies and flows, sent and read as parameter codes 40..71.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Forms.h"
#include "SenhaTabela.h"

namespace quorix {
class TConferenciaSenha;
}

class QKeyEvent;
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
  // "Conferindo a senha…", shown while a typed password is checked.
  QLabel* LabelConferindo = nullptr;
  QPushButton* PbZeraTab = nullptr;
  QPushButton* PbZeraCel = nullptr;
  QPushButton* PbDownLoad = nullptr;
  QPushButton* PbUpLoad = nullptr;  // Tag 254
  QPushButton* PbFecha = nullptr;
  // Puts the instrument's value of every cell into the cell; sends nothing.
  QPushButton* PbCopiaInstrumento = nullptr;

  // The column of the last selected cell.
  int SelectedColumn = 1;

  // A cell's text as bytes, addressed (column, row) as the grid's cells.
  std::string Celula(int coluna, int linha) const;
  void SetCelula(int coluna, int linha, const std::string& texto);
  // What the instrument last reported for a cell, by an upload or an echo;
  // empty when it has not, or after "Apaga Eco".
  std::string EcoCelula(int coluna, int linha) const;
  void SetEcoCelula(int coluna, int linha, const std::string& texto);

  void FormCreate();
  // Ends the shared download queue at its first entry.
  void ZeraFilaDownLoad();

  // Every showing places the window under the main window and locks the
  // grid.
  void FormShow();
  void GridLinSelectCell(int ACol, int ARow);
  // A character typed into the grid or its cell editor; set to 0 to discard
  // it.
  void GridLinKeyPress(char32_t& Key);
  void ImagemGridMouseDown();
  // Key is the key code; 13 is Enter.
  void EdSenhaKeyDown(int Key);
  void PbSenhaOkClick();
  void PbZeraTabClick();
  void PbZeraCelClick();
  void PbDownLoadClick();
  void PbUpLoadClick();
  void PbFechaClick();

  // The setting the lock compares a typed password with: Senha.Cnf in the
  // main window's start folder, read anew at every check.
  quorix::TSenhaTabela TableEditPassword() const;
  // Whether a typed password is being checked; until it is done "Ok" and
  // Enter take no other.
  bool Conferindo() const { return conferindo_; }
  // Whether the thread of a check, the current one or one whose window was
  // hidden meanwhile, has yet to hand its outcome back.
  bool ConferenciaViva() const { return !conferencias_.empty(); }

  // Whether a key event on the grid or its editor is a refused character,
  // already reported; the caller then drops the event.
  bool TeclaRecusada(const QKeyEvent* event);
  // A refused character that came by another way than a key (pasted,
  // dropped): reported like a refused key.
  void RecusaCaractere(char32_t caractere);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Bloqueia();
  void Desbloqueia();
  // Asks for the first password, typed twice, and stores its hash; true
  // when one was stored.
  bool DefineSenhaNova(const quorix::TSenhaTabela& senha);
  // The outcome of check number `numero`, back on the window's thread.
  void TerminaConferencia(unsigned numero, quorix::TSenhaTabela::TResultado resultado);
  void MostraConferencia(bool conferindo);

  // The checks not yet ended, by number. One whose window was hidden
  // meanwhile runs to its end, its outcome unused; each goes when its
  // outcome is back, and the window's end waits for any still running.
  std::map<unsigned, std::unique_ptr<quorix::TConferenciaSenha>> conferencias_;
  // The number of the check whose outcome counts: each check and each
  // hiding counts on.
  unsigned conferenciaAtual_ = 0;
  bool conferindo_ = false;

  // A damaged password file is reported once, not at every attempt.
  bool avisouDanificada_ = false;
};

extern TFrmTabLinear* FrmTabLinear;
