#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteString.h"
#include "Monitor.h"

namespace {

using quorix::Atributos;
using quorix::DisplayPorta;
using quorix::Linha;
using quorix::TMonitorLinhas;

// Follows the model's notifications into its own copy of the lines, as a view
// does; a scenario that ends with the copy equal to the model shows the
// notifications are enough to keep a view right.
class Espelho : public quorix::IMonitorObserver {
 public:
  explicit Espelho(const TMonitorLinhas& monitor) {
    for (int i = 0; i < monitor.TotalLinhas(); ++i) linhas.push_back(monitor.Linhas(i));
  }

  std::vector<Linha> linhas;

  void LinhaAcrescentada() override { linhas.emplace_back(); }
  void LinhaApagada(int indice) override { linhas.erase(linhas.begin() + indice); }
  void TextoAcrescentado(int indice, const std::string& texto, const Atributos& a) override {
    Linha& linha = linhas.at(static_cast<std::size_t>(indice));
    if (!linha.empty() && linha.back().atributos == a) {
      linha.back().texto += texto;
    } else {
      linha.push_back({texto, a});
    }
  }
  void Limpo() override { linhas.assign(1, Linha{}); }
};

// A line as "tx:<text>" (all green, underlined), "rx:<text>" (all red),
// "nota:<text>" (all blue), "" when empty, or "mixed:<text>".
std::string Descreve(const Linha& linha) {
  if (linha.empty()) return "";
  std::string texto;
  bool tudoTx = true;
  bool tudoRx = true;
  bool tudoNota = true;
  for (const auto& trecho : linha) {
    texto += trecho.texto;
    tudoTx = tudoTx && trecho.atributos == quorix::kAtributosTx;
    tudoRx = tudoRx && trecho.atributos == quorix::kAtributosRx;
    tudoNota = tudoNota && trecho.atributos == quorix::kAtributosNota;
  }
  return (tudoTx ? "tx:" : tudoRx ? "rx:" : tudoNota ? "nota:" : "mixed:") + texto;
}

std::vector<std::string> Descreve(const TMonitorLinhas& monitor) {
  std::vector<std::string> linhas;
  for (int i = 0; i < monitor.TotalLinhas(); ++i) linhas.push_back(Descreve(monitor.Linhas(i)));
  return linhas;
}

enum class Evento { kEnvia, kRecebe, kApaga, kNota };
struct Passo {
  Evento evento;
  std::string dados;
};

struct Cenario {
  const char* nome;
  std::vector<Passo> passos;
  std::vector<std::string> linhas;  // every physical line, the empty last one included
};

const std::string kUpload = Bytes({0x00, 0xFF, 0x00, 0x7B});

TEST(DisplayPorta, LaysOutSendsAndRepliesLineByLine) {
  const Cenario cenarios[] = {
      {"fresh monitor", {}, {"", ""}},
      {"send and reply",
       {{Evento::kEnvia, kUpload}, {Evento::kRecebe, Bytes({0x00, 0x0A, 0x00, 0x02})}},
       {"", "tx:0 255 0 123 (Tx)", "rx:0 10 0 2 ", ""}},
      {"reply in two parts goes on the same line",
       {{Evento::kEnvia, kUpload}, {Evento::kRecebe, "\x01\x02"}, {Evento::kRecebe, "\x03"}},
       {"", "tx:0 255 0 123 (Tx)", "rx:1 2 3 ", ""}},
      {"two exchanges",
       {{Evento::kEnvia, "\x01"},
        {Evento::kRecebe, "\x02"},
        {Evento::kEnvia, "\x03"},
        {Evento::kRecebe, "\x04"}},
       {"", "tx:1 (Tx)", "rx:2 ", "tx:3 (Tx)", "rx:4 ", ""}},
      {"unanswered send leaves an empty line",
       {{Evento::kEnvia, "\x01"}, {Evento::kEnvia, "\x02"}, {Evento::kRecebe, "\x03"}},
       {"", "tx:1 (Tx)", "", "tx:2 (Tx)", "rx:3 ", ""}},
      {"bytes with no send",
       {{Evento::kRecebe, "\x05"}, {Evento::kRecebe, "\xFF"}, {Evento::kEnvia, "\x06"}},
       {"rx:5 255 ", "tx:6 (Tx)", "", ""}},
      {"bytes after an answered exchange join its reply",
       {{Evento::kEnvia, "\x01"}, {Evento::kRecebe, "\x02"}, {Evento::kRecebe, "\x07"}},
       {"", "tx:1 (Tx)", "rx:2 7 ", ""}},
      {"clearing during collection shows the reply when it ends",
       {{Evento::kEnvia, kUpload},
        {Evento::kApaga, ""},
        {Evento::kRecebe, Bytes({0x00, 0x0A, 0x00, 0x02})}},
       {"rx:0 10 0 2 ", ""}},
      {"an empty send is a bare marker", {{Evento::kEnvia, ""}}, {"", "tx:(Tx)", "", ""}},
      {"a note after a reply has its own line and the next bytes the line after",
       {{Evento::kEnvia, "\x01"},
        {Evento::kRecebe, "\x02"},
        {Evento::kNota, "Porta COM1 perdida"},
        {Evento::kRecebe, "\x03"}},
       {"", "tx:1 (Tx)", "rx:2 ", "nota:Porta COM1 perdida", "rx:3 ", ""}},
      {"a note takes the empty line of a fresh monitor",
       {{Evento::kNota, "n"}},
       {"nota:n", "", ""}},
      {"a note takes the empty line an unanswered send left",
       {{Evento::kEnvia, "\x01"}, {Evento::kNota, "n"}, {Evento::kEnvia, "\x02"}},
       {"", "tx:1 (Tx)", "nota:n", "", "tx:2 (Tx)", "", ""}},
  };

  for (const Cenario& cenario : cenarios) {
    SCOPED_TRACE(cenario.nome);
    TMonitorLinhas monitor;
    Espelho espelho(monitor);
    monitor.SetObserver(&espelho);
    for (const Passo& passo : cenario.passos) {
      switch (passo.evento) {
        case Evento::kEnvia:
          DisplayPorta(monitor, passo.dados, 1);
          break;
        case Evento::kRecebe:
          DisplayPorta(monitor, passo.dados, 0);
          break;
        case Evento::kApaga:
          monitor.ApagaRx();
          break;
        case Evento::kNota:
          quorix::DisplayNota(monitor, passo.dados);
          break;
      }
    }
    EXPECT_EQ(Descreve(monitor), cenario.linhas);
    EXPECT_EQ(monitor.Count(), static_cast<int>(cenario.linhas.size()) - 1);
    for (int i = 0; i < monitor.TotalLinhas(); ++i) {
      EXPECT_EQ(espelho.linhas.at(static_cast<std::size_t>(i)), monitor.Linhas(i)) << "line " << i;
    }
    EXPECT_EQ(espelho.linhas.size(), static_cast<std::size_t>(monitor.TotalLinhas()));
  }
}

TEST(DisplayPorta, FormatsEachByteAsDecimalAndBlank) {
  EXPECT_EQ(quorix::FormataPalavra(0), "0 ");
  EXPECT_EQ(quorix::FormataPalavra(9), "9 ");
  EXPECT_EQ(quorix::FormataPalavra(100), "100 ");
  EXPECT_EQ(quorix::FormataPalavra(255), "255 ");
  EXPECT_EQ(quorix::FormataPalavra(0, true), "00 ");
  EXPECT_EQ(quorix::FormataPalavra(10, true), "0A ");
  EXPECT_EQ(quorix::FormataPalavra(255, true), "FF ");
  EXPECT_EQ(quorix::FormataPalavra(123, false), "123 ");
}

TEST(DisplayPorta, StopsWritingAtThreeThousandCountedLines) {
  // Below the cap a send is still written, and it takes the count past 3000,
  // so its own reply is not; at the cap nothing is.
  for (const int linhas : {2999, 3000}) {
    SCOPED_TRACE(linhas);
    TMonitorLinhas monitor;
    while (monitor.Count() < linhas) monitor.Add("x");
    DisplayPorta(monitor, "\x01", 1);
    if (linhas < quorix::kMaxLinhasMonitor) {
      EXPECT_EQ(monitor.TextoLinha(linhas), "1 (Tx)");
      EXPECT_EQ(monitor.Count(), linhas + 2);
    } else {
      EXPECT_EQ(monitor.Count(), linhas);
      EXPECT_EQ(monitor.TextoLinha(linhas - 1), "x");
    }
    const std::string antes = monitor.TextoPlano();
    DisplayPorta(monitor, "\x02", 0);
    DisplayPorta(monitor, "\x03", 1);
    quorix::DisplayNota(monitor, "nota");
    EXPECT_EQ(monitor.TextoPlano(), antes);
  }
}

TEST(DisplayPorta, ClearingLiftsTheCapReachedByTraffic) {
  TMonitorLinhas monitor;
  // Each send adds two counted lines, so traffic alone passes 3000 at 3001.
  while (monitor.Count() < quorix::kMaxLinhasMonitor) {
    DisplayPorta(monitor, kUpload, 1);
    DisplayPorta(monitor, "\x03", 0);
  }
  EXPECT_EQ(monitor.Count(), 3001);
  const std::string cheio = monitor.TextoPlano();
  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, "\x03", 0);
  EXPECT_EQ(monitor.TextoPlano(), cheio);

