#include "RelatorioPdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <vector>

namespace quorix {

namespace {

// Fine enough for thin rules and exact text placement, small enough that
// coordinates stay modest.
constexpr int kResolucao = 300;
constexpr double kMargemMm = 15;

double Mm(double mm) { return mm * kResolucao / 25.4; }

QString Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

enum class TFonte { Normal, Negrito, Secao, Titulo, Rodape };

QFont Fonte(TFonte tipo) {
  // DejaVu Sans has the marks the report uses ("≠", "—"); where it is
  // missing the system's sans-serif font stands in.
  QFont fonte(QStringLiteral("DejaVu Sans"));
  fonte.setStyleHint(QFont::SansSerif);
  // Ligatures would put "ﬁ" in the PDF's text where "fi" is printed, and a
  // search for "firmware" would not find it.
  fonte.setStyleStrategy(QFont::PreferNoShaping);
  switch (tipo) {
    case TFonte::Normal:
      fonte.setPointSizeF(9);
      break;
    case TFonte::Negrito:
      fonte.setPointSizeF(9);
      fonte.setBold(true);
      break;
    case TFonte::Secao:
      fonte.setPointSizeF(12);
      fonte.setBold(true);
      break;
    case TFonte::Titulo:
      fonte.setPointSizeF(16);
      fonte.setBold(true);
      break;
    case TFonte::Rodape:
      fonte.setPointSizeF(7.5);
      break;
  }
  return fonte;
}

// What a page shows, placed once so that every page's number and the
// number of pages are known before anything is painted.
struct TElemento {
  enum class Tipo { Texto, Regua, Fundo, Tendencia } tipo;
  QRectF area;
  QString texto;
  TFonte fonte = TFonte::Normal;
  int alinhamento = Qt::AlignLeft;
  QColor cor = {};
};
using TPagina = std::vector<TElemento>;

struct TColuna {
  QString titulo;
  double largura;  // share of the page's width
  int alinhamento = Qt::AlignLeft;
};

struct TLinhaTabela {
  std::vector<QString> celulas;
  bool negrito = false;
  // A heading across the whole row (the group of the rows below it).
  bool subtitulo = false;
};

const QColor kFundoCabecalho(225, 225, 225);
const QColor kFundoAlternado(244, 244, 244);
const QColor kFundoDiferenca(255, 228, 196);

class TDiagramacao {
 public:
  TDiagramacao(QPaintDevice& dispositivo, const QRectF& area)
      : dispositivo_(dispositivo), area_(area), y_(area.top()) {
    paginas_.emplace_back();
  }

  std::vector<TPagina> Paginas() && { return std::move(paginas_); }

  void Titulo(const QString& texto) {
    const double altura = AlturaTexto(texto, TFonte::Titulo, area_.width());
    Texto({area_.left(), y_, area_.width(), altura}, texto, TFonte::Titulo);
    y_ += altura + Mm(1.5);
    Regua(y_, area_.width());
    y_ += Mm(3);
  }

  // A section's heading stays with what follows it: when `seguinte` would
  // not fit below it, both go to the next page.
  void Secao(const QString& texto, double seguinte) {
    const double altura = AlturaTexto(texto, TFonte::Secao, area_.width());
    const double antes = Mm(5);
    if (y_ == area_.top()) {
      // A heading at the top of a page needs no space above it.
    } else if (y_ + antes + altura + seguinte > area_.bottom()) {
      NovaPagina();
    } else {
      y_ += antes;
    }
    Texto({area_.left(), y_, area_.width(), altura}, texto, TFonte::Secao);
    y_ += altura + Mm(1.5);
  }

  void Paragrafo(const QString& texto) {
    const double altura = AlturaTexto(texto, TFonte::Normal, area_.width());
    y_ += Mm(1);
    if (y_ + altura > area_.bottom()) NovaPagina();
    Texto({area_.left(), y_, area_.width(), altura}, texto, TFonte::Normal);
    y_ += altura + Mm(1);
  }

