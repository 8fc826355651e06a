// "Leituras contínuas" driven through its controls, with the test as the
// instrument answering Modbus at the far end of the line.
#include "LeiturasContinuas.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Janelas.h"
#include "ModbusRtu.h"
#include "Tendencia.h"

namespace quorix_test {
namespace {

using namespace std::chrono_literals;

// 2024-05-01 14:03:21 in Brasília when the virtual clock reads 0.
constexpr std::int64_t kUtc = 1714583001000;
constexpr std::int64_t kLocal = kUtc - 3 * 3600 * 1000;

const char* const kPedidoVazao = "01 03 00 64 00 01 C5 D5 ";
const char* const kPedidoTotal = "01 03 00 60 00 02 C4 15 ";

std::string Total(std::uint32_t total) {
  return BuildModbusReadReply(
      1, 3, {static_cast<std::uint16_t>(total >> 16), static_cast<std::uint16_t>(total & 0xFFFF)});
}

std::string Conteudo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

std::size_t Linhas(const std::string& texto) {
  return static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n'));
}

class Leituras : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
    Prepara();
  }
  // A full scale of 150 gives the flow one decimal; l/s and litres.
  void Prepara() {
    conf->EdEcoFeFreq->setText("150");
    conf->EdEcoUniVazao->setText("1");
    conf->EdEcoUniTot->setText("1");
    clock.Advance(1000);
    conf->Monitor.Relogio = [this] { return kLocal + clock.Now(); };
    janela = &TFrmLeiturasContinuas::Abre(*conf);
    janela->Relogio = [this] { return quorix::TMomento{kUtc + clock.Now(), -180}; };
  }

  std::string Pedido(PtyLine& de) { return Hex(de.Read(8, 2s)); }
  std::string Pedido() { return Pedido(linha); }
  bool Silencio() { return linha.Read(1, 30ms).empty(); }

  // The reply arrives after `demora` and the line then stays silent for
  // 100 ms, which ends it.
  void Responde(const std::string& resposta, vcl::Millis demora = 0) {
    clock.Advance(demora);
    const std::size_t antes = conf->RxBuffer.size();
    linha.Write(resposta);
    ASSERT_TRUE(AteQue([&] { return conf->RxBuffer.size() == antes + resposta.size(); }));
    clock.Advance(100);
  }
  // One tick's two requests, answered.
  void Leitura(std::uint16_t vazao, std::uint32_t total, vcl::Millis demora = 0) {
    ASSERT_EQ(Pedido(), kPedidoVazao);
    Responde(BuildModbusReadReply(1, 3, {vazao}), demora);
    ASSERT_EQ(Pedido(), kPedidoTotal);
    Responde(Total(total), demora);
  }

  // The value of statistic `i`, in LinhasEstatisticas' order.
  std::string Estatistica(std::size_t i) const {
    return Utf8(janela->ValoresEstatisticas.at(i)->text());
  }
  std::vector<std::string> Teste() const {
    std::vector<std::string> valores;
    for (const QLabel* valor : janela->ValoresTeste) valores.push_back(Utf8(valor->text()));
    return valores;
  }
  std::string Status() const { return Utf8(janela->LabelStatus->text()); }

  TFrmLeiturasContinuas* janela = nullptr;
};

enum Estatisticas { kPedidos, kBoas, kTimeouts, kCrc, kExcecoes, kOutras, kPuladas, kTempo };

TEST_F(Leituras, OpensFromTheMenuAsOneWindowThatKeepsItsPlace) {
  janela->close();
  QAction* acao = conf->AcaoDoMenu("Leituras contínuas…");
  ASSERT_NE(acao, nullptr);
  EXPECT_EQ(acao->shortcut(), QKeySequence("Ctrl+L"));
  acao->trigger();
  EXPECT_TRUE(janela->isVisible());
  EXPECT_FALSE(janela->isModal());
  janela->setGeometry(120, 90, 700, 640);
  const QRect lugar = janela->geometry();
  janela->close();
  acao->trigger();
  EXPECT_EQ(&TFrmLeiturasContinuas::Abre(*conf), janela);
  EXPECT_EQ(conf->findChildren<QWidget*>("FrmLeiturasContinuas").size(), 1);
  EXPECT_EQ(janela->geometry(), lugar);
  EXPECT_EQ(Utf8(janela->CbIntervalo->currentText()), "2 s");
}

