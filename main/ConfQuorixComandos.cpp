// Single-parameter commands: what a parameter button does before its frame
// is built and sent.
#include "ConfQuorix.h"

// The confirmations of the K factors and of zeroing the totaliser, and the
// clearing of the echo field, are the commands' part and join here; until
// they do, every press goes on to its frame.
bool TFrmConfVazao::PreparaEnvio(std::uint8_t) { return true; }