  // A table whose header, when it has one, is repeated on every page the
  // table runs onto.
  void Tabela(const std::vector<TColuna>& colunas, const std::vector<TLinhaTabela>& linhas,
              bool comCabecalho = true) {
    const TLinhaTabela cabecalho = Cabecalho(colunas);
    const double largura = LarguraTabela(colunas);
    const auto poeCabecalho = [&] {
      if (!comCabecalho) return;
      Linha(colunas, cabecalho, kFundoCabecalho);
      Regua(y_, largura);
    };
    poeCabecalho();
    int alternada = 0;
    for (const TLinhaTabela& linha : linhas) {
      if (y_ + AlturaLinha(colunas, linha) > area_.bottom()) {
        NovaPagina();
        poeCabecalho();
      }
      QColor fundo;
      if (linha.subtitulo) {
        alternada = 0;
      } else if (linha.negrito) {
        fundo = kFundoDiferenca;
      } else if (alternada++ % 2) {
        fundo = kFundoAlternado;
      }
      Linha(colunas, linha, fundo);
    }
    Regua(y_, largura);
  }

  // What of a table must stand right below its section's heading: all of
  // it when it takes at most half a page, so a short table is never split;
  // else its header and first row.
  double InicioTabela(const std::vector<TColuna>& colunas, const std::vector<TLinhaTabela>& linhas,
                      bool comCabecalho = true) const {
    const double alturaCabecalho = comCabecalho ? AlturaLinha(colunas, Cabecalho(colunas)) : 0;
    double toda = alturaCabecalho;
    for (const TLinhaTabela& linha : linhas) toda += AlturaLinha(colunas, linha);
    if (toda <= area_.height() / 2 || linhas.empty()) return toda;
    return alturaCabecalho + AlturaLinha(colunas, linhas.front());
  }

  double AlturaParagrafo(const QString& texto) const {
    return AlturaTexto(texto, TFonte::Normal, area_.width());
  }

  void Tendencia(double altura) {
    if (y_ + altura > area_.bottom()) NovaPagina();
    paginas_.back().push_back(
        {TElemento::Tipo::Tendencia, {area_.left(), y_, area_.width(), altura}, {}});
    y_ += altura;
  }

  double Largura() const { return area_.width(); }

 private:
  double AlturaTexto(const QString& texto, TFonte fonte, double largura) const {
    const QFontMetricsF medidas(Fonte(fonte), &dispositivo_);
    return medidas.boundingRect(QRectF(0, 0, largura, 1e7), Qt::TextWordWrap, texto).height();
  }

  static TLinhaTabela Cabecalho(const std::vector<TColuna>& colunas) {
    TLinhaTabela cabecalho;
    for (const TColuna& coluna : colunas) cabecalho.celulas.push_back(coluna.titulo);
    cabecalho.negrito = true;
    return cabecalho;
  }

  double LarguraTabela(const std::vector<TColuna>& colunas) const {
    double largura = 0;
    for (const TColuna& coluna : colunas) largura += coluna.largura * area_.width();
    return largura;
  }

  // Between a cell's text and its edges.
  static double FolgaH() { return Mm(1.5); }
  static double FolgaV() { return Mm(0.8); }

  QRectF Celula(const std::vector<TColuna>& colunas, const TLinhaTabela& linha, std::size_t i,
                double* x) const {
    const double largura = linha.subtitulo ? area_.width() : colunas[i].largura * area_.width();
    const QRectF area(*x, y_, largura, 0);
    *x += largura;
    return area;
  }

  double AlturaLinha(const std::vector<TColuna>& colunas, const TLinhaTabela& linha) const {
    const TFonte fonte = linha.negrito || linha.subtitulo ? TFonte::Negrito : TFonte::Normal;
    double altura = 0;
    double x = area_.left();
    for (std::size_t i = 0; i < linha.celulas.size(); ++i) {
      const QRectF celula = Celula(colunas, linha, i, &x);
      altura =
          std::max(altura, AlturaTexto(linha.celulas[i], fonte, celula.width() - 2 * FolgaH()));
    }
    return altura + 2 * FolgaV();
  }

