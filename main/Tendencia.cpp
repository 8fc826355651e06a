#include "Tendencia.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "Contraste.h"
#include "QtVcl.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMinutoMs = 60'000;
// "Tudo" with a few readings still spans a minute, so the first readings of
// a run do not fill the width as a steep line.
constexpr std::int64_t kTudoMinimoMs = kMinutoMs;
// A printed page has about 2000 dots across the plot at 300 dpi; more columns
// than that add only points to the PDF.
constexpr int kColunasMax = 2000;

// The contrast ratio of two colours, as accessibility guidelines measure it.
double Contraste(const QColor& a, const QColor& b) {
  const auto rgb = [](const QColor& c) {
    return vcl::TRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue())};
  };
  return vcl::RazaoContraste(rgb(a), rgb(b));
}

// Each series keeps its hue in any palette; of its deep and its light shade
// the one that stands out more from the plot's background is drawn.
QColor Destaque(const QColor& funda, const QColor& clara, const QColor& fundo) {
  return Contraste(funda, fundo) >= Contraste(clara, fundo) ? funda : clara;
}

QColor ComAlfa(QColor cor, int alfa) {
  cor.setAlpha(alfa);
  return cor;
}

// The opaque colour a translucent `tinta` leaves on the opaque `fundo`, its
// alpha taken `parte` times.
QColor Sobre(const QColor& tinta, const QColor& fundo, double parte) {
  const auto mistura = [a = tinta.alphaF() * parte](double t, double f) {
    return static_cast<float>(t * a + f * (1 - a));
  };
  return QColor::fromRgbF(mistura(tinta.redF(), fundo.redF()),
                          mistura(tinta.greenF(), fundo.greenF()),
                          mistura(tinta.blueF(), fundo.blueF()));
}

// The grid, the frame and the ticks are opaque strips filled on whole device
// pixels, not translucent antialiased lines: Qt draws a line that crosses
// the plot's height span by span and hands the spans out to its thread pool,
// which made each redraw of the plot's background cost more than all the
// rest of a reading. A strip is one plain fill, and stays crisp.
class Tracos {
 public:
  Tracos(QPainter& pintor, qreal espessura)
      : pixels_(pintor.device() ? pintor.device()->devicePixelRatioF() : 1.0),
        espessura_(std::max(1.0, std::round(espessura * pixels_)) / pixels_),
        // A strip wider than the line asked for is lighter by as much, so the
        // grid keeps its weight.
        parte_(std::min(1.0, espessura / espessura_)),
        pintor_(pintor) {}

  qreal Espessura() const { return espessura_; }
  // What a stroke of `tinta` leaves on `fundo`.
  QColor Cor(const QColor& tinta, const QColor& fundo) const { return Sobre(tinta, fundo, parte_); }
  // Across the line at `y`, from x0 to x1.
  void Horizontal(double y, double x0, double x1, const QColor& cor) const {
    Preenche(QRectF(x0, y - espessura_ / 2, x1 - x0, espessura_), cor);
  }
  // Down the line at `x`, from y0 to y1.
  void Vertical(double x, double y0, double y1, const QColor& cor) const {
    Preenche(QRectF(x - espessura_ / 2, y0, espessura_, y1 - y0), cor);
  }
  void Preenche(const QRectF& faixa, const QColor& cor) const {
    const auto pixel = [this](double v) { return std::round(v * pixels_) / pixels_; };
    const QPointF topo(pixel(faixa.left()), pixel(faixa.top()));
    const QPointF base(std::max(topo.x() + espessura_, pixel(faixa.right())),
                       std::max(topo.y() + espessura_, pixel(faixa.bottom())));
    pintor_.fillRect(QRectF(topo, base), cor);
  }

 private:
  qreal pixels_;
  qreal espessura_;
  double parte_;
  QPainter& pintor_;
};

// Ticks with the point as the live panel writes its numbers.
QString Numero(double valor, int decimais) {
  // -0.0 is a tick at zero.
  return QString::number(valor == 0 ? 0.0 : valor, 'f', decimais);
}

