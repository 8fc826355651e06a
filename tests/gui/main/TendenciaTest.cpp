// The trend widget as painted: what reaches the pixels, what the span box
// shows, and what the label under the pointer says.
#include "Tendencia.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kT0 = 1'711'368'000'000;

// Whether a pixel belongs to a series' line: the flow is blue in any
// palette, the total orange, and the grid and the text are grey.
bool DaVazao(QRgb p) { return qBlue(p) - qRed(p) > 60 && qBlue(p) > qGreen(p); }
bool DoTotal(QRgb p) { return qRed(p) - qBlue(p) > 60; }

// The columns a series' line covers in `imagem` below the header, and the
// topmost row it reaches in each.
struct Linha {
  int esquerda = -1;
  int direita = -1;
  std::vector<int> topo;  // -1 where the line is not
};

Linha Procura(const QImage& imagem, int abaixoDe, bool (*daSerie)(QRgb)) {
  Linha linha;
  linha.topo.assign(imagem.width(), -1);
  for (int x = 0; x < imagem.width(); ++x) {
    for (int y = abaixoDe; y < imagem.height(); ++y) {
      if (daSerie(imagem.pixel(x, y))) {
        linha.topo[x] = y;
        if (linha.esquerda < 0) linha.esquerda = x;
        linha.direita = x;
        break;
      }
    }
  }
  return linha;
}

