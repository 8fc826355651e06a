// Finding an instrument whose line settings are not known: which speeds and
// frames to try, in which order, how long to listen at each, and whether
// what came back is the instrument's answer. No line and no window here;
// the main window applies each setting and sends the upload request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Comms.h"

namespace quorix {

// The part of a port's settings the search changes; flow control and the
// radio-modem values stay as the technician left them.
struct TAjusteLinha {
  TBaudRate baud = br2400;
  TDataBits dados = dbEight;
  TParityBits paridade = prNone;
  TStopBits parada = sbOneStopBit;
  friend bool operator==(const TAjusteLinha&, const TAjusteLinha&) = default;
};

TAjusteLinha AjusteDaPorta(const TComPort& porta);
void AplicaAjuste(const TAjusteLinha& ajuste, TComPort& porta);

// The settings to try, each once: the port's own first (unless a
// hand-edited settings file left it outside the lists), then the speeds
// instruments are most often left at, each with 8N1, then all of them again
// with 8E1 and with 8O1.
std::vector<TAjusteLinha> PlanoProcura(const TAjusteLinha& atual);

// The bytes of the longest answer to the upload request: every parameter
// record, the three text records and the whole linearisation table.
std::size_t BytesRespostaCompleta();

// How long to listen at a setting, in milliseconds: the request going out
// and the longest upload reply coming back at that speed and frame, plus
// the silence that ends a reply. A reply that has begun by then is heard to
// its end.
std::int64_t EsperaMs(const TAjusteLinha& ajuste);

// What the reply tells of the instrument that sent it.
struct TInstrumentoAchado {
  std::uint16_t estacao = 0;  // its Modbus station, parameter 22
  std::string versao;         // its firmware version, "1.2.3"
  friend bool operator==(const TInstrumentoAchado&, const TInstrumentoAchado&) = default;
};

// The reply is the instrument's when it decodes whole into records of codes
// the instrument sends, its station and firmware version among them. At a
// wrong speed a real line delivers garbage, which the decoder would still
// cut into records; the codes and the exact length tell the two apart.
std::optional<TInstrumentoAchado> JulgaResposta(const std::string& resposta);

}  // namespace quorix