QString Leitura(double valor, const QString& unidade) {
  if (!std::isfinite(valor)) return QString::fromUtf8("sem leitura");
  const QString numero = QString::number(valor, 'g', 10);
  return unidade.isEmpty() ? numero : numero + ' ' + unidade;
}

QString Legenda(const char* nome, const QString& unidade) {
  const QString texto = QString::fromUtf8(nome);
  return unidade.isEmpty() ? texto : texto + " (" + unidade + ')';
}

std::int64_t DeslocamentoLocal(std::int64_t instanteMs) {
  return std::int64_t{QDateTime::fromMSecsSinceEpoch(instanteMs).offsetFromUtc()} * 1000;
}

QString Hora(std::int64_t instanteMs, const QString& formato) {
  return QDateTime::fromMSecsSinceEpoch(instanteMs).toString(formato);
}

}  // namespace

struct TTendencia::Cores {
  QColor fundo;    // around the plot
  QColor grafico;  // inside it
  QColor texto;    // labels around the plot
  QColor textoGrafico;
  QColor grade;
  QColor moldura;
  QColor vazao;
  QColor total;
  QColor dicaFundo;
  QColor dicaTexto;

  static Cores De(const QPalette& paleta) {
    Cores cores;
    cores.fundo = paleta.color(QPalette::Window);
    cores.grafico = paleta.color(QPalette::Base);
    cores.texto = paleta.color(QPalette::WindowText);
    cores.textoGrafico = paleta.color(QPalette::Text);
    cores.grade = ComAlfa(cores.textoGrafico, 45);
    cores.moldura = ComAlfa(cores.textoGrafico, 150);
    // Blue for the flow, deep orange for the total: told apart also by most
    // who confuse red and green, and each above 4.5:1 on white or near black.
    cores.vazao = Destaque(QColor(0x15, 0x65, 0xC0), QColor(0x64, 0xB5, 0xF6), cores.grafico);
    cores.total = Destaque(QColor(0xBF, 0x36, 0x0C), QColor(0xFF, 0xB7, 0x4D), cores.grafico);
    cores.dicaFundo = paleta.color(QPalette::ToolTipBase);
    cores.dicaTexto = paleta.color(QPalette::ToolTipText);
    return cores;
  }

  static Cores Papel() {
    QPalette paleta(Qt::black, Qt::white);
    paleta.setColor(QPalette::Text, Qt::black);
    paleta.setColor(QPalette::Base, Qt::white);
    paleta.setColor(QPalette::WindowText, Qt::black);
    return De(paleta);
  }
};

// One drawing's layout: the plot's rectangle, its span and axes, and the
// thinned lines.
struct TTendencia::Quadro {
  QRect area;
  int alturaCabecalho = 0;
  int fimLegenda = 0;  // where the legend must end: the span's box is beyond
  int alturaLetra = 0;
  int folga = 0;
  int marca = 0;
  qreal caneta = 1;
  QRectF grafico;
  bool vazio = true;
  std::int64_t inicio = 0;
  std::int64_t fim = 0;
  quorix::TEixo vazao;
  quorix::TEixo total;
  quorix::TMarcasTempo tempo;
  QString formatoTempo;
  QString formatoCursor;
  const quorix::TTracos* tracos = nullptr;  // owned by the widget's last thinning

  double X(std::int64_t instanteMs) const {
    const double largura = static_cast<double>(std::max<std::int64_t>(1, fim - inicio));
    return grafico.left() + static_cast<double>(instanteMs - inicio) / largura * grafico.width();
  }
  std::int64_t InstanteEm(double x) const {
    return inicio +
           std::llround((x - grafico.left()) / grafico.width() * static_cast<double>(fim - inicio));
  }
  static double Y(const QRectF& grafico, const quorix::TEixo& eixo, double valor) {
    return grafico.bottom() - (valor - eixo.inicio) / (eixo.fim - eixo.inicio) * grafico.height();
  }
  double YVazao(double valor) const { return Y(grafico, vazao, valor); }
  double YTotal(double valor) const { return Y(grafico, total, valor); }
};

