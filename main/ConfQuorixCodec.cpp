// The parameter protocol on the windows: the frame a parameter button sends,
// and the reply's records written into the three windows.
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "CnfUnidades.h"
#include "Codec.h"
#include "ConfQuorix.h"
#include "CoresLegiveis.h"
#include "Instrumento.h"
#include "QtVcl.h"
#include "TabLinear.h"

namespace {

namespace ins = quorix::instrumento;

const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);

}  // namespace

void TFrmConfVazao::PbConfigClick(QPushButton* sender) {
  const auto codigo = static_cast<std::uint8_t>(vcl::Tag(sender));
  if (!PreparaEnvio(codigo)) return;
  std::optional<std::string> texto;
  if (const auto* edit = FindByTag<QLineEdit>(codigo)) texto = vcl::Bytes(edit->text());
  Transmite(quorix::QuadroBotao(codigo, texto));
}

void TFrmConfVazao::RecebeParametros(std::string& reply) {
  // Bytes that come with no request outstanding are not the instrument's
  // answer to anything; they are only shown in the monitor.
  if (!AwaitingReply) return;
  for (const quorix::TRegistro& registro : quorix::DecodificaResposta(reply)) {
    AplicaRegistro(registro);
    AnotaEco(registro);
  }
}

void TFrmConfVazao::AplicaRegistro(const quorix::TRegistro& registro) {
  const std::uint8_t codigo = registro.codigo;
  if (codigo >= ins::kFirstTableCode && codigo <= ins::kLastTableCode) {
    if (FrmTabLinear) {
      const int coluna = (codigo - ins::kFirstTableCode) / 2 + 1;
      const int linha = codigo % 2 == 0 ? 1 : 2;
      FrmTabLinear->SetEcoCelula(coluna, linha, registro.exibicao);
      FrmTabLinear->SetCelula(coluna, linha, registro.exibicao);
    }
  } else if (registro.ehTexto) {
    if (FrmCnfUnidades) {
      FrmCnfUnidades->MostraBytesDoInstrumento(FrmCnfUnidades->EcoDoCodigo(codigo),
                                               registro.exibicao);
    }
  } else if (codigo == ins::kZeroTotaliser) {
    vcl::DefineCor(PbZeroTot, QPalette::ButtonText, registro.exibicao == "1" ? kVerde : kVermelho);
  } else if (codigo == ins::kFirmwareVersion) {
    EscreveTexto(EdVersao, registro.exibicao);
  } else {
    EscreveTexto(FindByTag<QLineEdit>(codigo + 100), registro.exibicao);
  }
}

void TFrmConfVazao::EscreveTexto(QLineEdit* campo, const std::string& texto) {
  // QLineEdit announces a change only when the text differs, which is what
  // the echoes' change handlers rely on.
  if (campo) campo->setText(vcl::Latin1(texto));
}
