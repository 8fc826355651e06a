// The progress of an instrument search: which setting is being tried, how
// far the search has come, and the way to stop it. It does not wait for
// anything itself; the main window drives the search and tells it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmProcura : public QDialog {
 public:
  // `porta` names the port and its device, "COM1 (/dev/ttyUSB0)"; texts
  // are UTF-8.
  TFrmProcura(QWidget* parent, const std::string& porta, int tentativas);

  // Try `numero` (from 1) of the setting `quadro` ("9600 8N1").
  void MostraTentativa(int numero, const std::string& quadro);

  // Runs when the technician stops the search, by "Cancela", Esc or the
  // close box; not when the search ends by itself and closes the window.
  std::function<void()> OnCancela;

  QLabel* LabelPorta;
  QLabel* LabelTentativa;
  QProgressBar* BarraProcura;
  QPushButton* PbCancela;

 protected:
  void reject() override;
};