TTendencia::TTendencia(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QString::fromUtf8("Tendência da vazão"));
  setMouseTracking(true);
  // Its paint covers every pixel, so what lies behind it is not painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  rotuloPeriodo_ = new QLabel(QString::fromUtf8("Período:"), this);
  rotuloPeriodo_->setObjectName("LbPeriodo");
  periodo_ = new QComboBox(this);
  periodo_->setObjectName("CbPeriodo");
  periodo_->setAccessibleName(QString::fromUtf8("Período da tendência"));
  // In the order of Janela.
  periodo_->addItems({"5 min", "30 min", "2 h", "Tudo"});
  periodo_->setCurrentIndex(static_cast<int>(janela_));
  rotuloPeriodo_->setBuddy(periodo_);
  vcl::On(periodo_, &QComboBox::currentIndexChanged, this,
          [this] { SetJanela(static_cast<Janela>(periodo_->currentIndex())); });
}

void TTendencia::Acrescenta(std::int64_t instanteMs, double vazao, double total) {
  serie_.Acrescenta({instanteMs, vazao, total});
  ++versao_;
  // A reading changes nothing in the header, whose legend is drawn from the
  // units only: repainting it would also repaint the span box and its label
  // over it, at every reading.
  const int cabecalho = AlturaCabecalho();
  update(0, cabecalho, width(), height() - cabecalho);
}

void TTendencia::Limpa() {
  serie_.Limpa();
  ++versao_;
  update();
}

void TTendencia::SetUnidades(const QString& unidadeVazao, const QString& unidadeTotal) {
  // Given again with every reading, mostly the same.
  if (unidadeVazao == unidadeVazao_ && unidadeTotal == unidadeTotal_) return;
  unidadeVazao_ = unidadeVazao;
  unidadeTotal_ = unidadeTotal;
  update();
}

void TTendencia::SetJanela(Janela janela) {
  janela_ = janela;
  periodo_->setCurrentIndex(static_cast<int>(janela));
  update();
}

void TTendencia::SetCapacidade(std::size_t pontos) {
  quorix::TSerieTendencia nova(pontos);
  const std::size_t guardar = std::min(serie_.Tamanho(), nova.Capacidade());
  for (std::size_t i = serie_.Tamanho() - guardar; i < serie_.Tamanho(); ++i) {
    nova.Acrescenta(serie_[i]);
  }
  serie_ = std::move(nova);
  ++versao_;
  update();
}

std::pair<std::int64_t, std::int64_t> TTendencia::Intervalo() const {
  if (serie_.Tamanho() == 0) return {0, 0};
  const std::int64_t primeiro = serie_[0].instanteMs;
  const std::int64_t ultimo = serie_[serie_.Tamanho() - 1].instanteMs;
  std::int64_t largura = 0;
  switch (janela_) {
    case Janela::Min5:
      largura = 5 * kMinutoMs;
      break;
    case Janela::Min30:
      largura = 30 * kMinutoMs;
      break;
    case Janela::H2:
      largura = 120 * kMinutoMs;
      break;
    case Janela::Tudo:
      return {primeiro, std::max(ultimo, primeiro + kTudoMinimoMs)};
  }
  // A span of fixed width fills from the left until the readings reach its
  // end, then moves along with the newest one.
  const std::int64_t fim = std::max(ultimo, primeiro + largura);
  return {fim - largura, fim};
}

int TTendencia::AlturaCabecalho() const {
  const int letra = fontMetrics().height();
  return std::max(periodo_->sizeHint().height(), letra) + 2 * std::max(2, letra / 3);
}

