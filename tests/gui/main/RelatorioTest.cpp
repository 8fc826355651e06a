// The commissioning report: its pages read back as text with pdftotext, and
// the menu entry that saves it from the windows' state.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "Janelas.h"
#include "LeiturasContinuas.h"
#include "ModbusRtu.h"
#include "Relatorio.h"
#include "RelatorioPdf.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;
using quorix::TDescricaoRelatorio;
namespace fs = std::filesystem;

bool TemPdftotext() { return std::system("command -v pdftotext > /dev/null 2>&1") == 0; }

#define EXIGE_PDFTOTEXT()                                                                 \
  ASSERT_TRUE(TemPdftotext()) << "pdftotext is missing: install Debian's poppler-utils (" \
                                 "scripts/test does)"

// The text of each page of the PDF file, in the page's layout: one line of
// text per printed line, so a row's cells stand on one line.
std::vector<std::string> PaginasDoArquivo(const std::string& arquivo) {
  const std::string comando = "pdftotext -layout -enc UTF-8 '" + arquivo + "' -";
  FILE* saida = popen(comando.c_str(), "r");
  if (!saida) return {};
  std::string texto;
  char bloco[4096];
  for (std::size_t lidos; (lidos = std::fread(bloco, 1, sizeof bloco, saida)) > 0;) {
    texto.append(bloco, lidos);
  }
  if (pclose(saida) != 0) return {};
  // Pages end with a form feed.
  std::vector<std::string> paginas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = texto.find('\f', inicio)) != std::string::npos; inicio = fim + 1) {
    paginas.push_back(texto.substr(inicio, fim - inicio));
  }
  return paginas;
}

std::string Junta(const std::vector<std::string>& paginas) {
  std::string todo;
  for (const std::string& pagina : paginas) todo += pagina;
  return todo;
}

// The printed line holding `trecho`, or "" when none does.
std::string LinhaCom(const std::string& texto, const std::string& trecho) {
  std::istringstream linhas(texto);
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.find(trecho) != std::string::npos) return linha;
  }
  return {};
}

std::size_t Ocorrencias(const std::string& texto, const std::string& trecho) {
  std::size_t n = 0;
  for (std::size_t i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1)) {
    ++n;
  }
  return n;
}

TDescricaoRelatorio::TLeitura Leitura(int i) {
  char dataHora[40];
  std::snprintf(dataHora, sizeof dataHora, "2024-05-01T%02d:%02d:05-03:00", 11 + i / 60, i % 60);
  return {dataHora, "12," + std::to_string(100 + i), "l/s", std::to_string(50000 + i),
          "m3",     i % 7 == 3 ? "timeout" : "ok"};
}

class RelatorioPdf : public ::testing::Test {
 protected:
  RelatorioPdf() {
    quorix::TEstadoJanelas estado;
    estado.instanteUtc = 1714570200;
    estado.deslocamentoSegundos = -3 * 3600;
    estado.porta = "COM1 · /dev/ttyUSB0 · 2400 8N1";
    estado.estacao = "17";
    estado.firmware = "4.5.6";
    for (std::size_t i = 0; i < quorix::kCatalogo.size(); ++i) {
      const std::string valor = std::to_string(1000 + quorix::kCatalogo[i].codigo);
      estado.catalogo[i] = {valor, valor};
    }
    for (std::size_t i = 0; i < estado.tabela.size(); ++i) {
      estado.tabela[i] = {std::to_string(7000 + i), std::to_string(8000 + i)};
    }
    estado.nomes = {{{"N\xEDvel do canal", "N\xEDvel do canal"}, {"Nivl", "Niv"}, {"m", "m"}}};
    relatorio = quorix::DescreveRelatorio(estado);
    relatorio.parametros[5].valorEdit = "2";  // row of code 15
    relatorio.parametros[5].difere = true;
    relatorio.parametros[12].valorInstrumento = "999";  // row of code 24
    relatorio.parametros[12].difere = true;
    relatorio.estatisticas = {
        {"Requisições", "431"}, {"Respostas boas", "427"}, {"Tempo de resposta máximo", "212 ms"}};
  }

  // Writes the report and reads it back, page by page.
  std::vector<std::string> Paginas(const quorix::TDesenhaTendencia& tendencia = {}) {
    const std::string arquivo = pasta.Path() + "/relatorio.pdf";
    std::ofstream(arquivo, std::ios::binary) << quorix::RelatorioPdf(relatorio, tendencia);
    return PaginasDoArquivo(arquivo);
  }

  TempFolder pasta;
  TDescricaoRelatorio relatorio;
};