  monitor.ApagaRx();
  EXPECT_EQ(monitor.Count(), 1);
  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, "\x03", 0);
  EXPECT_EQ(Descreve(monitor), (std::vector<std::string>{"", "tx:0 255 0 123 (Tx)", "rx:3 ", ""}));
}

TEST(TMonitorLinhas, BehavesAsTheRichTextLineList) {
  TMonitorLinhas monitor;
  monitor.ApagaRx();
  EXPECT_EQ(monitor.Count(), 1);
  EXPECT_EQ(monitor.TextoPlano(), "\n");

  // Appending when the last line is empty puts the text in its place.
  monitor.SelAttributes = quorix::kAtributosTx;
  monitor.Add("a");
  EXPECT_EQ(monitor.TextoPlano(), "\na\n");
  EXPECT_EQ(monitor.Count(), 2);

  // Existing text keeps its attributes; appended text takes those in force.
  monitor.SelAttributes = quorix::kAtributosRx;
  monitor.AcrescentaNaLinha(1, "b");
  monitor.AcrescentaNaLinha(1, "c");
  EXPECT_EQ(monitor.Linhas(1), (Linha{{"a", quorix::kAtributosTx}, {"bc", quorix::kAtributosRx}}));

  monitor.Delete(0);
  EXPECT_EQ(monitor.TextoPlano(), "abc\n");
  EXPECT_THROW(monitor.Delete(1), std::out_of_range);
  EXPECT_THROW(monitor.AcrescentaNaLinha(-1, "x"), std::out_of_range);
  EXPECT_THROW(monitor.AcrescentaNaLinha(1, "x"), std::out_of_range);
}