TEST_F(Leituras, RequestsGoOneAtATimeAtTheIntervalAndShowAsOnThePanel) {
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  // The first reading goes at once; the total waits for the value's reply.
  ASSERT_EQ(Pedido(), kPedidoVazao);
  EXPECT_TRUE(Silencio());
  Responde(BuildModbusReadReply(1, 3, {1234}), 40);
  EXPECT_EQ(Utf8(conf->EdValorInst->text()), "123.4");
  EXPECT_EQ(Utf8(janela->EdVazao->text()), "123.4");
  EXPECT_EQ(Utf8(janela->LabelVazao->text()), "l/s (Freq.)");
  ASSERT_EQ(Pedido(), kPedidoTotal);
  EXPECT_TRUE(Silencio());
  Responde(Total(100000), 40);
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "00100000");
  EXPECT_EQ(Utf8(janela->EdTotal->text()), "00100000");
  EXPECT_EQ(Utf8(janela->LabelTotal->text()), "litros (Freq.)");

  ASSERT_EQ(janela->Leituras().size(), 1u);
  EXPECT_EQ(janela->Tendencia->Pontos(), 1u) << "each reading kept reaches the trend";
  EXPECT_GE(janela->Tendencia->Capacidade(), TFrmLeiturasContinuas::kMaxLeituras);
  const quorix::TLeitura& lida = janela->Leituras().front();
  EXPECT_EQ(lida.momento.utcMs, kUtc + inicio);
  EXPECT_EQ(lida.textoVazao, "123.4");
  EXPECT_DOUBLE_EQ(lida.vazao, 123.4);
  EXPECT_EQ(lida.unidadeVazao, "l/s");
  EXPECT_EQ(lida.total, 100000u);
  EXPECT_EQ(lida.unidadeTotal, "litros");
  EXPECT_EQ(lida.registrosTotal, (std::vector<std::uint16_t>{0x0001, 0x86A0}));
  EXPECT_EQ(quorix::ResultadoLeitura(lida), "ok");
  EXPECT_EQ(Estatistica(kPedidos), "2");
  EXPECT_EQ(Estatistica(kBoas), "2");
  EXPECT_EQ(Estatistica(kTempo), "última 40 ms, média 40 ms, máxima 40 ms");

  // Nothing more until the interval is up.
  clock.Advance(inicio + 1999 - clock.Now());
  EXPECT_TRUE(Silencio());
  clock.Advance(1);
  Leitura(1000, 100001, 60);
  EXPECT_EQ(Estatistica(kTempo), "última 60 ms, média 50 ms, máxima 60 ms");

  // A new interval counts from its choice.
  janela->CbIntervalo->setCurrentIndex(2);
  const vcl::Millis escolha = clock.Now();
  clock.Advance(4999);
  EXPECT_TRUE(Silencio());
  clock.Advance(1);
  EXPECT_EQ(Pedido(), kPedidoVazao);
  EXPECT_EQ(clock.Now() - escolha, 5000);
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Leituras, ATickThatFindsTheLineBusyIsSkippedNotQueued) {
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500);
  // The technician reads the total just before the next tick.
  clock.Advance(inicio + 1900 - clock.Now());
  conf->PbTotalizador->click();
  ASSERT_EQ(Pedido(), kPedidoTotal);
  clock.Advance(100);
  EXPECT_TRUE(Silencio());
  EXPECT_EQ(Estatistica(kPuladas), "1");
  EXPECT_EQ(Status(), "14:03:24: linha ocupada, leitura pulada.");
  Responde(Total(501));
  EXPECT_EQ(Utf8(conf->EdValorTot->text()), "00000501");
  // The technician's reading is theirs: it counts nowhere in the run.
  EXPECT_EQ(Estatistica(kBoas), "2");
  clock.Advance(inicio + 3999 - clock.Now());
  EXPECT_TRUE(Silencio());
  clock.Advance(1);
  Leitura(1001, 502);
  EXPECT_EQ(janela->Leituras().size(), 2u);

  // At 1 s a reading unanswered for two seconds makes the ticks in between
  // find the line busy too.
  janela->CbIntervalo->setCurrentIndex(0);
  clock.Advance(1000);
  ASSERT_EQ(Pedido(), kPedidoVazao);
  clock.Advance(1000);
  EXPECT_TRUE(Silencio());
  EXPECT_EQ(Estatistica(kPuladas), "2");
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Leituras, TheStatisticsKeepTheWindowsLayoutAsTheirTextsGrow) {
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500, 4);
  QApplication::processEvents();
  QLabel* tempo = janela->ValoresEstatisticas.at(kTempo);
  const QRect lugar = tempo->geometry();
  const QSize tamanho = janela->size();
  clock.Advance(inicio + 2000 - clock.Now());
  Leitura(1001, 501, 900);
  QApplication::processEvents();
  ASSERT_EQ(Estatistica(kTempo), "última 900 ms, média 452 ms, máxima 900 ms");
  EXPECT_EQ(tempo->geometry(), lugar);
  EXPECT_EQ(janela->size(), tamanho);
  EXPECT_LE(tempo->fontMetrics().horizontalAdvance(tempo->text()), tempo->width());
}

