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
#include <QSignalBlocker>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>
#include <optional>

#include "Monitor.h"

class QMenu;
class QPoint;

namespace quorix {

class MonitorView : public IMonitorObserver {
 public:
  // Sets the editor up as the monitor (no word wrap, both scroll bars, no
  // typing, the monitor's context menu), shows what the model holds now and
  // follows it from then on.
  MonitorView(TMonitorLinhas& modelo, QPlainTextEdit* editor);
  ~MonitorView() override;
  MonitorView(const MonitorView&) = delete;
  MonitorView& operator=(const MonitorView&) = delete;

  void LinhaAcrescentada() override;
  void LinhaApagada(int indice) override;
  void TextoAcrescentado(int indice, const std::string& texto, const Atributos& atributos) override;
  void Limpo() override;
  void InicioLote() override;
  void FimLote() override;

  // The context menu: the box's own copy and select-all, the two formats and
  // "Salvar tráfego…". The caller owns it; the editor shows one on a right
  // click.
  QMenu* CriaMenu();

  // Shows the lines again in `formato`.
  void SetFormato(const FormatoMonitor& formato);

  // "Salvar tráfego…": asks for a file and writes all the traffic since start
  // to it in the format shown; a failure is reported in an error box with the
  // file and the reason. False when nothing was written.
  bool SalvaTrafego();
  // Writes the traffic file at `caminho`; the reason of a failure goes to
  // `motivo`.
  bool SalvaTrafegoEm(const QString& caminho, std::string* motivo) const;

  // The file "Salvar tráfego…" writes to; empty cancels. A save dialog in the
  // program, a chosen name in tests.
  std::function<QString(QWidget* pai)> PerguntaArquivo;

 private:
  const QTextCharFormat& Formato(const Atributos& atributos);
  // The newest line's start in sight: the bottom of the text, scrolled to
  // the left edge, whatever the line's length.
  void MostraFim();
  // What the lines are written on.
  QColor Fundo() const;
  // A change to physical line `indice`: repainted at the end of the record
  // under way, or at once outside one.
  void Mudou(int indice);

  TMonitorLinhas& modelo_;
  QPointer<QPlainTextEdit> editor_;
  // Writes the lines again when the desktop's palette changes.
  QPointer<QObject> paleta_;
  // The format of the latest write: a send's line and its reply's line
  // alternate, so two cover almost every write.
  Atributos atributos_[2] = {kAtributosTx, kAtributosRx};
  QTextCharFormat formatos_[2];
  int proximo_ = 0;
  // While a record is written: one edit of the document for all its
  // changes, the editor's own repaints held back, and the first line changed
  // (-1 for none, 0 also after a deletion, which moves the lines below it).
  std::optional<QTextCursor> edicao_;
  std::optional<QSignalBlocker> semPintura_;
  int primeiraMudada_ = -1;
};

}  // namespace quorix
