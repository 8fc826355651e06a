#include "MonitorView.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "QtVcl.h"

namespace quorix {

namespace {

QTextCharFormat Formato(const Atributos& atributos) {
  QTextCharFormat formato;
  formato.setForeground(QColor(atributos.cor.r, atributos.cor.g, atributos.cor.b));
  formato.setFontUnderline(atributos.sublinhado);
  return formato;
}

}  // namespace

MonitorView::MonitorView(TMonitorLinhas& modelo, QPlainTextEdit* editor)
    : modelo_(modelo), editor_(editor) {
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The box shows the line and nothing else: a typed character would put it
  // out of step with the model, whose line numbers every write goes by. The
  // text can still be selected and copied, and the box still takes the focus.
  editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Thousands of writes would otherwise pile up in the undo history.
  editor->setUndoRedoEnabled(false);

  editor->clear();
  QTextCursor cursor(editor->document());
  for (int i = 0; i < modelo.TotalLinhas(); ++i) {
    if (i > 0) cursor.insertBlock();
    for (const Trecho& trecho : modelo.Linhas(i)) {
      cursor.insertText(vcl::Latin1(trecho.texto), Formato(trecho.atributos));
    }
  }
  modelo_.SetObserver(this);
}

MonitorView::~MonitorView() {
  // A view that took over the model since then keeps it.
  if (modelo_.Observer() == this) modelo_.SetObserver(nullptr);
}

void MonitorView::LinhaAcrescentada() {
  if (!editor_) return;
  QTextCursor cursor(editor_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock();
}

void MonitorView::LinhaApagada(int indice) {
  if (!editor_) return;
  // The model never deletes its last line, so a next block is always there.
  const QTextBlock bloco = editor_->document()->findBlockByNumber(indice);
  QTextCursor cursor(bloco);
  cursor.setPosition(bloco.next().position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void MonitorView::TextoAcrescentado(int indice, const std::string& texto,
                                    const Atributos& atributos) {
  if (!editor_) return;
  QTextCursor cursor(editor_->document()->findBlockByNumber(indice));
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(vcl::Latin1(texto), Formato(atributos));
  // The caret follows the latest write, so the newest traffic is in view.
  editor_->setTextCursor(cursor);
  editor_->ensureCursorVisible();
}

void MonitorView::Limpo() {
  if (!editor_) return;
  editor_->clear();
}

}  // namespace quorix
