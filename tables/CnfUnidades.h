// The quantity names window: the name, short name and unit under which the
// instrument shows a quantity read through its 4..20 mA input.
#pragma once

#include <cstdint>
#include <string>

#include "Forms.h"

class QEventLoop;
class QLineEdit;
class QPushButton;

class TFrmCnfUnidades : public vcl::TForm {
 public:
  explicit TFrmCnfUnidades(QWidget* parent = nullptr);
  ~TFrmCnfUnidades() override;
  TFrmCnfUnidades(const TFrmCnfUnidades&) = delete;
  TFrmCnfUnidades& operator=(const TFrmCnfUnidades&) = delete;

  // Input edits (Tag = code 37, 38, 39), their buttons (same Tags) and the
  // read-only echoes (Tag = code + 100).
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* PbGrandeza = nullptr;
  QPushButton* PbGrandezaAbrev = nullptr;
  QPushButton* PbUnidade = nullptr;
  QLineEdit* EdEcoGrandeza = nullptr;
  QLineEdit* EdEcoGrandezaAbrev = nullptr;
  QLineEdit* EdEcoUnidade = nullptr;
  // Puts the instrument's three texts into the edits; sends nothing.
  QPushButton* PbCopiaInstrumento = nullptr;

  // The echo field of code 37, 38 or 39; nullptr for any other code.
  QLineEdit* EcoDoCodigo(std::uint8_t codigo) const;

  // Puts a text that was not typed (one from a parameter file) into the
  // input edit with this Tag whole: the edit's length limit holds what can
  // be typed, and the sending itself cuts the text to its width after the
  // blanks are removed, so a cut here would lose letters that fit. The
  // text is the instrument's bytes.
  void DefineTexto(std::uint8_t codigo, const std::string& texto);
  // The instrument's bytes for the text of one of the edits or echoes, and
  // the instrument's bytes shown in one: the names are in the characters
  // of the instrument's display, whose degree sign is not Latin-1's.
  static std::string BytesDoInstrumento(const QLineEdit* campo);
  static void MostraBytesDoInstrumento(QLineEdit* campo, const std::string& bytes);

  // Shows the window and returns when it is closed (its close box or
  // Escape); the other windows take no input meanwhile.
  void ShowModal();

  // The three buttons: sends the text of the edit with the button's Tag as
  // its text frame.
  void PbCnfUnidadeClick(QPushButton* sender);

  // Whether every character of the edit's text has a byte in the
  // instrument's 8-bit code page; when one has none, says which and what
  // was therefore not done (`consequencia`), and returns false.
  bool TextoNoCodigo(const QLineEdit* edit, const char* consequencia) const;

  // Whether the edits were set since start-up (typed, copied from the
  // instrument, opened from a file): only then do the texts go with the
  // main window's download, which would otherwise write the defaults over
  // the instrument's own names.
  bool NomesDefinidos() const { return nomesDefinidos_; }
  void MarcaNomesDefinidos() { nomesDefinidos_ = true; }

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QEventLoop* modal_ = nullptr;
  bool nomesDefinidos_ = false;
};

extern TFrmCnfUnidades* FrmCnfUnidades;
