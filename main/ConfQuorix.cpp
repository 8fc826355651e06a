// The main window's lifecycle: construction, the creation steps, the
// first-show steps, closing, and the buttons that open the other windows.
#include "ConfQuorix.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CnfUnidades.h"
#include "CommCnf.h"
#include "FonteJanela.h"
#include "MonitorView.h"
#include "QtVcl.h"
#include "TabLinear.h"
#include "Versao.h"

TFrmConfVazao* FrmConfVazao = nullptr;

namespace {

// How long the pointer rests before a tooltip shows, and how long it stays.
constexpr int kEsperaDica = 50;
constexpr int kDuracaoDica = 25000;

// True when a text drawn in `retangulo` could put no pixel inside what the
// painter may paint now. A widget's repaint clips to the part that changed,
// but the style lays out and shapes a text even when none of it shows: a
// button's repaint repaints the part of its group box behind it, and the
// style drew the group box's title in full each time.
bool TextoForaDaPintura(const QPainter* pintor, const QRect& retangulo) {
  const QPaintEngine* motor = pintor->paintEngine();
  if (!motor) return false;
  const QRegion pintavel = motor->systemClip();
  if (pintavel.isEmpty()) return false;
  // Glyphs may reach a little past the rectangle the text is laid out in.
  const int folga = pintor->fontMetrics().height();
  const QRect area = retangulo.adjusted(-folga, -folga, folga, folga);
  if (pintor->hasClipping() && !pintor->clipBoundingRect().intersects(area)) return true;
  return !pintavel.intersects(pintor->deviceTransform().mapRect(QRectF(area)).toAlignedRect());
}

// Pictures of what a style draws the same way until what it is drawn from
// changes, found by comparing what they are drawn from: a key made as a
// text cost a box's repaint half of what it spared. At most `kMaximo` are
// kept, as many as a window shows of such things in their usual states; the
// oldest pictures go first.
template <typename Chave, std::size_t kMaximo>
class TQuadros {
 public:
  const QPixmap& De(const Chave& chave, QSize tamanho, qreal escala,
                    const std::function<void(QPainter&)>& desenha) const {
    auto achado = std::find_if(guardados_.begin(), guardados_.end(),
                               [&](const auto& guardado) { return guardado.first == chave; });
    if (achado != guardados_.end()) return achado->second;
    QPixmap quadro(tamanho * escala);
    quadro.setDevicePixelRatio(escala);
    quadro.fill(Qt::transparent);
    QPainter pintor(&quadro);
    desenha(pintor);
    pintor.end();
    if (guardados_.size() >= kMaximo) guardados_.erase(guardados_.begin());
    guardados_.emplace_back(chave, std::move(quadro));
    return guardados_.back().second;
  }

 private:
  mutable std::vector<std::pair<Chave, QPixmap>> guardados_;
};

// The application's tooltip timing is a style hint in Qt; this style keeps
// the look of the style it wraps, and spares the texts a repaint does not
// reach.
class TEstiloDicas : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kEsperaDica;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal,
                    bool enabled, const QString& text,
                    QPalette::ColorRole textRole) const override {
    if (TextoForaDaPintura(painter, rect)) return;
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* grupo = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !grupo || (grupo->subControls & SC_GroupBoxCheckBox)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // A value that changes inside a group box repaints the box behind it,
    // and the style would draw the frame and measure the title anew each
    // time; the box looks the same until its size, title or palette change.
    const qreal escala = painter->device()->devicePixelRatio();
    const TChaveGrupo chave{grupo->rect.size(),
                            escala,
                            grupo->palette.cacheKey(),
                            painter->font(),
                            int(grupo->state),
                            int(grupo->direction),
                            int(grupo->textAlignment),
                            int(grupo->features),
                            grupo->lineWidth,
                            grupo->midLineWidth,
                            grupo->text};
    const QPixmap& quadro = grupos_.De(chave, grupo->rect.size(), escala, [&](QPainter& pintor) {
      pintor.setFont(painter->font());
      QStyleOptionGroupBox naOrigem(*grupo);
      naOrigem.rect.moveTopLeft({0, 0});
      QProxyStyle::drawComplexControl(control, &naOrigem, &pintor, widget);
    });
    painter->drawPixmap(grupo->rect.topLeft(), quadro);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* quadro = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    // A box inside a spin box or a combo box has no frame of its own; a
    // painter that scales would blur a picture.
    if (element != PE_PanelLineEdit || !quadro || !edit || !edit->hasFrame() ||
        painter->transform().type() > QTransform::TxTranslate) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    // A value shown in a box repaints the box, and the style strokes its
    // rounded, antialiased frame anew each time: most of a repaint's cost,
    // for a frame that looks the same until the box's size, state or
    // palette change.
    const qreal escala = painter->device()->devicePixelRatio();
    const TChavePainel chave{quadro->rect.size(),        escala,
                             quadro->palette.cacheKey(), int(quadro->state),
                             int(quadro->direction),     int(quadro->features),
                             int(quadro->frameShape),    quadro->lineWidth,
                             quadro->midLineWidth};
    const QPixmap& painel = paineis_.De(chave, quadro->rect.size(), escala, [&](QPainter& pintor) {
      QStyleOptionFrame naOrigem(*quadro);
      naOrigem.rect.moveTopLeft({0, 0});
      QProxyStyle::drawPrimitive(element, &naOrigem, &pintor, widget);
    });
    painter->drawPixmap(quadro->rect.topLeft(), painel);
  }

 private:
  // What a group box's frame and title are drawn from.
  struct TChaveGrupo {
    QSize tamanho;
    qreal escala;
    qint64 paleta;
    QFont fonte;
    int estado, direcao, alinhamento, recursos, linha, linhaMeio;
    QString titulo;
    bool operator==(const TChaveGrupo&) const = default;
  };
  // What a text box's background and frame are drawn from.
  struct TChavePainel {
    QSize tamanho;
    qreal escala;
    qint64 paleta;
    int estado, direcao, recursos, forma, linha, linhaMeio;
    bool operator==(const TChavePainel&) const = default;
  };
  // A dozen group boxes; most of the main window's fifty text boxes have a
  // palette of their own, so a picture of their own.
  TQuadros<TChaveGrupo, 64> grupos_;
  TQuadros<TChavePainel, 256> paineis_;
};