  void Linha(const std::vector<TColuna>& colunas, const TLinhaTabela& linha, const QColor& fundo) {
    const double altura = AlturaLinha(colunas, linha);
    if (fundo.isValid()) {
      paginas_.back().push_back({TElemento::Tipo::Fundo,
                                 {area_.left(), y_, LarguraTabela(colunas), altura},
                                 {},
                                 {},
                                 0,
                                 fundo});
    }
    const TFonte fonte = linha.negrito || linha.subtitulo ? TFonte::Negrito : TFonte::Normal;
    double x = area_.left();
    for (std::size_t i = 0; i < linha.celulas.size(); ++i) {
      const QRectF celula = Celula(colunas, linha, i, &x);
      Texto(celula.adjusted(FolgaH(), FolgaV(), -FolgaH(), altura - FolgaV()), linha.celulas[i],
            fonte, linha.subtitulo ? int(Qt::AlignLeft) : colunas[i].alinhamento);
    }
    y_ += altura;
  }

  void Texto(const QRectF& area, const QString& texto, TFonte fonte,
             int alinhamento = Qt::AlignLeft) {
    paginas_.back().push_back({TElemento::Tipo::Texto, area, texto, fonte, alinhamento});
  }

  void Regua(double y, double largura) {
    paginas_.back().push_back({TElemento::Tipo::Regua, {area_.left(), y, largura, 0}, {}});
  }

  void NovaPagina() {
    paginas_.emplace_back();
    y_ = area_.top();
  }

