#include "Catalogo.h"

namespace quorix {

namespace {

constexpr const char* kFormato = "Formato de dados";
constexpr const char* kParametros = "Parâmetros";
constexpr const char* kDisplay = "Modo display";
constexpr const char* kLinearizacao = "Linearização";

// The instrument shows these texts as multi-line tooltips; the lines are
// separated by CR LF, and some texts keep a final CR LF or trailing blanks
// exactly as the technicians have always seen them.
constexpr const char* kDica10 =
    "Tipo de leitura:\r\n"
    "1= 4..20 mA.\r\n"
    "2= Calha Parshall.\r\n"
    "3= Vazão via 4..20 mA.";
constexpr const char* kDica11 =
    "Larguras nominais da\r\n"
    "calha Parshall em cm:\r\n"
    "7\r\n15\r\n22\r\n30\r\n45\r\n60\r\n90\r\n"
    "120 \r\n150 \r\n180 \r\n210 \r\n240 ";
constexpr const char* kDica12 =
    "1= Litros\r\n"
    "2= Metro cúbico.";
constexpr const char* kDicaFiltro = "Numero de leituras para execução da média.";
constexpr const char* kDica15 = "Unidade de engenharia para vazão instantânea.";
constexpr const char* kDica16 = "Máximo valor lido para a grandeza via frequência.";
constexpr const char* kDica17 = "Máximo valor lido para a grandeza via 4..20 mA.";
constexpr const char* kDica18 =
    "Funções de saída para o coletor aberto:\r\n"
    "1: Geração de pulso para valor totalizado.\r\n"
    "2: Saída para sinalização de ocorrencias de alarmes.";
constexpr const char* kDica21 =
    "Valor totalizado que gera um pulso na saída\r\n"
    "de coletor aberto do Quorix";
constexpr const char* kDica22 = "Número da estação na rede 485 (ModBus) deste equipamento.";
constexpr const char* kDica23 =
    "Duração do pulso gerado pelo totalizador na saída\r\n"
    "de coletor aberto do Quorix";
constexpr const char* kDica24 =
    "Valor do limite alto para indicação de alarme e\r\n"
    "acionamento da saída de coletor aberto do Quorix.\r\n"
    "O valor zero (0) desliga o alarme alto.";
constexpr const char* kDica25 =
    "Valor do limite baixo para indicação de alarme e\r\n"
    "acionamento da saída de coletor aberto do Quorix.\r\n"
    "O valor zero (0) desliga o alarme baixo.";
constexpr const char* kDica26 =
    "Valor em segundos do tempo em que a grandeza lida deve permanecer igual ou\r\n"
    "exceder o valor dos limites para que ocorra a geração de alarme alto ou baixo.";
constexpr const char* kDica29 =
    "Funções para a saída 4..20 mA.:\r\n"
    "1: Saída em função do transdutor de frequência.\r\n"
    "2: Saída em função do transdutor de 4..20 mA.";
constexpr const char* kDica30 =
    "Valores mostrados em função do grupo selecionado, grupo:\r\n"
    "1: Vazão e totalizador parcial (tot1).\r\n"
    "2: Totalizador acumulado (tot0) e totalizador parcial (tot1).\r\n"
    "3: Grandeza analógica 4..20 (somente).\r\n"
    "4: Grandeza analógica 4..20 e Vazão instantânea por frequência.\r\n"
    "5: Grandeza analógica 4..20 e Totalizador acumulado (tot0).\r\n"
    "6: Alternância manual de dois grupos selecionados em \"Alternância de grupo\".\r\n";
constexpr const char* kDica31 =
    "Quando na configuração de grupo for selecionado o grupo 6 \"Alternância manual\" e o "
    "Quorix\":\r\n"
    "estiver em modo de display ao ser pressionado o botão \"+\" teremos alternância entre\":\r\n"
    "1: Vazão e totalizador parcial <-> totalizador acumulado e totalizador parcial\r\n"
    "2: Vazão e totalizador parcial <-> grandeza analógica 4..20 mA.\r\n"
    "3: Totalizador acumulado e totalizador parcial <-> grandeza analógica 4..20 mA.\r\n"
    "4: Totalizador acum.  e totalizador parcial <-> grandeza analógica 4..20 mA e vazão "
    "instantânea.\r\n";
constexpr const char* kDica33 =
    "Funções para tabela de linearização:\r\n"
    "1: Desabilita a função de linearização do Quorix.\r\n"
    "2: Habilita a função de linearização do Quorix.\r\n";

}  // namespace

const std::array<TGrupoCatalogo, 4> kGruposCatalogo{{
    {"GroupBox2", kFormato, 4, 4, 302, 227},
    {"GroupBox3", kParametros, 311, 4, 302, 227},
    {"GroupBox4", kDisplay, 4, 232, 302, 72},
    {"GbLinear", kLinearizacao, 311, 232, 302, 42},
}};

// clang-format off
const std::array<TLinhaCatalogo, kLinhasCatalogo> kCatalogo{{
  {10, kFormato, 0, "PbTipoLeitura", "T. leitura (1=4..20, 2= C.Par.,3=V. 4..20)",
   "Edit30", "1;3", "1", "EdEcoTipoLeitura", kDica10, nullptr},
  {11, kFormato, 1, "PbLarguraCalha", "Largura nominal da calha Parshall",
   "EdCalhaParshall", "7;240", "7", "Edit33", kDica11, "7;240"},
  {12, kFormato, 2, "PbUnidadeTot", "Unidade de totalização (1= l, 2= m3)",
   "Edit34", "1;2", "2", "EdEcoUniTot", kDica12, nullptr},
  {13, kFormato, 3, "PbFiltroFreq", "Filtro para frequencia",
   "EdUnidade", "1;10", "5", "EdUnidadeEco", kDicaFiltro, "1;10"},
  {14, kFormato, 4, "PbFiltro420", "Filtro 4..20 mA.",
   "EdPontoDecimal", "1;10", "5", "EdEcoPontoDecimal", kDicaFiltro, nullptr},
  {15, kFormato, 5, "PbUnidadeVazao", "Unidade eng. vazão (1= l/s 2= m3/h)",
   "Edit1", "1;2", "1", "EdEcoUniVazao", kDica15, nullptr},
  {16, kFormato, 6, "PbFeFreq", "Fundo de escala para leitura frequencia",
   "Edit4", "1;32000", "150", "EdEcoFeFreq", kDica16, nullptr},
  {17, kFormato, 7, "PbFe420", "Fundo de escala para leitura 4..20 mA.",
   "Edit6", "1;32000", "50", "EdEcoFe4a20", kDica17, nullptr},
  {18, kFormato, 8, "PbColetorAberto", "Função para a saída de o coletor aberto",
   "Edit8", "1;2", "1", "Edit12", kDica18, nullptr},
  {21, kParametros, 0, "PbSetPointTot", "Set point totalizador (0..999)",
   "Edit42", "0;999", "1", "Edit43", kDica21, nullptr},
  {22, kParametros, 1, "PbAreaModBus", "Número da área ModBus (1..255)",
   "Edit44", "1;255", "1", "EdEcoArea", kDica22, nullptr},
  {23, kParametros, 2, "PbLargPulso", "Duração do pulso mult. de 50ms (1..255)",
   "Edit46", "1;255", "4", "Edit47", kDica23, nullptr},
  {24, kParametros, 3, "PbLimiteHi", "Limite Hi (0..999)",
   "Edit49", "0;999", "0", "Edit48", kDica24, nullptr},
  {25, kParametros, 4, "PbLimiteLow", "Limite Low (0..999)",
   "Edit50", "0;999", "0", "Edit51", kDica25, nullptr},
  {26, kParametros, 5, "PbDelayAlarme", "Delay para alarme seg. (0..99)",
   "Edit52", "0;99", "0", "Edit53", kDica26, nullptr},
  {27, kParametros, 6, "PbKFreq", "Ajuste de leitura freq. (K, formato: 2.3)",
   "EdK", "0;64", "1.000", "Edit2", nullptr, nullptr},
  {28, kParametros, 7, "PbK420", "Ajuste de leitura 4..20 (K, formato: 2.3)",
   "EdK420", "0;64", "1.000", "Edit9", nullptr, nullptr},
  {29, kParametros, 8, "PbSaida4a20", "Função para a saída 4..20 mA.",
   "Edit13", "1;2", "1", "Edit14", kDica29, nullptr},
  {30, kDisplay, 0, "PbGrupo", "Grupos (1..5, 6= alternância manual)",
   "Edit54", "0;6", "1", "Edit55", kDica30, nullptr},
  {31, kDisplay, 1, "PbAlternancia", "Alternância de grupos (1..4)",
   "Edit10", "1;4", "1", "Edit11", kDica31, nullptr},
  {33, kLinearizacao, 0, "PbLinearizacao", "Linearização(1= Desab., 2= Habilita)",
   "EdFuncaoLin", "1;4", "1", "EdFuncaoLinEco", kDica33, nullptr},
}};
// clang-format on

const std::array<std::uint8_t, kLinhasCatalogo> kOrdemCriacao{
    10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 28, 27, 29, 30, 31, 33};

const TLinhaCatalogo* LinhaDoCodigo(std::uint8_t codigo) {
  for (const TLinhaCatalogo& linha : kCatalogo) {
    if (linha.codigo == codigo) return &linha;
  }
  return nullptr;
}

}  // namespace quorix