// A click gives a button the focus and the send it makes gives the focus to
// the monitor, so each send would repaint the button, and the group box and
// window behind its rounded corners, for nothing: Fusion marks a button's
// focus only once the keyboard has moved the focus, and a button that is
// not a default button looks the same focused or not until then. This
// filter lets a focus change through only when the button's look changes
// with it, judged against the look it last painted with; it changes nothing
// else a button does on a focus change, as such a button does nothing else
// then.
class TFocoSemPintura : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    // While a button is destroyed its last events reach here as a plain
    // widget's.
    auto* botao = qobject_cast<QPushButton*>(objeto);
    if (!botao) return false;
    if (evento->type() == QEvent::Paint) {
      focoPintado_[botao] = FocoVisivel(botao);
      return false;
    }
    if (evento->type() != QEvent::FocusIn && evento->type() != QEvent::FocusOut) return false;
    // A pressed button is released when it loses the focus, and a default
    // button passes its frame on; those go through.
    if (botao->isDown() || botao->autoDefault() || botao->isDefault()) return false;
    if (!EstiloDeFocoPorTeclado(botao)) return false;
    return focoPintado_[botao] == FocoVisivel(botao);
  }

 private:
  // What the style is told when it paints the button.
  static bool FocoVisivel(const QWidget* botao) {
    return botao->hasFocus() && botao->window()->testAttribute(Qt::WA_KeyboardFocusChange);
  }
  static bool EstiloDeFocoPorTeclado(const QWidget* botao) {
    const QStyle* estilo = botao->style();
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(estilo)) {
      estilo = proxy->baseStyle();
    }
    return estilo->name().compare("fusion", Qt::CaseInsensitive) == 0;
  }

  std::unordered_map<const QWidget*, bool> focoPintado_;
};

}  // namespace

TFrmConfVazao::TFrmConfVazao(QWidget* parent) : vcl::TForm(parent) {
  // The other windows reach this one through the instance as soon as it
  // exists, as the form library assigns it before the creation event.
  FrmConfVazao = this;
  setWindowTitle("Quorix Config tool");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(FonteJanela());
  CriaControles();
  OrdemTab();
  DefineMnemonicos();
  // The frame grows by the menu bar's height, as a window's menu lies
  // outside its client area.
  const int barra = MenuPrincipal->sizeHint().height();
  MenuPrincipal->setGeometry(0, 0, Cliente->width(), barra);
  Cliente->move(0, barra);
  setFixedSize(Cliente->width(), Cliente->height() + barra);
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    move(tela->availableGeometry().center() - rect().center());
  }
  MonitorView_ = std::make_unique<quorix::MonitorView>(Monitor, REditor);
  LigaEventos();
  vcl::Guard([this] { FormCreate(); });
}