  QPaintDevice& dispositivo_;
  QRectF area_;
  double y_;
  std::vector<TPagina> paginas_;
};

std::vector<TLinhaTabela> LinhasLegendaValor(const TLinhasLegendaValor& linhas) {
  std::vector<TLinhaTabela> tabela;
  for (const auto& [legenda, valor] : linhas) tabela.push_back({{Q(legenda), Q(valor)}});
  return tabela;
}

const QString kMarcaDiferenca = QStringLiteral("≠");

std::vector<TLinhaTabela> LinhasParametros(
    const std::vector<TDescricaoRelatorio::TParametro>& parametros, bool comGrupos) {
  std::vector<TLinhaTabela> linhas;
  std::string grupo;
  for (const TDescricaoRelatorio::TParametro& parametro : parametros) {
    if (comGrupos && parametro.grupo != grupo) {
      grupo = parametro.grupo;
      linhas.push_back({{Q(grupo)}, false, true});
    }
    linhas.push_back({{Q(parametro.codigo), Q(parametro.legenda), Q(parametro.valorInstrumento),
                       Q(parametro.valorEdit), parametro.difere ? kMarcaDiferenca : QString()},
                      parametro.difere});
  }
  return linhas;
}

void Diagrama(TDiagramacao& d, const TDescricaoRelatorio& r, bool comTendencia) {
  d.Titulo(QStringLiteral("Relatório de comissionamento"));
  const std::vector<TColuna> legendaValor = {{QString(), 0.35}, {QString(), 0.65}};
  d.Tabela(legendaValor,
           LinhasLegendaValor({{"Data e hora", r.dataHora},
                               {"Porta", r.porta},
                               {"Estação", r.estacao},
                               {"Versão do firmware", r.firmware},
                               {"Programa", r.programa}}),
           false);

  const std::vector<TColuna> colunasParametros = {
      {QStringLiteral("Cód."), 0.07, Qt::AlignRight},
      {QStringLiteral("Parâmetro"), 0.53},
      {QStringLiteral("Instrumento"), 0.16, Qt::AlignRight},
      {QStringLiteral("Editado"), 0.16, Qt::AlignRight},
      {QString(), 0.08, Qt::AlignHCenter}};
  const QString legendaMarca =
      kMarcaDiferenca + QStringLiteral(
                            " (em negrito): o valor editado difere do valor lido do "
                            "instrumento.");
  const auto parametros = LinhasParametros(r.parametros, true);
  d.Secao(QStringLiteral("Parâmetros"), d.InicioTabela(colunasParametros, parametros));
  d.Tabela(colunasParametros, parametros);
  d.Paragrafo(legendaMarca);

  // Two blocks of eight points side by side, as short as the names below.
  const TColuna ponto{QStringLiteral("Ponto"), 0.09, Qt::AlignRight};
  const TColuna frequencia{QStringLiteral("Frequência"), 0.16, Qt::AlignRight};
  const TColuna vazao{QStringLiteral("Vazão"), 0.16, Qt::AlignRight};
  const std::vector<TColuna> colunasTabela = {ponto, frequencia, vazao, {QString(), 0.08},
                                              ponto, frequencia, vazao};
  const std::size_t metade = (r.tabela.size() + 1) / 2;
  std::vector<TLinhaTabela> pontos;
  for (std::size_t i = 0; i < metade; ++i) {
    TLinhaTabela linha;
    for (const std::size_t p : {i, i + metade}) {
      if (p >= r.tabela.size()) break;
      if (p != i) linha.celulas.emplace_back();
      linha.celulas.insert(linha.celulas.end(),
                           {QString::number(p + 1), Q(r.tabela[p].first), Q(r.tabela[p].second)});
    }
    pontos.push_back(linha);
  }
  d.Secao(QStringLiteral("Tabela de linearização"), d.InicioTabela(colunasTabela, pontos));
  d.Tabela(colunasTabela, pontos);

  const auto nomes = LinhasParametros({r.nomes.begin(), r.nomes.end()}, false);
  d.Secao(QStringLiteral("Grandeza lida via 4..20 mA"), d.InicioTabela(colunasParametros, nomes));
  d.Tabela(colunasParametros, nomes);

  const QString semLeituras = QStringLiteral("Nenhuma leitura contínua nesta sessão.");
  const std::vector<TColuna> colunasLeituras = {
      {QStringLiteral("Data e hora"), 0.31},
      {QStringLiteral("Vazão"), 0.14, Qt::AlignRight},
      {QStringLiteral("Unidade"), 0.10},
      {QStringLiteral("Total parcial"), 0.17, Qt::AlignRight},
      {QStringLiteral("Unidade"), 0.10},
      {QStringLiteral("Resultado"), 0.18}};
  std::vector<TLinhaTabela> leituras;
  for (const TDescricaoRelatorio::TLeitura& l : r.ultimasLeituras) {
    leituras.push_back({{Q(l.dataHora), Q(l.vazao), Q(l.unidadeVazao), Q(l.total),
                         Q(l.unidadeTotal), Q(l.resultado)}});
  }
  if (leituras.empty()) {
    d.Secao(QStringLiteral("Últimas leituras"), d.AlturaParagrafo(semLeituras));
    d.Paragrafo(semLeituras);
  } else {
    d.Secao(QStringLiteral("Últimas leituras"), d.InicioTabela(colunasLeituras, leituras));
    d.Tabela(colunasLeituras, leituras);
  }

  if (r.testeTotalizador) {
    const auto linhas = LinhasLegendaValor(*r.testeTotalizador);
    d.Secao(QStringLiteral("Teste do totalizador"), d.InicioTabela(legendaValor, linhas, false));
    d.Tabela(legendaValor, linhas, false);
  }

  if (comTendencia) {
    // Wide and low, as a trend is read: about a third of the page's height.
    const double altura = d.Largura() * 0.45;
    d.Secao(QStringLiteral("Tendência"), altura);
    d.Tendencia(altura);
  }

  const auto estatisticas = LinhasLegendaValor(r.estatisticas);
  if (estatisticas.empty()) {
    d.Secao(QStringLiteral("Estatísticas da linha"), d.AlturaParagrafo(semLeituras));
    d.Paragrafo(semLeituras);
  } else {
    d.Secao(QStringLiteral("Estatísticas da linha"),
            d.InicioTabela(legendaValor, estatisticas, false));
    d.Tabela(legendaValor, estatisticas, false);
  }
}

void Pinta(QPainter& pintor, const TPagina& pagina, const TDesenhaTendencia& tendencia) {
  for (const TElemento& e : pagina) {
    switch (e.tipo) {
      case TElemento::Tipo::Texto:
        pintor.setFont(Fonte(e.fonte));
        pintor.setPen(Qt::black);
        pintor.drawText(e.area, e.alinhamento | Qt::TextWordWrap, e.texto);
        break;
      case TElemento::Tipo::Regua:
        pintor.setPen(QPen(Qt::black, Mm(0.2)));
        pintor.drawLine(e.area.topLeft(), e.area.topRight());
        break;
      case TElemento::Tipo::Fundo:
        pintor.fillRect(e.area, e.cor);
        break;
      case TElemento::Tipo::Tendencia: {
        const QRect area = e.area.toRect();
        pintor.save();
        pintor.setClipRect(area);
        tendencia(pintor, area);
        pintor.restore();
        pintor.setPen(QPen(Qt::gray, Mm(0.2)));
        pintor.setBrush(Qt::NoBrush);
        pintor.drawRect(area);
        break;
      }
    }
  }
}

}  // namespace

void DesenhaRelatorio(QPdfWriter& pdf, const TDescricaoRelatorio& relatorio,
                      const TDesenhaTendencia& tendencia) {
  pdf.setResolution(kResolucao);
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                QMarginsF(kMargemMm, kMargemMm, kMargemMm, kMargemMm),
                                QPageLayout::Millimeter));
  pdf.setTitle(QStringLiteral("Relatório de comissionamento"));
  pdf.setCreator(Q(relatorio.programa));

  const QRectF pagina = pdf.pageLayout()
                            .paintRectPixels(kResolucao)
                            .translated(-pdf.pageLayout().paintRectPixels(kResolucao).topLeft());
  const double rodape = QFontMetricsF(Fonte(TFonte::Rodape), &pdf).height();
  TDiagramacao diagramacao(pdf, pagina.adjusted(0, 0, 0, -(rodape + Mm(4))));
  Diagrama(diagramacao, relatorio, tendencia && !relatorio.ultimasLeituras.empty());
  const std::vector<TPagina> paginas = std::move(diagramacao).Paginas();

  QPainter pintor(&pdf);
  const QRectF areaRodape(pagina.left(), pagina.bottom() - rodape, pagina.width(), rodape);
  const QString identificacao = QStringLiteral("Relatório de comissionamento · ") +
                                Q(relatorio.dataHora) + QStringLiteral(" · ") +
                                Q(relatorio.programa);
  for (std::size_t i = 0; i < paginas.size(); ++i) {
    if (i > 0) pdf.newPage();
    Pinta(pintor, paginas[i], tendencia);
    pintor.setFont(Fonte(TFonte::Rodape));
    pintor.setPen(Qt::darkGray);
    pintor.drawLine(areaRodape.topLeft() - QPointF(0, Mm(1.5)),
                    areaRodape.topRight() - QPointF(0, Mm(1.5)));
    pintor.drawText(areaRodape, Qt::AlignLeft | Qt::AlignVCenter, identificacao);
    pintor.drawText(areaRodape, Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Página %1 de %2").arg(i + 1).arg(paginas.size()));
  }
}

std::string RelatorioPdf(const TDescricaoRelatorio& relatorio, const TDesenhaTendencia& tendencia) {
  QBuffer destino;
  destino.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&destino);
    DesenhaRelatorio(pdf, relatorio, tendencia);
  }
  return destino.data().toStdString();
}

}  // namespace quorix
