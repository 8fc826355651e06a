#include "MonitorView.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <utility>

#include "Arquivos.h"
#include "CoresLegiveis.h"
#include "Dialogs.h"
#include "QtVcl.h"

namespace quorix {

namespace {

// A line's colour keeps its hue and takes the shade that reads on the box's
// background: the green of a send and the red of a reply are too dark on a
// dark desktop.
QTextCharFormat NovoFormato(const Atributos& atributos, const QColor& fundo) {
  QTextCharFormat formato;
  formato.setForeground(
      vcl::CorLegivel(QColor(atributos.cor.r, atributos.cor.g, atributos.cor.b), fundo));
  formato.setFontUnderline(atributos.sublinhado);
  return formato;
}

// The desktop's palette changed: the lines are written again in the shades
// of the new background.
class PaletaDoMonitor : public QObject {
 public:
  PaletaDoMonitor(QObject* pai, std::function<void()> aoMudar)
      : QObject(pai), aoMudar_(std::move(aoMudar)) {}
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::PaletteChange ||
        evento->type() == QEvent::ApplicationPaletteChange) {
      aoMudar_();
    }
    return false;
  }

 private:
  std::function<void()> aoMudar_;
};

// Every send and reply gives the box the focus, so the focus comes and goes
// with every click on a button. A text box repaints itself whole when it
// gains or loses the focus, and starts a blinking caret that repaints it
// twice a second; the monitor shows no caret and looks the same focused or
// not, so both are spared. The focus itself still moves: hasFocus() and the
// edits' exit checks see it as before.
class FocoSemPintura : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* evento) override {
    return evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut;
  }
};

// Fusion paints a scroll bar with gradients through Qt's thread pool, which
// costs the monitor a fifth of a request's CPU, as its scroll bars always
// show and repaint with each line. The plain style paints them at a fraction
// of that; elsewhere the platform's own style is kept. The application's
// style may be a proxy that keeps Fusion's look (the main window's tooltip
// timing is one) and has no name of its own, so the style painted with is
// the one at the end of the chain.
QStyle* EstiloBarras() {
  const QStyle* atual = QApplication::style();
  while (const auto* proxy = qobject_cast<const QProxyStyle*>(atual)) atual = proxy->baseStyle();
  if (atual->name().compare("fusion", Qt::CaseInsensitive) != 0) return nullptr;
  static QStyle* const estilo = QStyleFactory::create("Windows");
  return estilo;
}

// The box calls for its vertical bar's repaint on every line added or
// deleted, even when the bar looks as it did, as it does while the lines
// fit the box. The bar keeps the
// picture of its last paint and shows it again while nothing it is drawn
// from has changed; pointed at or pressed it paints as usual.
class BarraComMemoria : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void paintEvent(QPaintEvent* evento) override {
    if (underMouse() || isSliderDown() || QApplication::mouseButtons() != Qt::NoButton) {
      imagem_ = QPixmap();
      QScrollBar::paintEvent(evento);
      return;
    }
    QStyleOptionSlider opcao;
    initStyleOption(&opcao);
    opcao.subControls = QStyle::SC_All;
    const Chave chave = ChaveDe(opcao);
    if (imagem_.isNull() || !(chave == chave_)) {
      const qreal escala = devicePixelRatioF();
      // A bar that moves draws anew on every line; its picture is drawn over
      // in place rather than made again.
      if (imagem_.size() != size() * escala) imagem_ = QPixmap(size() * escala);
      imagem_.setDevicePixelRatio(escala);
      QPainter pintor(&imagem_);
      // What a painter on the bar itself starts with; the plain style's
      // groove pattern shows the background between its dots.
      pintor.setPen(palette().color(foregroundRole()));
      pintor.setBackground(palette().brush(backgroundRole()));
      pintor.setFont(font());
      pintor.fillRect(rect(), palette().brush(backgroundRole()));
      style()->drawComplexControl(QStyle::CC_ScrollBar, &opcao, &pintor, this);
      chave_ = chave;
    }
    QPainter(this).drawPixmap(0, 0, imagem_);
  }

 private:
  struct Chave {
    QRect rect;
    int estado, minimo, maximo, posicao, valor, passo, pagina;
    bool horizontal, invertida, direita;
    qint64 paleta;
    const QStyle* estilo;
    qreal escala;
    bool operator==(const Chave&) const = default;
  };
  Chave ChaveDe(const QStyleOptionSlider& o) const {
    return {o.rect, static_cast<int>(o.state), o.minimum, o.maximum, o.sliderPosition,
            o.sliderValue, o.singleStep,
            // With nothing to scroll the slider fills the groove whatever
            // the page, which is the number of lines while they fit.
            o.minimum == o.maximum && o.pageStep > 0 ? 1 : o.pageStep,
            o.orientation == Qt::Horizontal, o.upsideDown, o.direction == Qt::RightToLeft,
            o.palette.cacheKey(), style(), devicePixelRatioF()};
  }

  QPixmap imagem_;
  Chave chave_{};
};