// A status longer than the window, a file's long path, loses its middle
// instead of widening the window, and shows whole in its tooltip.
TEST_F(Leituras, AStatusLongerThanTheWindowKeepsItsLayout) {
  vcl::ScopedScriptedFileDialogs arquivos;
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500);
  QApplication::processEvents();
  const QSize tamanho = janela->size();
  const QRect lugar = janela->LabelStatus->geometry();
  const std::string pastaLonga = pasta.Path() + "/" + std::string(120, 'p');
  std::filesystem::create_directories(pastaLonga + "/" + std::string(120, 'q'));
  const std::string caminho = pastaLonga + "/" + std::string(120, 'q') + "/leituras.csv";
  arquivos.Choose(caminho);
  janela->PbSalvar->click();
  QApplication::processEvents();
  ASSERT_EQ(Status(), "1 leitura salva em " + caminho + ".");
  EXPECT_EQ(janela->size(), tamanho);
  EXPECT_EQ(janela->LabelStatus->geometry(), lugar);
  EXPECT_EQ(janela->LabelStatus->toolTip(), janela->LabelStatus->text());
  clock.Advance(inicio + 2000 - clock.Now());
  Leitura(1001, 501);
  EXPECT_EQ(janela->LabelStatus->toolTip(), janela->LabelStatus->text());
}

// Counts the paint events of the widgets it watches, each on its own.
class Pinturas : public QObject {
 public:
  explicit Pinturas(std::vector<QWidget*> alvos) : alvos_(std::move(alvos)) {
    for (QWidget* alvo : alvos_) alvo->installEventFilter(this);
  }
  int De(const QWidget* alvo) const { return vezes_.value(alvo); }
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) ++vezes_[objeto];
    return false;
  }

 private:
  std::vector<QWidget*> alvos_;
  QHash<const QObject*, int> vezes_;
};

// A reading repaints the plot and the statistics' labels, but not the
// trend's span box and its caption, which stand over the plot's header. (The
// labels stay transparent over their box, whose shade a filled label would
// break, so the box is repainted behind them.)
TEST_F(Leituras, AReadingRepaintsThePlotNotTheSpanBoxOverIt) {
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500, 4);
  QApplication::processEvents();
  QWidget* periodo = janela->Tendencia->findChild<QWidget*>("CbPeriodo");
  QWidget* rotuloPeriodo = janela->Tendencia->findChild<QWidget*>("LbPeriodo");
  ASSERT_NE(periodo, nullptr);
  ASSERT_NE(rotuloPeriodo, nullptr);
  QLabel* pedidos = janela->ValoresEstatisticas.at(kPedidos);
  Pinturas pinturas({periodo, rotuloPeriodo, pedidos, janela->Tendencia});
  clock.Advance(inicio + 2000 - clock.Now());
  Leitura(1001, 501, 4);
  QApplication::processEvents();
  ASSERT_EQ(Estatistica(kPedidos), "4");
  EXPECT_GT(pinturas.De(pedidos), 0);
  EXPECT_GT(pinturas.De(janela->Tendencia), 0);
  EXPECT_EQ(pinturas.De(periodo), 0);
  EXPECT_EQ(pinturas.De(rotuloPeriodo), 0);
}

