// The trend of the flow: the flow over time on the left axis and the partial
// total on the right one, the span chosen in a box at the top, and the
// reading under the pointer shown beside a cursor line. Drawn with QPainter
// from the readings kept in a TSerieTendencia, thinned to a few points per
// pixel column, so a day of readings draws as fast as a few minutes.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "SerieTendencia.h"

class QComboBox;
class QLabel;
class QPainter;

class TTendencia : public QWidget {
  Q_OBJECT

 public:
  explicit TTendencia(QWidget* parent = nullptr);

  // One reading: when (ms since the epoch, UTC), the flow, and the partial
  // total; NaN for a value not read.
  void Acrescenta(std::int64_t instanteMs, double vazao, double total);
  void Limpa();
  void SetUnidades(const QString& unidadeVazao, const QString& unidadeTotal);

  // The span shown, ending at the newest reading ("Tudo": from the oldest).
  enum class Janela { Min5, Min30, H2, Tudo };
  void SetJanela(Janela janela);
  Janela JanelaAtual() const { return janela_; }

  std::size_t Pontos() const { return serie_.Tamanho(); }
  // Keeps up to `pontos` readings from now on; the newest of those kept so
  // far stay.
  void SetCapacidade(std::size_t pontos);
  std::size_t Capacidade() const { return serie_.Capacidade(); }

  // Renders the plot into a painter's rectangle, for the PDF report: in a
  // paper's colours (dark lines on white) whatever the screen's palette, and
  // sized from the painter's font.
  void Desenha(QPainter& pintor, const QRect& area) const;

  // The label under the pointer: the nearest reading's time, flow and total,
  // one a line; empty while the pointer is off the plot or nothing is kept.
  QString TextoDoCursor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void mouseMoveEvent(QMouseEvent* evento) override;
  void leaveEvent(QEvent* evento) override;

 private:
  struct Cores;
  struct Quadro;

  // The span shown, in ms since the epoch.
  std::pair<std::int64_t, std::int64_t> Intervalo() const;
  Quadro Monta(const QRect& area, int alturaCabecalho, int fimLegenda, const QFontMetrics& metricas,
               qreal pixelsPorPonto) const;
  void DesenhaQuadro(QPainter& pintor, const Quadro& quadro, const Cores& cores) const;
  // The parts of a drawing, in their order: all but the total's axis and
  // the series, the total's axis, the series.
  void DesenhaFundo(QPainter& pintor, const Quadro& quadro, const Cores& cores) const;
  void DesenhaEixoTotal(QPainter& pintor, const Quadro& quadro, const Cores& cores) const;
  void DesenhaLinhas(QPainter& pintor, const Quadro& quadro, const Cores& cores) const;
  void DesenhaCursor(QPainter& pintor, const Quadro& quadro, const Cores& cores, int x) const;
  QString TextoEm(const Quadro& quadro, int x) const;
  int AlturaCabecalho() const;
  int FimLegenda() const;

  quorix::TSerieTendencia serie_;
  // Counts the changes of the readings kept, so a thinning is known stale.
  std::uint64_t versao_ = 0;
  // The last span's thinned lines: a repaint with no new reading (the
  // pointer moving, a window uncovered) reuses them, so it costs the same
  // with a million readings as with a thousand. After a new reading the
  // series thins again from the columns it kept: a new reading changes only
  // the last of them, a forgotten one only the first.
  struct TDesbaste {
    std::uint64_t versao = ~std::uint64_t{0};
    std::int64_t inicio = 0;
    std::int64_t fim = 0;
    int colunas = 0;
    quorix::TTracos tracos;
  };
  mutable TDesbaste desbaste_;
  // What the background picture was drawn from.
  struct Chave {
    QRect area;
    int alturaCabecalho, fimLegenda;
    QRectF grafico;
    std::int64_t inicio, fim;
    double vazaoInicio, vazaoFim;
    std::vector<double> vazaoMarcas;
    int vazaoDecimais;
    std::vector<std::int64_t> tempoMarcas;
    std::int64_t deslocamento;
    QString formatoTempo, unidadeVazao, unidadeTotal;
    qint64 paleta;
    QString fonte;
    qreal escala;
    bool operator==(const Chave&) const = default;
  };
  QPixmap fundo_;
  Chave chaveFundo_{};
  QString unidadeVazao_;
  QString unidadeTotal_;
  Janela janela_ = Janela::Min30;
  std::optional<int> cursorX_;
  QLabel* rotuloPeriodo_;
  QComboBox* periodo_;
};