TTendencia::Quadro TTendencia::Monta(const QRect& area, int alturaCabecalho, int fimLegenda,
                                     const QFontMetrics& metricas, qreal pixelsPorPonto) const {
  Quadro q;
  q.area = area;
  q.alturaCabecalho = alturaCabecalho;
  q.fimLegenda = fimLegenda;
  q.alturaLetra = metricas.height();
  q.folga = std::max(2, q.alturaLetra / 3);
  q.marca = std::max(3, q.alturaLetra / 3);
  // Whole pixels on a screen: a line one pixel wide takes the painter's fast
  // path, several times cheaper than a wider one, and the lines stay crisp.
  q.caneta = std::max(1.0, std::round(q.alturaLetra / 12.0));
  q.vazio = serie_.Tamanho() == 0;
  std::tie(q.inicio, q.fim) = Intervalo();

  // Below the header, a row for the units, and half a label's height so the
  // top tick's label is not cut; the time labels under the plot.
  const int topo = area.top() + alturaCabecalho + q.alturaLetra + q.alturaLetra / 2;
  const int base = area.bottom() + 1 - q.marca - q.folga - q.alturaLetra - q.folga;
  const int marcasY = std::max(2, (base - topo) / (2 * q.alturaLetra));

  // Thinned for the whole area's width, which the plot's is a little less
  // than: the plot's own width depends on its axes' labels, and these on the
  // values the thinning finds.
  const int colunas =
      std::clamp(static_cast<int>(std::ceil(area.width() * pixelsPorPonto)), 1, kColunasMax);
  TDesbaste& d = desbaste_;
  if (d.versao != versao_ || d.inicio != q.inicio || d.fim != q.fim || d.colunas != colunas) {
    d.tracos = serie_.Afina(q.inicio, q.fim, colunas);
    d.versao = versao_;
    d.inicio = q.inicio;
    d.fim = q.fim;
    d.colunas = colunas;
  }
  q.tracos = &d.tracos;
  auto eixo = [marcasY](const quorix::TResumo& resumo) {
    return resumo.temFinito ? quorix::EixoRedondo(resumo.minimo.valor, resumo.maximo.valor, marcasY)
                            : quorix::EixoRedondo(0, 1, marcasY);
  };
  q.vazao = eixo(d.tracos.vazaoNoIntervalo);
  q.total = eixo(d.tracos.totalNoIntervalo);

  auto largura = [&metricas](const quorix::TEixo& e, const QString& unidade) {
    int maior = metricas.horizontalAdvance(unidade);
    for (const double m : e.marcas) {
      maior = std::max(maior, metricas.horizontalAdvance(Numero(m, e.decimais)));
    }
    return maior;
  };
  const int esquerda = area.left() + q.folga + largura(q.vazao, unidadeVazao_) + q.folga + q.marca;
  const int direita =
      area.right() + 1 - (q.folga + largura(q.total, unidadeTotal_) + q.folga + q.marca);
  q.grafico = QRectF(esquerda, topo, std::max(1, direita - esquerda), std::max(1, base - topo));

  const std::int64_t deslocamento = DeslocamentoLocal(q.inicio);
  const bool comData = quorix::CruzaDias(q.inicio, q.fim, deslocamento);
  if (!q.vazio) {
    // Room for the widest label, with seconds, and two letters between.
    const int rotulo = metricas.horizontalAdvance(comData ? "00/00 00:00:00" : "00:00:00");
    const int marcasX =
        std::max(1, static_cast<int>(q.grafico.width()) / (rotulo + 2 * q.alturaLetra));
    q.tempo = quorix::MarcasDeTempo(q.inicio, q.fim, marcasX, deslocamento);
  }
  const QString hora = q.tempo.passoMs % kMinutoMs != 0 ? "HH:mm:ss" : "HH:mm";
  q.formatoTempo = comData ? "dd/MM " + hora : hora;
  q.formatoCursor = comData ? "dd/MM/yyyy HH:mm:ss" : "HH:mm:ss";

  return q;
}

void TTendencia::DesenhaQuadro(QPainter& pintor, const Quadro& q, const Cores& cores) const {
  DesenhaFundo(pintor, q, cores);
  DesenhaEixoTotal(pintor, q, cores);
  DesenhaLinhas(pintor, q, cores);
}