// 24/12/2026 07:15:41.000 of the local calendar.
constexpr quorix::Instante kManha = 1798096541000;

TEST(DisplayPorta, WritesInTheChosenFormat) {
  struct Caso {
    const char* nome;
    quorix::FormatoMonitor formato;
    std::vector<std::string> linhas;
  };
  // A send answered 222 ms later in two parts, then a frame the port refused
  // and bytes that answer nothing.
  const Caso casos[] = {
      {"decimal",
       {false, false},
       {"", "tx:0 255 0 123 (Tx)", "rx:0 10 0 2 1 ", "gray:0 16 (n\xE3o enviado)", "rx:7 ", ""}},
      {"hexadecimal",
       {true, false},
       {"", "tx:00 FF 00 7B (Tx)", "rx:00 0A 00 02 01 ", "gray:00 10 (n\xE3o enviado)", "rx:07 ",
        ""}},
      {"time stamps",
       {false, true},
       {"", "tx:07:15:41.000 0 255 0 123 (Tx)", "rx:07:15:41.222 (222 ms) 0 10 0 2 07:15:41.400 1 ",
        "gray:07:15:42.000 0 16 (n\xE3o enviado)", "rx:07:15:42.500 7 ", ""}},
      {"both",
       {true, true},
       {"", "tx:07:15:41.000 00 FF 00 7B (Tx)",
        "rx:07:15:41.222 (222 ms) 00 0A 00 02 07:15:41.400 01 ",
        "gray:07:15:42.000 00 10 (n\xE3o enviado)", "rx:07:15:42.500 07 ", ""}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TMonitorLinhas monitor;
    monitor.SetFormato(caso.formato);
    DisplayPorta(monitor, kUpload, quorix::kDirecaoEnviado, kManha);
    DisplayPorta(monitor, Bytes({0x00, 0x0A, 0x00, 0x02}), quorix::kDirecaoRecebido, kManha + 222);
    DisplayPorta(monitor, "\x01", quorix::kDirecaoRecebido, kManha + 400);
    DisplayPorta(monitor, Bytes({0x00, 0x10}), quorix::kDirecaoRecusado, kManha + 1000);
    DisplayPorta(monitor, "\x07", quorix::kDirecaoRecebido, kManha + 1500);
    std::vector<std::string> linhas;
    for (int i = 0; i < monitor.TotalLinhas(); ++i) {
      const Linha& linha = monitor.Linhas(i);
      const bool cinza = linha.size() == 1 && linha[0].atributos == quorix::kAtributosRecusado;
      linhas.push_back(cinza ? "gray:" + linha[0].texto : Descreve(linha));
    }
    EXPECT_EQ(linhas, caso.linhas);
  }
}

TEST(DisplayPorta, ChangingTheFormatRewritesWhatIsShownSinceTheLastClear) {
  TMonitorLinhas monitor;
  quorix::Instante agora = kManha;
  monitor.Relogio = [&] { return agora += 10; };
  DisplayPorta(monitor, "\x01", 1);
  monitor.ApagaRx();
  DisplayPorta(monitor, "\x0B", 1);
  DisplayPorta(monitor, "\x0C", 0);
  Espelho espelho(monitor);
  monitor.SetObserver(&espelho);

  monitor.SetFormato({true, true});
  EXPECT_EQ(Descreve(monitor), (std::vector<std::string>{"", "tx:07:15:41.020 0B (Tx)",
                                                         "rx:07:15:41.030 (10 ms) 0C ", ""}));
  monitor.SetFormato({});
  const std::vector<std::string> decimal{"", "tx:11 (Tx)", "rx:12 ", ""};
  EXPECT_EQ(Descreve(monitor), decimal);
  // The view followed every step.
  ASSERT_EQ(espelho.linhas.size(), static_cast<std::size_t>(monitor.TotalLinhas()));
  for (int i = 0; i < monitor.TotalLinhas(); ++i) {
    EXPECT_EQ(espelho.linhas[static_cast<std::size_t>(i)], monitor.Linhas(i)) << "line " << i;
  }
  // The traffic kept all three frames, the one cleared from view included.
  EXPECT_EQ(monitor.Trafego.Total(), 3u);
}

// The notes of a lost and returned port are part of the line's story: a
// change of format and the traffic file keep them in their place.
TEST(DisplayPorta, NotesStayInTheTrafficThroughAFormatChangeAndTheFile) {
  TMonitorLinhas monitor;
  quorix::Instante agora = kManha;
  monitor.Relogio = [&] { return agora += 10; };
  DisplayPorta(monitor, "\x0B", 1);
  quorix::DisplayNota(monitor, "Porta COM1 (/dev/ttyUSB0) perdida");
  DisplayPorta(monitor, "\x0C", 1);

  monitor.SetFormato({true, true});
  EXPECT_EQ(Descreve(monitor),
            (std::vector<std::string>{"", "tx:07:15:41.010 0B (Tx)",
                                      "nota:07:15:41.020 Porta COM1 (/dev/ttyUSB0) perdida", "",
                                      "tx:07:15:41.030 0C (Tx)", "", ""}));
  EXPECT_EQ(quorix::TextoTrafego(monitor.Trafego, false),
            "24/12/2026 07:15:41.010 Tx 11\r\n"
            "24/12/2026 07:15:41.020 -- Porta COM1 (/dev/ttyUSB0) perdida\r\n"
            "24/12/2026 07:15:41.030 Tx 12\r\n");
}

TEST(DisplayPorta, KeepsTheTrafficTheCapKeepsOffTheLines) {
  TMonitorLinhas monitor;
  while (monitor.Count() < quorix::kMaxLinhasMonitor) DisplayPorta(monitor, kUpload, 1);
  const std::uint64_t mostrados = monitor.Trafego.Total();
  DisplayPorta(monitor, "\x09", 0);
  EXPECT_EQ(monitor.Trafego.Total(), mostrados + 1);
  EXPECT_EQ(monitor.Trafego.Registros().back().dados, "\x09");
  // Rewriting stops at the same cap, in the same place.
  const std::string antes = monitor.TextoPlano();
  monitor.SetFormato({false, true});
  monitor.SetFormato({});
  EXPECT_EQ(monitor.TextoPlano(), antes);
}

TEST(TTrafego, LetsTheOldestGoPastItsBound) {
  const std::size_t porRegistro = sizeof(quorix::RegistroTrafego) + std::string().capacity();
  quorix::TTrafego trafego(3 * porRegistro);
  for (int i = 0; i < 5; ++i) {
    trafego.Acrescenta({kManha + i, 1, std::string(1, static_cast<char>(i)), -1});
  }
  EXPECT_EQ(trafego.Primeiro(), 2u);
  EXPECT_EQ(trafego.Total(), 5u);
  ASSERT_EQ(trafego.Registros().size(), 3u);
  EXPECT_EQ(trafego.Registros().front().dados, "\x02");
  EXPECT_LE(trafego.Custo(), trafego.Limite());

  // A frame bigger than the whole bound is kept alone.
  trafego.Acrescenta({kManha, 0, std::string(4 * porRegistro, 'x'), -1});
  EXPECT_EQ(trafego.Registros().size(), 1u);
  EXPECT_EQ(trafego.Primeiro(), 5u);
}

// A PC whose clock fell back to the epoch, west of Greenwich, stamps its
// frames before 1970 in local time: each keeps the day it is in.
TEST(TTrafego, FileDatesStampsBefore1970OnTheirOwnDay) {
  const struct {
    quorix::Instante instante;
    const char* linha;
  } casos[] = {
      {-1, "31/12/1969 23:59:59.999 Rx\r\n"},        {-86400000, "31/12/1969 00:00:00.000 Rx\r\n"},
      {-86400001, "30/12/1969 23:59:59.999 Rx\r\n"}, {0, "01/01/1970 00:00:00.000 Rx\r\n"},
      {kManha, "24/12/2026 07:15:41.000 Rx\r\n"},
  };
  for (const auto& caso : casos) {
    quorix::TTrafego trafego(quorix::kLimiteTrafego);
    trafego.Acrescenta({caso.instante, quorix::kDirecaoRecebido, "", -1});
    EXPECT_EQ(quorix::TextoTrafego(trafego, false), caso.linha) << caso.instante;
  }
}

TEST(TTrafego, FileHoldsEveryFrameWithDateDirectionAndReplyTime) {
  TMonitorLinhas monitor;
  DisplayPorta(monitor, kUpload, quorix::kDirecaoEnviado, kManha);
  DisplayPorta(monitor, Bytes({0x00, 0x0A}), quorix::kDirecaoRecebido, kManha + 85);
  monitor.ApagaRx();
  DisplayPorta(monitor, Bytes({0x00, 0x10}), quorix::kDirecaoRecusado, kManha + 86400000);
  EXPECT_EQ(quorix::TextoTrafego(monitor.Trafego, false),
            "24/12/2026 07:15:41.000 Tx 0 255 0 123\r\n"
            "24/12/2026 07:15:41.085 Rx 0 10 (85 ms)\r\n"
            "25/12/2026 07:15:41.000 Tx 0 16 (n\xE3o enviado)\r\n");
  EXPECT_EQ(quorix::TextoTrafego(monitor.Trafego, true),
            "24/12/2026 07:15:41.000 Tx 00 FF 00 7B\r\n"
            "24/12/2026 07:15:41.085 Rx 00 0A (85 ms)\r\n"
            "25/12/2026 07:15:41.000 Tx 00 10 (n\xE3o enviado)\r\n");

  quorix::TTrafego pequeno(sizeof(quorix::RegistroTrafego) + std::string().capacity());
  pequeno.Acrescenta({kManha, 1, "\x01", -1});
  pequeno.Acrescenta({kManha, 0, "", -1});
  EXPECT_EQ(quorix::TextoTrafego(pequeno, false),
            "1 quadros mais antigos descartados: o tr\xE1"
            "fego guardado tem um limite de 0 MiB\r\n"
            "24/12/2026 07:15:41.000 Rx\r\n");
}

}  // namespace
