// The program: the three windows, in this order, then the message loop.
#include <QApplication>

#include "CnfUnidades.h"
#include "ConfQuorix.h"
#include "QtVcl.h"
#include "TabLinear.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  vcl::QtPlatform platform("Quorix Config tool");
  TFrmConfVazao confVazao;
  TFrmTabLinear tabLinear;
  TFrmCnfUnidades cnfUnidades;
  confVazao.show();
  return application.exec();
}