QString EscolheArquivo(QWidget* pai) {
  return QFileDialog::getSaveFileName(pai, QString::fromUtf8("Salvar tráfego"), "trafego.txt",
                                      QString::fromUtf8("Texto (*.txt);;Todos os arquivos (*)"));
}

}  // namespace

MonitorView::MonitorView(TMonitorLinhas& modelo, QPlainTextEdit* editor)
    : PerguntaArquivo(EscolheArquivo), modelo_(modelo), editor_(editor) {
  for (int i = 0; i < 2; ++i) formatos_[i] = NovoFormato(atributos_[i], Fundo());
  paleta_ = new PaletaDoMonitor(editor, [this] {
    for (int i = 0; i < 2; ++i) formatos_[i] = NovoFormato(atributos_[i], Fundo());
    editor_->setUpdatesEnabled(false);
    modelo_.Reescreve();
    editor_->setUpdatesEnabled(true);
    MostraFim();
  });
  editor->installEventFilter(paleta_);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The box shows the line and nothing else: a typed character would put it
  // out of step with the model, whose line numbers every write goes by. The
  // text can still be selected and copied, and the box still takes the focus.
  editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Thousands of writes would otherwise pile up in the undo history.
  editor->setUndoRedoEnabled(false);
  editor->installEventFilter(new FocoSemPintura(editor));
  editor->setVerticalScrollBar(new BarraComMemoria(Qt::Vertical));
  editor->setHorizontalScrollBar(new BarraComMemoria(Qt::Horizontal));
  for (QScrollBar* barra : {editor->verticalScrollBar(), editor->horizontalScrollBar()}) {
    if (QStyle* estilo = EstiloBarras()) barra->setStyle(estilo);
    // A scroll bar paints all of its area; said so, its repaint on every new
    // line no longer repaints the box and the window behind it.
    barra->setAutoFillBackground(true);
  }
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(editor, &QWidget::customContextMenuRequested, editor,
                   [this](const QPoint& ponto) {
                     QMenu* menu = CriaMenu();
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     menu->popup(editor_->viewport()->mapToGlobal(ponto));
                   });

  editor->clear();
  QTextCursor cursor(editor->document());
  for (int i = 0; i < modelo.TotalLinhas(); ++i) {
    if (i > 0) cursor.insertBlock();
    for (const Trecho& trecho : modelo.Linhas(i)) {
      cursor.insertText(vcl::Latin1(trecho.texto), Formato(trecho.atributos));
    }
  }
  MostraFim();
  modelo_.SetObserver(this);
}

MonitorView::~MonitorView() {
  // A view that took over the model since then keeps it.
  if (modelo_.Observer() == this) modelo_.SetObserver(nullptr);
  // The editor may outlive the view; its palette changes must not reach it.
  delete paleta_;
}

const QTextCharFormat& MonitorView::Formato(const Atributos& atributos) {
  for (int i = 0; i < 2; ++i) {
    if (atributos_[i] == atributos) return formatos_[i];
  }
  const int i = proximo_;
  proximo_ = 1 - proximo_;
  atributos_[i] = atributos;
  formatos_[i] = NovoFormato(atributos, Fundo());
  return formatos_[i];
}

QColor MonitorView::Fundo() const { return editor_->palette().color(QPalette::Base); }

void MonitorView::MostraFim() {
  // Not the caret: moving it on every write costs a cursor update and, on a
  // long reply, would scroll the box to the line's far end.
  QScrollBar* vertical = editor_->verticalScrollBar();
  vertical->setValue(vertical->maximum());
  editor_->horizontalScrollBar()->setValue(0);
}

void MonitorView::Mudou(int indice) {
  if (!edicao_) {
    MostraFim();
    return;
  }
  if (primeiraMudada_ < 0 || indice < primeiraMudada_) primeiraMudada_ = indice;
}