class Tendencia : public ::testing::Test {
 protected:
  void SetUp() override {
    tendencia.resize(640, 300);
    // No units: then the only blue and orange below the header are the lines.
    tendencia.SetUnidades({}, {});
    tendencia.show();
  }
  // The widget painted with the pointer off it, so no cursor covers the lines.
  QImage Imagem() {
    Sai();
    return tendencia.grab().toImage();
  }
  void Sai() {
    QEvent saida(QEvent::Leave);
    QApplication::sendEvent(&tendencia, &saida);
  }
  // Below the span's box, so the legend's strokes are not taken for lines.
  int Cabecalho() const {
    return tendencia.findChild<QComboBox*>("CbPeriodo")->geometry().bottom() + 2;
  }
  void Aponta(int x) {
    QMouseEvent movimento(QEvent::MouseMove, QPointF(x, 150),
                          tendencia.mapToGlobal(QPointF(x, 150)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&tendencia, &movimento);
  }
  // The time of the label under the pointer, as the seconds of its day.
  std::optional<int> SegundoDoCursor() const {
    const QString texto = tendencia.TextoDoCursor();
    if (texto.isEmpty()) return std::nullopt;
    const QTime hora = QTime::fromString(texto.section('\n', 0, 0), "HH:mm:ss");
    if (!hora.isValid()) return std::nullopt;
    return hora.msecsSinceStartOfDay() / 1000;
  }
  static int SegundoDoDia(std::int64_t instanteMs) {
    return QDateTime::fromMSecsSinceEpoch(instanteMs).time().msecsSinceStartOfDay() / 1000;
  }

  TTendencia tendencia;
};

TEST_F(Tendencia, ASpikeAmongADayOfReadingsReachesThePlotsTop) {
  constexpr int kLeituras = 200'000;
  constexpr int kPico = 123'456;
  tendencia.SetCapacidade(kLeituras);
  tendencia.SetJanela(TTendencia::Janela::Tudo);
  for (int i = 0; i < kLeituras; ++i) {
    tendencia.Acrescenta(kT0 + std::int64_t{i} * 1000, i == kPico ? 50.0 : 10.0, 100.0 + i * 0.01);
  }
  ASSERT_EQ(tendencia.Pontos(), std::size_t{kLeituras});
  const QImage imagem = Imagem();
  const Linha vazao = Procura(imagem, Cabecalho(), DaVazao);
  ASSERT_GE(vazao.esquerda, 0);
  // The flat line at 10 runs along the plot's bottom, the spike at 50 to its
  // top, more than half the widget above it, at its place along the span.
  const int plano = vazao.topo[vazao.esquerda + 5];
  const auto pico =
      std::min_element(vazao.topo.begin() + vazao.esquerda, vazao.topo.begin() + vazao.direita + 1);
  EXPECT_GT(plano - *pico, imagem.height() / 2);
  const double esperado =
      vazao.esquerda + (vazao.direita - vazao.esquerda) * double(kPico) / kLeituras;
  EXPECT_NEAR(pico - vazao.topo.begin(), esperado, 3);
  // Every column the line crosses has it: no column of readings was lost.
  for (int x = vazao.esquerda; x <= vazao.direita; ++x) ASSERT_GE(vazao.topo[x], 0) << x;
  // The total rises steadily from the bottom left to the top right.
  const Linha total = Procura(imagem, Cabecalho(), DoTotal);
  ASSERT_GE(total.esquerda, 0);
  EXPECT_GT(total.topo[total.esquerda + 2] - total.topo[total.direita - 2], imagem.height() / 2);
}

TEST_F(Tendencia, TheSpanEndsAtTheNewestReadingAndReachesBackItsLength) {
  // An hour of readings, one a second.
  for (int i = 0; i <= 3600; ++i)
    tendencia.Acrescenta(kT0 + std::int64_t{i} * 1000, 10 + (i % 10), 0);
  const std::int64_t ultimo = kT0 + 3600 * 1000;
  struct Caso {
    TTendencia::Janela janela;
    std::int64_t inicio;
  };
  const Caso casos[] = {{TTendencia::Janela::Min5, ultimo - 300'000},
                        {TTendencia::Janela::Min30, ultimo - 1'800'000},
                        // Longer than the readings: from the first one on.
                        {TTendencia::Janela::H2, kT0},
                        {TTendencia::Janela::Tudo, kT0}};
  auto* periodo = tendencia.findChild<QComboBox*>("CbPeriodo");
  ASSERT_NE(periodo, nullptr);
  for (const bool pelaCaixa : {false, true}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(static_cast<int>(caso.janela) + 10 * pelaCaixa);
      if (pelaCaixa) {
        periodo->setCurrentIndex(static_cast<int>(caso.janela));
      } else {
        tendencia.SetJanela(caso.janela);
      }
      EXPECT_EQ(tendencia.JanelaAtual(), caso.janela);
      EXPECT_EQ(periodo->currentIndex(), static_cast<int>(caso.janela));
      const Linha vazao = Procura(Imagem(), Cabecalho(), DaVazao);
      ASSERT_GE(vazao.esquerda, 0);
      // At the line's left end the nearest reading is the span's first, within
      // a pixel's worth of seconds; at its right end the newest.
      Aponta(vazao.esquerda);
      const auto primeiro = SegundoDoCursor();
      ASSERT_TRUE(primeiro);
      const int porPixel =
          static_cast<int>((ultimo - caso.inicio) / 1000 / (vazao.direita - vazao.esquerda)) + 1;
      EXPECT_NEAR(*primeiro, SegundoDoDia(caso.inicio), porPixel);
      Aponta(vazao.direita);
      const auto ultimoSob = SegundoDoCursor();
      ASSERT_TRUE(ultimoSob);
      EXPECT_NEAR(*ultimoSob, SegundoDoDia(ultimo), porPixel);
    }
  }
  // Before the newest reading reaches a span's length, the span starts at the
  // first one and the readings fill it from the left.
  tendencia.Limpa();
  EXPECT_EQ(tendencia.Pontos(), 0u);
  for (int i = 0; i <= 60; ++i) tendencia.Acrescenta(kT0 + std::int64_t{i} * 1000, 5, 0);
  tendencia.SetJanela(TTendencia::Janela::Min5);
  const Linha curta = Procura(Imagem(), Cabecalho(), DaVazao);
  const Linha cheia = [this] {
    tendencia.SetJanela(TTendencia::Janela::Tudo);
    return Procura(Imagem(), Cabecalho(), DaVazao);
  }();
  EXPECT_EQ(curta.esquerda, cheia.esquerda);
  EXPECT_NEAR(curta.direita - curta.esquerda, (cheia.direita - cheia.esquerda) / 5.0, 3);

  // A reading that leaves the span as it was still shows at once.
  tendencia.SetJanela(TTendencia::Janela::Min5);
  auto maisAlto = [this] {
    const Linha linha = Procura(Imagem(), Cabecalho(), DaVazao);
    int topo = std::numeric_limits<int>::max();
    for (const int y : linha.topo) {
      if (y >= 0) topo = std::min(topo, y);
    }
    return topo;
  };
  const int antes = maisAlto();
  tendencia.Acrescenta(kT0 + 61'000, 50, 0);
  EXPECT_LT(maisAlto(), antes - 50);
}

TEST_F(Tendencia, TheLabelUnderThePointerShowsTheNearestReading) {
  tendencia.SetUnidades("l/s", "m3");
  tendencia.SetJanela(TTendencia::Janela::Tudo);
  // Ten readings a minute apart, flows 1.5, 2.5, ..., the seventh total unread.
  for (int i = 0; i < 10; ++i) {
    tendencia.Acrescenta(kT0 + std::int64_t{i} * 60'000, i + 1.5, i == 6 ? kNaN : 1000 + i);
  }
  // Below the units too, which are in the lines' colours.
  const Linha vazao =
      Procura(Imagem(), Cabecalho() + 2 * tendencia.fontMetrics().height(), DaVazao);
  ASSERT_GE(vazao.esquerda, 0);
  const double passo = (vazao.direita - vazao.esquerda) / 9.0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // A third of the way to the next reading is still nearer this one.
    Aponta(static_cast<int>(vazao.esquerda + (i + (i < 9 ? 0.3 : -0.3)) * passo));
    const QString esperado =
        QDateTime::fromMSecsSinceEpoch(kT0 + std::int64_t{i} * 60'000).toString("HH:mm:ss") + '\n' +
        QString::fromUtf8("Vazão: ") + QString::number(i + 1.5) +
        " l/s\nTotal: " + (i == 6 ? QString("sem leitura") : QString::number(1000 + i) + " m3");
    EXPECT_EQ(tendencia.TextoDoCursor(), esperado);
  }
  // The cursor is drawn: a dashed line where there was none.
  Aponta(static_cast<int>(vazao.esquerda + 4.5 * passo));
  const QImage comCursor = tendencia.grab().toImage();
  Sai();
  EXPECT_TRUE(tendencia.TextoDoCursor().isEmpty());
  EXPECT_NE(comCursor, Imagem());
  // Off the plot, no label.
  Aponta(1);
  EXPECT_TRUE(tendencia.TextoDoCursor().isEmpty());
}

double Contraste(QRgb a, QRgb b) {
  auto l = [](QRgb p) {
    auto c = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * c(qRed(p)) + 0.7152 * c(qGreen(p)) + 0.0722 * c(qBlue(p));
  };
  return (std::max(l(a), l(b)) + 0.05) / (std::min(l(a), l(b)) + 0.05);
}

// The strongest contrast of a series' pixels with the plot's background.
double ContrasteDaLinha(const QImage& imagem, int abaixoDe, bool (*daSerie)(QRgb), QRgb fundo) {
  double maior = 0;
  for (int y = abaixoDe; y < imagem.height(); ++y) {
    for (int x = 0; x < imagem.width(); ++x) {
      if (daSerie(imagem.pixel(x, y)))
        maior = std::max(maior, Contraste(imagem.pixel(x, y), fundo));
    }
  }
  return maior;
}

TEST_F(Tendencia, BothLinesStandOutInALightAndInADarkPalette) {
  for (int i = 0; i < 300; ++i)
    tendencia.Acrescenta(kT0 + std::int64_t{i} * 1000, 3 + std::sin(i / 20.0), i);
  QPalette escura;
  escura.setColor(QPalette::Window, QColor(45, 45, 45));
  escura.setColor(QPalette::WindowText, QColor(230, 230, 230));
  escura.setColor(QPalette::Base, QColor(25, 25, 25));
  escura.setColor(QPalette::Text, QColor(230, 230, 230));
  QPalette clara;
  clara.setColor(QPalette::Window, QColor(239, 239, 239));
  clara.setColor(QPalette::WindowText, Qt::black);
  clara.setColor(QPalette::Base, Qt::white);
  clara.setColor(QPalette::Text, Qt::black);
  for (const QPalette& paleta : {clara, escura}) {
    SCOPED_TRACE(paleta.color(QPalette::Base).name().toStdString());
    tendencia.setPalette(paleta);
    const QImage imagem = Imagem();
    const QRgb fundo = paleta.color(QPalette::Base).rgb();
    EXPECT_GE(ContrasteDaLinha(imagem, Cabecalho(), DaVazao, fundo), 4.5);
    EXPECT_GE(ContrasteDaLinha(imagem, Cabecalho(), DoTotal, fundo), 4.5);
  }
  // The report's rendering is on paper whatever the screen: white around and
  // inside the plot, and the lines drawn.
  QImage papel(800, 400, QImage::Format_RGB32);
  papel.fill(Qt::black);
  {
    QPainter pintor(&papel);
    tendencia.Desenha(pintor, papel.rect());
  }
  int brancos = 0;
  for (int y = 0; y < papel.height(); ++y) {
    for (int x = 0; x < papel.width(); ++x) brancos += papel.pixel(x, y) == qRgb(255, 255, 255);
  }
  EXPECT_GT(brancos, papel.width() * papel.height() * 3 / 4);
  EXPECT_GE(Procura(papel, 40, DaVazao).esquerda, 0);
  EXPECT_GE(Procura(papel, 40, DoTotal).esquerda, 0);
}

// A repaint after each change looks exactly as the same state drawn by a
// widget that never painted before: nothing of an earlier picture stays.
TEST_F(Tendencia, EachRepaintLooksAsAFreshDrawing) {
  QPalette escura;
  escura.setColor(QPalette::Window, QColor(45, 45, 45));
  escura.setColor(QPalette::WindowText, QColor(230, 230, 230));
  escura.setColor(QPalette::Base, QColor(25, 25, 25));
  escura.setColor(QPalette::Text, QColor(230, 230, 230));
  const std::vector<std::pair<const char*, std::function<void(TTendencia&)>>> passos = {
      {"first readings",
       [](TTendencia& t) {
         for (int i = 0; i < 20; ++i) t.Acrescenta(kT0 + i * 1000, 5, 1000 + i);
       }},
      {"a reading within the scales", [](TTendencia& t) { t.Acrescenta(kT0 + 20'000, 5, 1020); }},
      {"a flow beyond the scale", [](TTendencia& t) { t.Acrescenta(kT0 + 21'000, 900, 1021); }},
      {"units", [](TTendencia& t) { t.SetUnidades("m3/h", "m3"); }},
      {"a dark palette", [&](TTendencia& t) { t.setPalette(escura); }},
      {"a shorter span", [](TTendencia& t) { t.SetJanela(TTendencia::Janela::Min5); }},
      {"a span past its length",
       [](TTendencia& t) {
         for (int i = 0; i < 400; ++i) t.Acrescenta(kT0 + 22'000 + i * 1000, 5 + i % 7, 1022 + i);
       }},
      {"a larger widget", [](TTendencia& t) { t.resize(700, 320); }},
      {"cleared", [](TTendencia& t) { t.Limpa(); }},
  };
  for (std::size_t i = 0; i < passos.size(); ++i) {
    SCOPED_TRACE(passos[i].first);
    passos[i].second(tendencia);
    const QImage depois = Imagem();
    TTendencia nova;
    nova.resize(640, 300);
    nova.SetUnidades({}, {});
    for (std::size_t j = 0; j <= i; ++j) passos[j].second(nova);
    nova.show();
    EXPECT_EQ(depois, nova.grab().toImage());
  }
}

TEST_F(Tendencia, IsNamedForScreenReaders) {
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&tendencia);
  ASSERT_NE(interface, nullptr);
  EXPECT_EQ(interface->text(QAccessible::Name), QString::fromUtf8("Tendência da vazão"));
}

}  // namespace