TEST_F(RelatorioPdf, HoldsEveryTextOfTheDescriptionAsText) {
  EXIGE_PDFTOTEXT();
  for (int i = 0; i < 3; ++i) relatorio.ultimasLeituras.push_back(Leitura(i));
  relatorio.testeTotalizador = {{{"Tempo decorrido", "00:10:00"}, {"Volume", "7,250 m3"}}};
  const std::string texto = Junta(Paginas());

  for (const std::string& trecho :
       {std::string("Relatório de comissionamento"), std::string("2024-05-01T10:30:00-03:00"),
        std::string("COM1 · /dev/ttyUSB0 · 2400 8N1"), std::string("Configurador Quorix 2.0.0")}) {
    EXPECT_NE(texto.find(trecho), std::string::npos) << trecho;
  }
  EXPECT_NE(LinhaCom(texto, "Estação").find("17"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Versão do firmware").find("4.5.6"), std::string::npos);
  // Each row's code, caption and values stand on its line, under its group.
  for (const auto& parametro : relatorio.parametros) {
    SCOPED_TRACE(parametro.legenda);
    const std::string linha = LinhaCom(texto, parametro.legenda);
    ASSERT_FALSE(linha.empty());
    for (const std::string& celula :
         {parametro.codigo, parametro.valorInstrumento, parametro.valorEdit}) {
      EXPECT_NE(linha.find(celula), std::string::npos) << linha;
    }
    EXPECT_NE(texto.find(parametro.grupo), std::string::npos);
  }
  for (std::size_t i = 0; i < relatorio.tabela.size(); ++i) {
    const std::string linha = LinhaCom(texto, relatorio.tabela[i].first);
    EXPECT_NE(linha.find(std::to_string(i + 1) + " "), std::string::npos) << linha;
    EXPECT_NE(linha.find(relatorio.tabela[i].second), std::string::npos) << linha;
  }
  EXPECT_NE(LinhaCom(texto, "Nome da grandeza").find("Nível do canal"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Nome abreviado").find("Niv"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Unidade de leitura").find("m"), std::string::npos);
  for (int i = 0; i < 3; ++i) {
    const auto leitura = Leitura(i);
    const std::string linha = LinhaCom(texto, leitura.dataHora);
    for (const std::string& celula :
         {leitura.vazao, leitura.unidadeVazao, leitura.total, leitura.unidadeTotal}) {
      EXPECT_NE(linha.find(celula), std::string::npos) << linha;
    }
  }
  EXPECT_NE(LinhaCom(texto, "Tempo decorrido").find("00:10:00"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Volume").find("7,250 m3"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Requisições").find("431"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Tempo de resposta máximo").find("212 ms"), std::string::npos);
}

TEST_F(RelatorioPdf, MarksTheRowsThatDifferAndOnlyThose) {
  EXIGE_PDFTOTEXT();
  relatorio.nomes[1].difere = true;
  const std::string texto = Junta(Paginas());
  for (const auto& parametro : relatorio.parametros) {
    EXPECT_EQ(LinhaCom(texto, parametro.legenda).find("≠") != std::string::npos, parametro.difere)
        << LinhaCom(texto, parametro.legenda);
  }
  EXPECT_NE(LinhaCom(texto, "Nome abreviado").find("≠"), std::string::npos);
  EXPECT_EQ(LinhaCom(texto, "Nome da grandeza").find("≠"), std::string::npos);
  // The mark is explained once, below the parameters.
  EXPECT_NE(texto.find("≠ (em negrito): o valor editado difere do valor lido do instrumento."),
            std::string::npos);
}

TEST_F(RelatorioPdf, LongContentRunsOntoNumberedPagesRepeatingTheTablesHeader) {
  EXIGE_PDFTOTEXT();
  // More readings than one page holds.
  constexpr int kLeituras = 80;
  for (int i = 0; i < kLeituras; ++i) relatorio.ultimasLeituras.push_back(Leitura(i));
  const std::vector<std::string> paginas = Paginas();
  ASSERT_GE(paginas.size(), 3u);
  const std::string total = std::to_string(paginas.size());
  for (std::size_t i = 0; i < paginas.size(); ++i) {
    EXPECT_NE(paginas[i].find("Página " + std::to_string(i + 1) + " de " + total),
              std::string::npos)
        << paginas[i];
  }
  // Every reading printed once, and on every page the readings run onto
  // they stand under the table's header.
  const std::string texto = Junta(paginas);
  for (int i = 0; i < kLeituras; ++i) EXPECT_EQ(Ocorrencias(texto, Leitura(i).dataHora), 1u) << i;
  int comLeituras = 0;
  for (const std::string& pagina : paginas) {
    const std::size_t leitura = pagina.find(":05-03:00");
    if (leitura == std::string::npos) continue;
    ++comLeituras;
    EXPECT_LT(pagina.find("Total parcial"), leitura) << pagina;
  }
  EXPECT_GE(comLeituras, 2);
}

TEST_F(RelatorioPdf, TheTestAndTheTrendHaveTheirPlaceOnlyWhenThereIsSomethingToShow) {
  EXIGE_PDFTOTEXT();
  std::vector<QRect> areas;
  const auto tendencia = [&](QPainter& pintor, const QRect& area) {
    areas.push_back(area);
    pintor.drawText(area, Qt::AlignCenter, QStringLiteral("curva da vazão"));
  };
  std::string texto = Junta(Paginas(tendencia));
  EXPECT_TRUE(areas.empty());
  for (const char* ausente : {"Tendência", "curva da vazão", "Teste do totalizador"}) {
    EXPECT_EQ(texto.find(ausente), std::string::npos) << ausente;
  }
  EXPECT_NE(LinhaCom(texto, "Últimas leituras").size(), 0u);
  EXPECT_NE(texto.find("Nenhuma leitura contínua nesta sessão."), std::string::npos);

  relatorio.ultimasLeituras.push_back(Leitura(0));
  relatorio.testeTotalizador = {{{"Volume", "1,000 m3"}}};
  texto = Junta(Paginas(tendencia));
  ASSERT_EQ(areas.size(), 1u);
  // A4 at the writer's resolution, inside the margins.
  EXPECT_GT(areas[0].width(), 1500);
  EXPECT_GT(areas[0].height(), 500);
  EXPECT_NE(texto.find("curva da vazão"), std::string::npos);
  EXPECT_NE(texto.find("Tendência"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Volume").find("1,000 m3"), std::string::npos);
}

// The menu entry against the windows filled by an upload reply.
class RelatorioJanela : public Janelas {
 protected:
  void SetUp() override {
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }
  vcl::ScopedScriptedFileDialogs arquivos;
};

TEST_F(RelatorioJanela, MenuEntryWritesTheWindowsCurrentValues) {
  EXIGE_PDFTOTEXT();
  conf->show();
  ASSERT_EQ(Hex(linha.Read(4, 2s)), "00 FF 00 7B ");
  // Full scale 150, station 7, firmware 1.2.3, the first point 1000 Hz, and
  // the quantity's name.
  std::string resposta = Bytes({0x00, 0x10, 0x00, 0x96, 0x00, 0x16, 0x00, 0x07, 0x00, 0x20, 0x00,
                                0x7B, 0x00, 0x28, 0x03, 0xE8, 0x00, 0x25});
  resposta += "Nivel           ";
  linha.Write(resposta);
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == resposta.size(); }));
  clock.Advance(100);
  ASSERT_EQ(Utf8(conf->EdEcoFeFreq->text()), "150");
  conf->Edit4->setText("1500");  // typed, not yet sent
  // The same station as the instrument reads it.
  conf->Edit44->setText("007");

  std::set<std::string> antes;
  for (const auto& entrada : fs::directory_iterator(pasta.Path())) {
    antes.insert(entrada.path().filename().string());
  }
  const std::string alvo = pasta.Path() + "/comissionamento.pdf";
  arquivos.Choose(alvo);
  QAction* acao = conf->AcaoDoMenu("Relatório…");
  ASSERT_NE(acao, nullptr);
  acao->trigger();

  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  ASSERT_EQ(arquivos.shown().size(), 1u);
  const vcl::TFileDialog& dialogo = arquivos.shown()[0];
  EXPECT_EQ(dialogo.Kind, vcl::TFileDialogKind::fdSave);
  EXPECT_EQ(dialogo.Filter, "Relatório PDF (*.pdf)|*.pdf|Qualquer (*.*)|*.*");
  EXPECT_EQ(fs::path(dialogo.FileName).parent_path(), fs::path(pasta.Path()));
  EXPECT_EQ(fs::path(dialogo.FileName).filename().string().rfind("Relatorio_", 0), 0u)
      << dialogo.FileName;

  const std::string texto = Junta(PaginasDoArquivo(alvo));
  ASSERT_FALSE(texto.empty());
  const std::string fundoEscala = LinhaCom(texto, "Fundo de escala para leitura frequencia");
  EXPECT_NE(fundoEscala.find("150"), std::string::npos) << fundoEscala;
  EXPECT_NE(fundoEscala.find("1500"), std::string::npos) << fundoEscala;
  EXPECT_NE(fundoEscala.find("≠"), std::string::npos) << fundoEscala;
  EXPECT_NE(LinhaCom(texto, "Estação").find("7"), std::string::npos);
  EXPECT_EQ(LinhaCom(texto, "Número da área ModBus").find("≠"), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Versão do firmware").find("1.2.3"), std::string::npos);
  const std::string tabela = texto.substr(texto.find("Tabela de linearização"));
  EXPECT_EQ(LinhaCom(tabela, "1000").find_first_not_of(' '), LinhaCom(tabela, "1000").find("1 "));
  // The names window still holds its default name, unsent.
  const std::string nome = LinhaCom(texto, "Nome da grandeza");
  EXPECT_NE(nome.find("Nivel"), std::string::npos) << nome;
  EXPECT_NE(nome.find("Temperatura"), std::string::npos) << nome;
  EXPECT_NE(nome.find("≠"), std::string::npos) << nome;
  EXPECT_NE(texto.find(Utf8(conf->LabelStatus->text())), std::string::npos);
  // Nothing of the save is left beside the report.
  std::set<std::string> depois;
  for (const auto& entrada : fs::directory_iterator(pasta.Path())) {
    depois.insert(entrada.path().filename().string());
  }
  antes.insert("comissionamento.pdf");
  EXPECT_EQ(depois, antes);
}

TEST_F(RelatorioJanela, ContinuousReadingsOfTheSessionGoIntoTheReport) {
  EXIGE_PDFTOTEXT();
  // A full scale of 150 gives the flow one decimal.
  conf->EdEcoFeFreq->setText("150");
  clock.Advance(1000);
  TFrmLeiturasContinuas& leituras = TFrmLeiturasContinuas::Abre(*conf);
  leituras.PbIniciar->click();
  const auto responde = [&](const std::string& resposta) {
    linha.Write(resposta);
    ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == resposta.size(); }));
    clock.Advance(100);
  };
  ASSERT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 64 00 01 C5 D5 ");
  responde(BuildModbusReadReply(1, 3, {1234}));
  ASSERT_EQ(Hex(linha.Read(8, 2s)), "01 03 00 60 00 02 C4 15 ");
  responde(BuildModbusReadReply(1, 3, {0x0001, 0x86A0}));
  leituras.PbParar->click();
  ASSERT_EQ(leituras.Leituras().size(), 1u);

  const std::string alvo = pasta.Path() + "/com-leituras.pdf";
  arquivos.Choose(alvo);
  conf->AcaoDoMenu("Relatório…")->trigger();
  const std::string texto = Junta(PaginasDoArquivo(alvo));
  const std::string leitura = LinhaCom(texto, "100000");
  EXPECT_NE(leitura.find("123.4"), std::string::npos) << leitura;
  EXPECT_EQ(texto.find("Nenhuma leitura contínua nesta sessão."), std::string::npos);
  EXPECT_NE(LinhaCom(texto, "Pedidos").find("2"), std::string::npos) << texto;
  // The window's trend is drawn into the report.
  EXPECT_NE(texto.find("Tendência"), std::string::npos) << texto;
}

TEST_F(RelatorioJanela, AFailedWriteIsReportedWithItsReasonAndACancelWritesNothing) {
  const std::string alvo = pasta.Path() + "/sumida/relatorio.pdf";
  arquivos.Choose(alvo);
  conf->AcaoDoMenu("Relatório…")->trigger();
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(dialogos.shown()[0].text,
            "Não foi possível salvar o relatório:\r\n" + alvo + "\r\narquivo ou pasta não existe");
  EXPECT_FALSE(fs::exists(pasta.Path() + "/sumida"));

  dialogos.Clear();
  const auto antes = std::distance(fs::directory_iterator(pasta.Path()), fs::directory_iterator());
  arquivos.Cancel();
  conf->AcaoDoMenu("Relatório…")->trigger();
  EXPECT_EQ(arquivos.shown().size(), 2u);
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta.Path()), fs::directory_iterator()), antes);
}

TEST_F(RelatorioJanela, AReportIsProposedWhereTheLastOneWentElseInTheWorkingFolder) {
  conf->show();  // the working folder is set by the first show
  const std::string outra = pasta.Path() + "/relatorios";
  fs::create_directory(outra);
  const auto proposto = [&] {
    conf->AcaoDoMenu("Relatório…")->trigger();
    return fs::path(arquivos.shown().back().FileName).parent_path();
  };
  arquivos.Cancel();
  EXPECT_EQ(proposto(), fs::path(pasta.Path()));
  // A cancelled proposal is no report: the working folder as it is now.
  conf->WorkDir = outra;
  arquivos.Choose(outra + "/primeiro.pdf");
  EXPECT_EQ(proposto(), fs::path(outra));
  conf->WorkDir = pasta.Path();
  for (int i = 0; i < 2; ++i) {
    arquivos.Cancel();
    EXPECT_EQ(proposto(), fs::path(outra)) << i;
  }
  EXPECT_TRUE(fs::exists(outra + "/primeiro.pdf"));
  EXPECT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
}

}  // namespace
