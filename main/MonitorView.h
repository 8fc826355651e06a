// Shows the traffic monitor's line model in the window's REditor, following
// the model change by change: each write touches only the lines it changes,
// so a write at line 2999 costs what it costs at line 1.
//
// REditor is a QPlainTextEdit: it keeps each character's colour and
// underline like any Qt text box, but lays its text out block by block.
// QTextEdit's rich-text layout walks the whole document on every change, so
// a write there costs ten times more with 3000 lines than with one.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "Monitor.h"

namespace quorix {

class MonitorView : public IMonitorObserver {
 public:
  // Sets the editor up as the monitor (no word wrap, both scroll bars, no
  // typing), shows what the model holds now and follows it from then on.
  MonitorView(TMonitorLinhas& modelo, QPlainTextEdit* editor);
  ~MonitorView() override;
  MonitorView(const MonitorView&) = delete;
  MonitorView& operator=(const MonitorView&) = delete;

  void LinhaAcrescentada() override;
  void LinhaApagada(int indice) override;
  void TextoAcrescentado(int indice, const std::string& texto, const Atributos& atributos) override;
  void Limpo() override;

 private:
  TMonitorLinhas& modelo_;
  QPointer<QPlainTextEdit> editor_;
};

}  // namespace quorix
