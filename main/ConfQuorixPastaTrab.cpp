// The working folder and drive, remembered in DirTrab.Cnf in the start
// folder.
#include "ConfQuorix.h"

// Reading DirTrab.Cnf into the folder and drive lists, storing the folder
// and writing the file when the list changes, and following a new drive are
// the working-folder concern's, which joins here; until then the start-up
// steps that call them pass over them.
void TFrmConfVazao::LeDirTrab() {}

void TFrmConfVazao::DirLbChange() {}

void TFrmConfVazao::SelDriveChange() {}