void MonitorView::LinhaAcrescentada() {
  if (!editor_) return;
  QTextCursor cursor(editor_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock();
  Mudou(editor_->document()->blockCount() - 2);
}

void MonitorView::LinhaApagada(int indice) {
  if (!editor_) return;
  // The model never deletes its last line, so a next block is always there.
  const QTextBlock bloco = editor_->document()->findBlockByNumber(indice);
  QTextCursor cursor(bloco);
  cursor.setPosition(bloco.next().position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // The lines below move up, and with no record under way the box's own
  // repaint follows the deletion.
  if (edicao_) Mudou(0);
}

void MonitorView::TextoAcrescentado(int indice, const std::string& texto,
                                    const Atributos& atributos) {
  if (!editor_) return;
  QTextCursor cursor(editor_->document()->findBlockByNumber(indice));
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(vcl::Latin1(texto), Formato(atributos));
  Mudou(indice);
}

// A send adds two lines at the end, and the box repaints itself whole for
// any new line that does not end with text of its own: a send cost a full
// repaint of the box, a reply one line. A record's changes are therefore one
// edit of the document, which lays out only the lines it touched once, with
// the box's own repaint held back; the record then repaints from its first
// line changed down, after the scroll to the end has moved what was already
// drawn.
void MonitorView::InicioLote() {
  if (!editor_ || edicao_) return;
  edicao_.emplace(editor_->document());
  edicao_->beginEditBlock();
  semPintura_.emplace(editor_->document()->documentLayout());
  primeiraMudada_ = -1;
}

void MonitorView::FimLote() {
  if (!edicao_) return;
  edicao_->endEditBlock();
  edicao_.reset();
  if (!editor_ || primeiraMudada_ < 0) {
    semPintura_.reset();
    return;
  }
  QTextDocument* documento = editor_->document();
  auto* layout = qobject_cast<QPlainTextDocumentLayout*>(documento->documentLayout());
  // Laid out now, so the size the scroll bars take is that of the new lines.
  for (QTextBlock bloco = documento->findBlockByNumber(primeiraMudada_); bloco.isValid();
       bloco = bloco.next()) {
    if (layout) layout->ensureBlockLayout(bloco);
  }
  semPintura_.reset();
  if (layout) emit layout->documentSizeChanged(layout->documentSize());
  MostraFim();
  QWidget* area = editor_->viewport();
  const QTextBlock primeira = documento->findBlockByNumber(primeiraMudada_);
  const int topo = std::max(0, editor_->cursorRect(QTextCursor(primeira)).top());
  if (topo < area->height()) area->update(0, topo, area->width(), area->height() - topo);
}

void MonitorView::Limpo() {
  if (!editor_) return;
  editor_->clear();
}

QMenu* MonitorView::CriaMenu() {
  QMenu* menu = editor_->createStandardContextMenu();
  menu->addSeparator();
  const FormatoMonitor formato = modelo_.Formato();
  QAction* hexadecimal = menu->addAction(QString::fromUtf8("Hexadecimal"));
  hexadecimal->setCheckable(true);
  hexadecimal->setChecked(formato.hexadecimal);
  QObject::connect(hexadecimal, &QAction::toggled, menu, [this](bool ligado) {
    FormatoMonitor novo = modelo_.Formato();
    novo.hexadecimal = ligado;
    SetFormato(novo);
  });
  QAction* horario = menu->addAction(QString::fromUtf8("Horário e tempo de resposta"));
  horario->setCheckable(true);
  horario->setChecked(formato.horario);
  QObject::connect(horario, &QAction::toggled, menu, [this](bool ligado) {
    FormatoMonitor novo = modelo_.Formato();
    novo.horario = ligado;
    SetFormato(novo);
  });
  menu->addSeparator();
  QAction* salvar = menu->addAction(QString::fromUtf8("Salvar tráfego…"));
  QObject::connect(salvar, &QAction::triggered, menu,
                   [this] { vcl::Guard([this] { SalvaTrafego(); }); });
  return menu;
}

void MonitorView::SetFormato(const FormatoMonitor& formato) {
  if (!editor_) return;
  // One repaint for the whole rewrite, not one per line.
  editor_->setUpdatesEnabled(false);
  modelo_.SetFormato(formato);
  editor_->setUpdatesEnabled(true);
  MostraFim();
}

bool MonitorView::SalvaTrafego() {
  if (!editor_) return false;
  const QString caminho = PerguntaArquivo(editor_->window());
  if (caminho.isEmpty()) return false;
  std::string motivo;
  if (SalvaTrafegoEm(caminho, &motivo)) return true;
  vcl::MessageDlg(
      "Não foi possível salvar o tráfego em \"" + caminho.toStdString() + "\": " + motivo,
      vcl::TMsgDlgType::mtError, vcl::mbOK);
  return false;
}

bool MonitorView::SalvaTrafegoEm(const QString& caminho, std::string* motivo) const {
  return vcl::SaveFileAtomically(QFile::encodeName(caminho).toStdString(),
                                 TextoTrafego(modelo_.Trafego, modelo_.Formato().hexadecimal),
                                 motivo);
}

}  // namespace quorix
