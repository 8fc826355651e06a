// The live Modbus panel: captions, the transducer selector and the handling
// of a Modbus reply.
#include "ConfQuorix.h"

// The captions of the live panel follow the selector and the echoes; that is
// the live panel's concern, which joins here.
void TFrmConfVazao::Rg4a20Click() {}

// A reply whose CRC checked: the live panel shows the value or the total;
// that is the live panel's concern, which joins here.
void TFrmConfVazao::TrataRespostaModbus() {}