TEST_F(Leituras, ErrorsAreCountedAndShownInTheWindowWithoutBoxes) {
  janela->CbIntervalo->setCurrentIndex(2);  // 5 s: no tick meets a time-out
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  ASSERT_EQ(Pedido(), kPedidoVazao);
  clock.Advance(2000);
  EXPECT_EQ(Status(), "14:03:24, valor instantâneo: Timeout na recepção");
  // The time-out ends the request; the total goes next.
  ASSERT_EQ(Pedido(), kPedidoTotal);
  std::string ruim = Total(7);
  ruim.back() = static_cast<char>(ruim.back() ^ 0x01);
  Responde(ruim);
  EXPECT_EQ(Status(), "14:03:24, totalizador: resposta com CRC errado");
  // The monitor shows the bytes as always.
  EXPECT_EQ(conf->Monitor.TextoLinha(conf->Monitor.Count() - 1).substr(0, 9), "1 3 4 0 0");

  clock.Advance(inicio + 5000 - clock.Now());
  ASSERT_EQ(Pedido(), kPedidoVazao);
  Responde(BuildModbusExceptionReply(1, 3, 2));
  ASSERT_EQ(Pedido(), kPedidoTotal);
  const std::string alheia = BuildModbusReadReply(2, 3, {0, 9});
  Responde(alheia);
  EXPECT_EQ(Status(),
            "14:03:27, totalizador: Resposta Modbus da estação 2, mas a leitura foi pedida à "
            "estação 1.");
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  EXPECT_EQ(Estatistica(kPedidos), "4");
  EXPECT_EQ(Estatistica(kBoas), "0");
  EXPECT_EQ(Estatistica(kTimeouts), "1");
  EXPECT_EQ(Estatistica(kCrc), "1");
  EXPECT_EQ(Estatistica(kExcecoes), "1");
  EXPECT_EQ(Estatistica(kOutras), "1");
  ASSERT_EQ(janela->Leituras().size(), 2u);
  EXPECT_EQ(quorix::ResultadoLeitura(janela->Leituras()[0]), "timeout/crc");
  EXPECT_EQ(quorix::ResultadoLeitura(janela->Leituras()[1]), "excecao 2/estacao 2");
  EXPECT_TRUE(std::isnan(janela->Leituras()[1].vazao));
  EXPECT_FALSE(janela->Leituras()[1].total.has_value());

  // Stopped, the technician's own reading gets its box as before.
  janela->PbParar->click();
  conf->PbInst->click();
  ASSERT_EQ(Pedido(), kPedidoVazao);
  clock.Advance(2000);
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
  clock.Advance(10000);
  EXPECT_TRUE(Silencio());
}

TEST_F(Leituras, ADownloadPausesTheRunAndItResumesAfter) {
  janela->PbIniciar->click();
  Leitura(1000, 500);
  conf->PbDownLoadClick();  // the box asks, and the script answers Yes
  ASSERT_TRUE(conf->DownloadEmCurso());
  bool modbusDuranteDownload = false;
  bool pausado = false;
  for (int passo = 0; passo < 400 && conf->DownloadEmCurso(); ++passo) {
    clock.Advance(100);
    const std::string saiu = linha.Read(64, 5ms);
    if (saiu.size() >= 2 && saiu[0] == 0x01 && saiu[1] == 0x03) modbusDuranteDownload = true;
    pausado = pausado || Status().find("Pausado durante o DownLoad") == 0;
  }
  ASSERT_FALSE(conf->DownloadEmCurso());
  EXPECT_FALSE(modbusDuranteDownload);
  EXPECT_TRUE(pausado);
  EXPECT_GE(std::stoi(Estatistica(kPuladas)), 3);
  // Once the last frame's wait is over, the readings go on by themselves.
  std::string saiu;
  for (int passo = 0; passo < 60 && saiu.empty(); ++passo) {
    clock.Advance(100);
    saiu = linha.Read(8, 5ms);
    if (!saiu.empty() && saiu[0] != 0x01) saiu.clear();  // the download's tail
  }
  EXPECT_EQ(Hex(saiu), kPedidoVazao);
}