void TTendencia::DesenhaFundo(QPainter& pintor, const Quadro& q, const Cores& cores) const {
  pintor.save();
  pintor.setRenderHint(QPainter::Antialiasing, true);
  pintor.fillRect(q.area, cores.fundo);
  const QFontMetrics metricas = pintor.fontMetrics();
  const int letra = q.alturaLetra;

  // The legend: a stroke of each series' colour before its name and unit.
  // Where the header is too narrow for the units they are left to the axes,
  // and where it is too narrow even for the names these are cut at its end.
  {
    const int meio = q.area.top() + q.alturaCabecalho / 2;
    const QString nomes[][2] = {
        {Legenda("Vazão", unidadeVazao_), Legenda("Vazão", {})},
        {Legenda("Total parcial", unidadeTotal_), Legenda("Total parcial", {})}};
    auto largura = [&](int forma) {
      return q.folga + 2 * (2 * letra + q.folga + letra) +
             metricas.horizontalAdvance(nomes[0][forma]) +
             metricas.horizontalAdvance(nomes[1][forma]);
    };
    const int forma = largura(0) <= q.fimLegenda - q.area.left() ? 0 : 1;
    pintor.save();
    pintor.setClipRect(
        QRect(q.area.left(), q.area.top(), q.fimLegenda - q.area.left(), q.alturaCabecalho));
    int x = q.area.left() + q.folga;
    const QColor tintas[] = {cores.vazao, cores.total};
    for (int i = 0; i < 2; ++i) {
      pintor.setPen(QPen(tintas[i], 2 * q.caneta));
      pintor.drawLine(QPointF(x, meio), QPointF(x + 2 * letra, meio));
      x += 2 * letra + q.folga;
      pintor.setPen(cores.texto);
      const QString& texto = nomes[i][forma];
      const int largura = metricas.horizontalAdvance(texto);
      pintor.drawText(QRect(x, meio - letra / 2, largura, letra), Qt::AlignLeft | Qt::AlignVCenter,
                      texto);
      x += largura + letra;
    }
    pintor.restore();
  }

  const QRectF& g = q.grafico;
  pintor.fillRect(g, cores.grafico);
  const Tracos tracos(pintor, q.caneta * 0.7);
  const QColor grade = tracos.Cor(cores.grade, cores.grafico);
  for (const double m : q.vazao.marcas) tracos.Horizontal(q.YVazao(m), g.left(), g.right(), grade);
  for (const std::int64_t t : q.tempo.marcas) tracos.Vertical(q.X(t), g.top(), g.bottom(), grade);
  // The frame lies just inside the plot, over its background.
  const QColor moldura = tracos.Cor(cores.moldura, cores.grafico);
  const qreal e = tracos.Espessura();
  tracos.Preenche(QRectF(g.left(), g.top(), g.width(), e), moldura);
  tracos.Preenche(QRectF(g.left(), g.bottom() - e, g.width(), e), moldura);
  tracos.Preenche(QRectF(g.left(), g.top(), e, g.height()), moldura);
  tracos.Preenche(QRectF(g.right() - e, g.top(), e, g.height()), moldura);
  const QColor marca = tracos.Cor(cores.moldura, cores.fundo);

  // The value axes: flow on the left, total on the right, each with its
  // unit above its labels in the series' colour.
  const int rotuloEsq = static_cast<int>(g.left()) - q.marca - q.folga;
  for (const double m : q.vazao.marcas) {
    const double y = q.YVazao(m);
    tracos.Horizontal(y, g.left() - q.marca, g.left(), marca);
    pintor.setPen(cores.texto);
    pintor.drawText(QRectF(q.area.left(), y - letra / 2.0, rotuloEsq - q.area.left(), letra),
                    Qt::AlignRight | Qt::AlignVCenter, Numero(m, q.vazao.decimais));
  }
  const double linhaUnidade = g.top() - letra / 2.0 - letra;
  pintor.setPen(cores.vazao);
  pintor.drawText(QRectF(q.area.left(), linhaUnidade, g.left() - q.area.left(), letra),
                  Qt::AlignRight | Qt::AlignVCenter, unidadeVazao_);
  pintor.setPen(cores.total);
  pintor.drawText(QRectF(g.right(), linhaUnidade, q.area.right() + 1 - g.right(), letra),
                  Qt::AlignLeft | Qt::AlignVCenter, unidadeTotal_);

  // Time labels centred on their ticks, kept inside the area, and one that
  // would touch the one before it left out.
  double fimAnterior = -std::numeric_limits<double>::infinity();
  for (const std::int64_t t : q.tempo.marcas) {
    const double x = q.X(t);
    const QString texto = Hora(t, q.formatoTempo);
    const double largura = metricas.horizontalAdvance(texto);
    const double esquerda =
        std::clamp(x - largura / 2, double(q.area.left()), q.area.right() + 1 - largura);
    tracos.Vertical(x, g.bottom(), g.bottom() + q.marca, marca);
    if (esquerda < fimAnterior + letra) continue;
    pintor.setPen(cores.texto);
    pintor.drawText(QRectF(esquerda, g.bottom() + q.marca + q.folga, largura, letra),
                    Qt::AlignCenter, texto);
    fimAnterior = esquerda + largura;
  }

  pintor.restore();
}