TFrmConfVazao::~TFrmConfVazao() {
  if (FrmConfVazao == this) FrmConfVazao = nullptr;
  // A notification on its way (a line lost as the window goes, the last
  // bytes) must not reach members that are already gone: the port, which
  // they outlive, closes now, with no handler left to call.
  ComPort.OnRxChar = nullptr;
  ComPort.OnError = nullptr;
  ComPort.OnDeviceLost = nullptr;
  ComPort.OnDeviceRestored = nullptr;
  try {
    ComPort.Close();
  } catch (const std::exception&) {
    // The port's own destructor finishes what a failed Close left.
  }
}

void TFrmConfVazao::FormCreate() {
  ProgramVersion = quorix::kVersaoPrograma;
  ProgramDate = quorix::kDataPrograma;
  LabelVersao->setText("Versão " + vcl::Latin1(ProgramVersion));
  DataVersao->setText(vcl::Latin1(ProgramDate));

  StartDir = std::filesystem::current_path().string() + "\\";
  WorkDir.clear();
  DefineDiretorioPorta();
  CarregaParametrosComm(1);
  AbrePorta();
  RxBuffer.clear();
  LeDirTrab();

  if (!dynamic_cast<TEstiloDicas*>(QApplication::style())) {
    QApplication::setStyle(new TEstiloDicas(QStyleFactory::create(QApplication::style()->name())));
  }
  auto* focoSemPintura = new TFocoSemPintura(this);
  for (QPushButton* botao : findChildren<QPushButton*>()) {
    botao->setToolTipDuration(kDuracaoDica);
    botao->installEventFilter(focoSemPintura);
  }

  ScaleMulFreq = -1;
  ScaleMul420 = -1;
  AtribuiDicas();
}

void TFrmConfVazao::DefineDiretorioPorta() { ComPort.Directory = StartDir; }

void TFrmConfVazao::CarregaParametrosComm(int porta) {
  if (porta == 1) ::CarregaParametrosComm(StartDir, ComPort);
}

void TFrmConfVazao::AbrePorta() {
  // A port that opens updates the tooltip through OnOpen; one that fails
  // must show it too.
  try {
    ComPort.Open();
  } catch (...) {
    AtualizaDicaPorta();
    throw;
  }
}

void TFrmConfVazao::AtualizaDicaPorta() {
  const std::string nome = ComPort.PortName().empty() ? "nenhuma" : ComPort.PortName();
  std::string linha = "Porta atual: " + nome;
  const std::string& dispositivo = ComPort.DeviceName();
  if (!dispositivo.empty() && dispositivo != nome) linha += " em " + dispositivo;
  if (!ComPort.Connected()) linha += " (não abriu)";
  // The hint the button was created with stays the first line.
  const QString dica = PbPorta->toolTip().section('\n', 0, 0);
  PbPorta->setToolTip(dica + '\n' + QString::fromUtf8(linha.c_str()));
  AtualizaStatus();
}

void TFrmConfVazao::FormShow() {
  AwaitingReply = false;
  ReadingInstant = false;
  ReadingTotal = false;
  DirLbChange();
  LigaSelDrive();
  // The first bytes on the line ask the instrument for all its parameters.
  PbConfigClick(PbLeitura);
  Rg4a20Click();
}

void TFrmConfVazao::LigaSelDrive() {
  QObject::disconnect(conexaoSelDrive_);
  conexaoSelDrive_ =
      vcl::On(SelDrive, &QComboBox::currentIndexChanged, this, [this] { SelDriveChange(); });
}

void TFrmConfVazao::FormClose() {
  if (sinalDeFim_.empty()) {
    InterrompeDownload("pelo fechamento da janela");
    AvisaDownloadInterrompido();
  } else {
    InterrompeDownload(("pelo sinal " + sinalDeFim_).c_str());
    AvisaNoTerminal();
  }
  ComPort.Close();
}

void TFrmConfVazao::showEvent(QShowEvent* event) {
  vcl::TForm::showEvent(event);
  // The menus' titles have their places once the bar is shown.
  PoeStatus();
  // A spontaneous show is the window coming back from the task bar, not
  // going from hidden to shown.
  if (!event->spontaneous()) vcl::Guard([this] { FormShow(); });
}

void TFrmConfVazao::closeEvent(QCloseEvent* event) {
  vcl::Guard([this] { FormClose(); });
  event->accept();
}

void TFrmConfVazao::PbPortaClick() {
  try {
    ComPort.ShowSetupDialog();
  } catch (...) {
    AtualizaDicaPorta();
    throw;
  }
}

void TFrmConfVazao::PbAbreTabelaClick() {
  FrmTabLinear->show();
  FrmTabLinear->raise();
  FrmTabLinear->activateWindow();
}

void TFrmConfVazao::PbUnidadeClick() { FrmCnfUnidades->ShowModal(); }