TEST_F(Leituras, EveryReadingIsOnTheDiskAsItComesAndTheRunGoesOnWhenAWriteFails) {
  vcl::ScopedScriptedFileDialogs arquivos;
  const std::string pastaGravacao = pasta.Path() + "/pen";
  std::filesystem::create_directory(pastaGravacao);
  const std::string caminho = pastaGravacao + "/leituras.csv";
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500);  // before the file: kept, not filed

  arquivos.Choose(caminho);
  janela->PbGravar->click();
  EXPECT_EQ(Conteudo(caminho), quorix::CabecalhoCsv());
  for (int i = 1; i <= 3; ++i) {
    clock.Advance(inicio + 2000 * i - clock.Now());
    Leitura(static_cast<std::uint16_t>(1000 + i), 500 + i);
    // On the disk now, with the window still open and the file never closed
    // by it: what a killed tool leaves.
    const std::string texto = Conteudo(caminho);
    EXPECT_EQ(Linhas(texto), 1u + i);
  }
  EXPECT_EQ(Conteudo(caminho),
            quorix::CabecalhoCsv() +
                "2024-05-01T14:03:24-03:00;100,1;l/s;501;l;03E9/0000 01F5;ok\r\n"
                "2024-05-01T14:03:26-03:00;100,2;l/s;502;l;03EA/0000 01F6;ok\r\n"
                "2024-05-01T14:03:28-03:00;100,3;l/s;503;l;03EB/0000 01F7;ok\r\n");
  EXPECT_EQ(Utf8(janela->LabelArquivo->text()), "Gravando em " + caminho + " (3 leituras)");

  // The pen drive goes: the reading is reported and the run goes on.
  std::filesystem::remove_all(pastaGravacao);
  clock.Advance(inicio + 8000 - clock.Now());
  Leitura(1004, 504);
  EXPECT_EQ(Status(), "Falha ao gravar a leitura das 14:03:30 em " + caminho +
                          ": arquivo ou pasta não existe");
  clock.Advance(inicio + 10000 - clock.Now());
  Leitura(1005, 505);
  EXPECT_TRUE(dialogos.shown().empty());

  // "Salvar leituras…" writes all that were kept, the first one included.
  const std::string todas = pasta.Path() + "/todas.csv";
  arquivos.Choose(todas);
  janela->PbSalvar->click();
  std::string esperado = quorix::CabecalhoCsv();
  for (const quorix::TLeitura& lida : janela->Leituras()) esperado += quorix::LinhaCsv(lida);
  EXPECT_EQ(janela->Leituras().size(), 6u);
  EXPECT_EQ(Conteudo(todas), esperado);
  EXPECT_EQ(Status(), "6 leituras salvas em " + todas + ".");

  // A file that cannot be made is said so with the system's reason.
  arquivos.Choose(pasta.Path() + "/no-such-folder/x.csv");
  janela->PbGravar->click();
  EXPECT_EQ(dialogos.Texts(),
            std::vector<std::string>{"Não foi possível gravar as leituras no arquivo:\r\n" +
                                     pasta.Path() +
                                     "/no-such-folder/x.csv\r\narquivo ou pasta não existe"});
}

TEST_F(Leituras, RecordingSaysWhenItWaitsAndEndsWhenAskedTo) {
  vcl::ScopedScriptedFileDialogs arquivos;
  const std::string caminho = pasta.Path() + "/leituras.csv";
  EXPECT_FALSE(janela->PbEncerrarGravacao->isEnabled());
  arquivos.Choose(caminho);
  janela->PbGravar->click();
  EXPECT_TRUE(janela->PbEncerrarGravacao->isEnabled());
  EXPECT_EQ(Utf8(janela->LabelArquivo->text()),
            "Gravação em " + caminho + " (0 leituras), parada até Iniciar");
  const vcl::Millis inicio = clock.Now();
  janela->PbIniciar->click();
  Leitura(1000, 500);
  EXPECT_EQ(Utf8(janela->LabelArquivo->text()), "Gravando em " + caminho + " (1 leitura)");
  janela->PbParar->click();
  EXPECT_EQ(Utf8(janela->LabelArquivo->text()),
            "Gravação em " + caminho + " (1 leitura), parada até Iniciar");

  janela->PbEncerrarGravacao->click();
  EXPECT_FALSE(janela->PbEncerrarGravacao->isEnabled());
  EXPECT_EQ(Utf8(janela->LabelArquivo->text()), "Gravação encerrada: 1 leitura em " + caminho);
  // Readings go on without the file.
  janela->PbIniciar->click();
  clock.Advance(inicio + 2000 - clock.Now());
  Leitura(1001, 501);
  EXPECT_EQ(Linhas(Conteudo(caminho)), 2u);
  EXPECT_EQ(janela->Leituras().size(), 2u);
}