void TTendencia::DesenhaEixoTotal(QPainter& pintor, const Quadro& q, const Cores& cores) const {
  pintor.save();
  pintor.setRenderHint(QPainter::Antialiasing, true);
  const QRectF& g = q.grafico;
  const int letra = q.alturaLetra;
  const int rotuloDir = static_cast<int>(g.right()) + q.marca + q.folga;
  const Tracos tracos(pintor, q.caneta * 0.7);
  const QColor marca = tracos.Cor(cores.moldura, cores.fundo);
  for (const double m : q.total.marcas) {
    const double y = q.YTotal(m);
    tracos.Horizontal(y, g.right(), g.right() + q.marca, marca);
    pintor.setPen(cores.texto);
    pintor.drawText(QRectF(rotuloDir, y - letra / 2.0, q.area.right() + 1 - rotuloDir, letra),
                    Qt::AlignLeft | Qt::AlignVCenter, Numero(m, q.total.decimais));
  }
  pintor.restore();
}

void TTendencia::DesenhaLinhas(QPainter& pintor, const Quadro& q, const Cores& cores) const {
  pintor.save();
  pintor.setRenderHint(QPainter::Antialiasing, true);
  const QRectF& g = q.grafico;
  pintor.setClipRect(g);
  // Where a column holds more than two points, which happens when readings
  // are denser than pixels, its middle ones (its lowest and highest) are
  // drawn as one bar from the lowest to the highest: the same pixels as the
  // line's strokes up and down the column, at a fraction of the cost, which
  // otherwise grows with the noise of a long run.
  auto linha = [&](const std::vector<quorix::TPontoTraco>& pontos, const QColor& cor,
                   const quorix::TEixo& eixo) {
    pintor.setPen(QPen(cor, q.caneta, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pintor.setBrush(cor);
    // The axes' maps, taken out of the loop over a long run's points.
    const double x0 = g.left();
    const double porMs =
        g.width() / static_cast<double>(std::max<std::int64_t>(1, q.fim - q.inicio));
    const double y0 = g.bottom();
    const double porUnidade = g.height() / (eixo.fim - eixo.inicio);
    std::vector<QPointF> trecho;
    std::vector<QPointF> tracado;
    std::vector<QRectF> barras;
    trecho.reserve(pontos.size());
    tracado.reserve(pontos.size());
    auto desenha = [&] {
      if (trecho.size() == 1) {
        // A reading alone between gaps is a dot, or it would not show.
        pintor.drawEllipse(trecho.front(), q.caneta, q.caneta);
        trecho.clear();
        return;
      }
      tracado.clear();
      for (std::size_t i = 0; i < trecho.size();) {
        const double coluna = std::floor(trecho[i].x());
        double alto = trecho[i].y();
        double baixo = alto;
        std::size_t j = i;
        while (j + 1 < trecho.size() && std::floor(trecho[j + 1].x()) == coluna) {
          ++j;
          alto = std::min(alto, trecho[j].y());
          baixo = std::max(baixo, trecho[j].y());
        }
        if (j > i + 1) {
          // The bar covers the column's first point, so the line comes
          // straight to its last: half the points of a dense run to stroke.
          barras.emplace_back(coluna, alto - q.caneta / 2, q.caneta, baixo - alto + q.caneta);
        } else {
          tracado.push_back(trecho[i]);
        }
        if (j > i) tracado.push_back(trecho[j]);
        i = j + 1;
      }
      if (tracado.size() > 1) pintor.drawPolyline(tracado.data(), static_cast<int>(tracado.size()));
      trecho.clear();
    };
    for (const quorix::TPontoTraco& p : pontos) {
      if (std::isnan(p.valor)) {
        desenha();
      } else {
        trecho.emplace_back(x0 + static_cast<double>(p.instanteMs - q.inicio) * porMs,
                            y0 - (p.valor - eixo.inicio) * porUnidade);
      }
    }
    desenha();
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& barra : barras) pintor.fillRect(barra, cor);
    pintor.restore();
  };
  // The flow over the total: it is what the technician watches.
  linha(q.tracos->total, cores.total, q.total);
  linha(q.tracos->vazao, cores.vazao, q.vazao);
  pintor.setClipping(false);

  if (q.vazio) {
    pintor.setPen(cores.textoGrafico);
    pintor.drawText(g, Qt::AlignCenter, QString::fromUtf8("Sem leituras"));
  }
  pintor.restore();
}

QString TTendencia::TextoEm(const Quadro& q, int x) const {
  if (q.vazio || x < q.grafico.left() || x > q.grafico.right()) return {};
  const quorix::TLeituraTendencia& leitura = serie_[serie_.MaisProximo(q.InstanteEm(x))];
  if (leitura.instanteMs < q.inicio || leitura.instanteMs > q.fim) return {};
  return Hora(leitura.instanteMs, q.formatoCursor) + '\n' + QString::fromUtf8("Vazão: ") +
         Leitura(leitura.vazao, unidadeVazao_) + '\n' +
         "Total: " + Leitura(leitura.total, unidadeTotal_);
}

void TTendencia::DesenhaCursor(QPainter& pintor, const Quadro& q, const Cores& cores, int x) const {
  const QString texto = TextoEm(q, x);
  if (texto.isEmpty()) return;
  const quorix::TLeituraTendencia& leitura = serie_[serie_.MaisProximo(q.InstanteEm(x))];
  const QRectF& g = q.grafico;
  const double xl = q.X(leitura.instanteMs);
  pintor.save();
  pintor.setRenderHint(QPainter::Antialiasing, true);
  pintor.setPen(QPen(ComAlfa(cores.textoGrafico, 170), q.caneta * 0.7, Qt::DashLine));
  pintor.drawLine(QPointF(xl, g.top()), QPointF(xl, g.bottom()));
  const std::pair<double, QColor> marcas[] = {
      {std::isfinite(leitura.total) ? q.YTotal(leitura.total) : kNaN, cores.total},
      {std::isfinite(leitura.vazao) ? q.YVazao(leitura.vazao) : kNaN, cores.vazao}};
  for (const auto& [y, cor] : marcas) {
    if (std::isnan(y) || y < g.top() || y > g.bottom()) continue;
    pintor.setPen(QPen(cores.grafico, q.caneta));
    pintor.setBrush(cor);
    pintor.drawEllipse(QPointF(xl, y), 2.5 * q.caneta, 2.5 * q.caneta);
  }

  // The label beside the line, on the side with room for it.
  const QFontMetrics metricas = pintor.fontMetrics();
  const QStringList linhas = texto.split('\n');
  int largura = 0;
  for (const QString& l : linhas) largura = std::max(largura, metricas.horizontalAdvance(l));
  const QSizeF tamanho(largura + 2 * q.folga, linhas.size() * q.alturaLetra + 2 * q.folga);
  double esquerda = xl + q.alturaLetra;
  if (esquerda + tamanho.width() > g.right()) esquerda = xl - q.alturaLetra - tamanho.width();
  esquerda = std::max(esquerda, g.left());
  const QRectF caixa(QPointF(esquerda, g.top() + q.folga), tamanho);
  pintor.setPen(QPen(cores.moldura, q.caneta * 0.7));
  pintor.setBrush(cores.dicaFundo);
  pintor.drawRect(caixa);
  pintor.setPen(cores.dicaTexto);
  pintor.drawText(caixa.adjusted(q.folga, q.folga, -q.folga, -q.folga),
                  Qt::AlignLeft | Qt::AlignTop, texto);
  pintor.restore();
}

void TTendencia::Desenha(QPainter& pintor, const QRect& area) const {
  const QFontMetrics metricas = pintor.fontMetrics();
  const int cabecalho = metricas.height() + 2 * std::max(2, metricas.height() / 3);
  const qreal pixels = pintor.device() ? pintor.device()->devicePixelRatioF() : 1.0;
  DesenhaQuadro(pintor, Monta(area, cabecalho, area.right() + 1, metricas, pixels), Cores::Papel());
}

QString TTendencia::TextoDoCursor() const {
  if (!cursorX_) return {};
  return TextoEm(Monta(rect(), AlturaCabecalho(), FimLegenda(), fontMetrics(), devicePixelRatioF()),
                 *cursorX_);
}

QSize TTendencia::sizeHint() const {
  const int letra = fontMetrics().height();
  return {40 * letra, 18 * letra};
}

QSize TTendencia::minimumSizeHint() const {
  const int letra = fontMetrics().height();
  return {22 * letra, 10 * letra};
}

void TTendencia::paintEvent(QPaintEvent*) {
  const Cores cores = Cores::De(palette());
  const qreal escala = devicePixelRatioF();
  const Quadro quadro = Monta(rect(), AlturaCabecalho(), FimLegenda(), fontMetrics(), escala);
  // The legend, grid, frame and labels are most of a repaint's cost and
  // stay the same from one reading to the next while the span and the flow's
  // axis do: they are kept as a picture, drawn again when something they are
  // drawn from has changed. The total's axis is left out of it, as a total
  // that counts on moves its scale at almost every reading of a short run.
  const Chave chave{quadro.area,           quadro.alturaCabecalho, quadro.fimLegenda,
                    quadro.grafico,        quadro.inicio,          quadro.fim,
                    quadro.vazao.inicio,   quadro.vazao.fim,       quadro.vazao.marcas,
                    quadro.vazao.decimais, quadro.tempo.marcas,    DeslocamentoLocal(quadro.inicio),
                    quadro.formatoTempo,   unidadeVazao_,          unidadeTotal_,
                    palette().cacheKey(),  font().key(),           escala};
  if (fundo_.isNull() || !(chave == chaveFundo_)) {
    if (fundo_.size() != size() * escala) fundo_ = QPixmap(size() * escala);
    fundo_.setDevicePixelRatio(escala);
    QPainter pintor(&fundo_);
    pintor.setFont(font());
    DesenhaFundo(pintor, quadro, cores);
    chaveFundo_ = chave;
  }
  QPainter pintor(this);
  pintor.drawPixmap(0, 0, fundo_);
  DesenhaEixoTotal(pintor, quadro, cores);
  DesenhaLinhas(pintor, quadro, cores);
  if (cursorX_) DesenhaCursor(pintor, quadro, cores, *cursorX_);
}

int TTendencia::FimLegenda() const {
  return rotuloPeriodo_->x() - std::max(2, fontMetrics().height() / 3);
}

void TTendencia::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  const int folga = std::max(2, fontMetrics().height() / 3);
  const QSize combo = periodo_->sizeHint();
  const QSize rotulo = rotuloPeriodo_->sizeHint();
  const int altura = AlturaCabecalho();
  periodo_->setGeometry(width() - folga - combo.width(), (altura - combo.height()) / 2,
                        combo.width(), combo.height());
  rotuloPeriodo_->setGeometry(periodo_->x() - folga - rotulo.width(),
                              (altura - rotulo.height()) / 2, rotulo.width(), rotulo.height());
}

void TTendencia::mouseMoveEvent(QMouseEvent* evento) {
  cursorX_ = static_cast<int>(evento->position().x());
  update();
}

void TTendencia::leaveEvent(QEvent* evento) {
  cursorX_.reset();
  update();
  QWidget::leaveEvent(evento);
}