TEST_F(Leituras, TheTimedTestReadsTheTotalAnewAndGivesVolumeAndMeans) {
  const vcl::Millis t0 = clock.Now();
  // The test starts the readings, which its mean needs.
  janela->PbIniciarTeste->click();
  EXPECT_TRUE(janela->Rodando());
  EXPECT_FALSE(janela->PbIniciarTeste->isEnabled());
  Leitura(1000, 4000);  // before the test's own reading: not part of it
  ASSERT_EQ(Pedido(), kPedidoTotal);
  Responde(Total(5000));
  EXPECT_TRUE(janela->PbEncerrarTeste->isEnabled());
  clock.Advance(t0 + 2000 - clock.Now());
  Leitura(1100, 5200);
  clock.Advance(t0 + 4000 - clock.Now());
  Leitura(900, 5400);
  EXPECT_EQ(Teste()[0], "3.9 s");
  clock.Advance(t0 + 4400 - clock.Now());

  // The end reads the total anew, not the tick's 5400.
  janela->PbEncerrarTesteClick();
  ASSERT_EQ(Pedido(), kPedidoTotal);
  Responde(Total(5441));
  // 441 l in 4.2 s is 105 l/s; the readings 110.0 and 90.0 average 100.
  EXPECT_EQ(Teste(), (std::vector<std::string>{"4.2 s", "441 l", "105.000 l/s",
                                               "100.000 l/s (2 leituras)", "5.00 %"}));
  ASSERT_TRUE(janela->ResultadoTeste().has_value());
  EXPECT_DOUBLE_EQ(*janela->ResultadoTeste()->volume, 441);
  EXPECT_TRUE(janela->PbIniciarTeste->isEnabled());
  EXPECT_FALSE(janela->PbEncerrarTeste->isEnabled());
  EXPECT_TRUE(Silencio());

  // A totaliser zeroed during the test gives no volume, and says why.
  janela->PbIniciarTesteClick();
  ASSERT_EQ(Pedido(), kPedidoTotal);
  Responde(Total(9000));
  clock.Advance(t0 + 6000 - clock.Now());
  Leitura(1000, 12);
  janela->PbEncerrarTesteClick();
  ASSERT_EQ(Pedido(), kPedidoTotal);
  Responde(Total(15));
  EXPECT_EQ(Teste()[1], "—");
  EXPECT_EQ(Utf8(janela->LabelMensagemTeste->text()),
            "O totalizador voltou de 9000 para 15 durante o teste (foi zerado, ou passou de "
            "4294967295 e recomeçou do zero): não há volume.");
  EXPECT_TRUE(dialogos.shown().empty());
}

// The lost line, as PortaTest makes it go and come back through a link.
class LeiturasPorta : public Leituras {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(linha.SlavePath(), link);
    Cria(link);
    Prepara();
  }
  const std::string link = pasta.Path() + "/ttyQuorix";
};

TEST_F(LeiturasPorta, ALostPortStopsTheRunAndItResumesWhenThePortIsBack) {
  janela->PbIniciar->click();
  Leitura(1000, 500);
  clock.Advance(2000);
  ASSERT_EQ(Pedido(), kPedidoVazao);
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  EXPECT_EQ(Status(), "Porta perdida: leituras paradas até a porta voltar.");
  const std::string pedidos = Estatistica(kPedidos);
  clock.Advance(10000);
  EXPECT_EQ(Estatistica(kPedidos), pedidos);
  EXPECT_EQ(dialogos.shown().size(), 1u) << "only the main window's note of the loss";

  PtyLine volta;
  const std::string novo = link + ".new";
  std::filesystem::create_symlink(volta.SlavePath(), novo);
  std::filesystem::rename(novo, link);
  ASSERT_TRUE(AteQue([&] { return Status() == "Porta de volta: leituras retomadas."; }));
  clock.Advance(2000);
  EXPECT_EQ(Pedido(volta), kPedidoVazao);
}

TEST_F(LeiturasPorta, AReplyThatCameWholeBeforeTheLossIsCountedAsAReading) {
  janela->PbIniciar->click();
  ASSERT_EQ(Pedido(), kPedidoVazao);
  // The reply is in before the line goes, its 100 ms of silence not yet
  // over: the loss itself ends it.
  const std::string resposta = BuildModbusReadReply(1, 3, {1234});
  linha.Write(resposta);
  ASSERT_TRUE(AteQue([&] { return conf->RxBuffer.size() == resposta.size(); }));
  linha.HangUp();
  ASSERT_TRUE(AteQue([&] { return !dialogos.shown().empty(); }));
  EXPECT_EQ(Estatistica(kBoas), "1");
  EXPECT_EQ(Utf8(janela->EdVazao->text()), "123.4");
}

}  // namespace
}  // namespace quorix_test
