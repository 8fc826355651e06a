// The main window's traffic monitor: what a send that did not go out shows,
// and the time a reply is stamped with.
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <string>

#include "Janelas.h"
#include "Monitor.h"
#include "MonitorView.h"

namespace {

using namespace std::chrono_literals;
using quorix_test::Janelas;

// 24/12/2026 07:15:41.000 of the local calendar.
constexpr quorix::Instante kManha = 1798096541000;

TEST_F(Janelas, AFrameThePortRefusedIsMarkedNotSentAndStillTimesOut) {
  Cria("/nonexistent/ttyQX");
  ASSERT_FALSE(conf->ComPort.Connected());
  dialogos.Clear();
  conf->show();
  EXPECT_EQ(conf->Monitor.TextoLinha(1), "0 255 0 123 (n\xE3o enviado)");
  EXPECT_EQ(conf->Monitor.Linhas(1).front().atributos, quorix::kAtributosRecusado);
  EXPECT_EQ(conf->Monitor.Trafego.Registros().back().direcao, quorix::kDirecaoRecusado);
  // Otherwise the send goes as before: the reply is awaited and times out.
  EXPECT_TRUE(conf->AwaitingReply);
  clock.Advance(2000);
  EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{"Timeout na recepção"});
}

// Counts the paint events of one widget.
class Pinturas : public QObject {
 public:
  explicit Pinturas(QWidget* alvo) { alvo->installEventFilter(this); }
  int vezes = 0;
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) ++vezes;
    return false;
  }
};

TEST_F(Janelas, AFullMonitorTakesTheFocusWithoutRepainting) {
  Cria();
  conf->show();
  QApplication::setActiveWindow(conf.get());
  while (conf->Monitor.Count() < quorix::kMaxLinhasMonitor) conf->Monitor.Add("1 2 3 (Tx)");
  conf->PbLeitura->setFocus();
  QApplication::processEvents();
  Pinturas pinturas(conf->REditor->viewport());
  conf->DisplayPorta(Bytes({0x00, 0x0A}), 1);
  QApplication::processEvents();
  EXPECT_TRUE(conf->REditor->hasFocus());
  EXPECT_EQ(pinturas.vezes, 0);
}

TEST_F(Janelas, AReplyIsTimedFromItsRequestToItsFirstByte) {
  Cria();
  conf->Monitor.Relogio = [this] { return kManha + clock.Now(); };
  conf->Vista()->SetFormato({false, true});
  conf->show();
  ASSERT_EQ(linha.Read(4, 2s).size(), 4u);
  clock.Advance(300);
  linha.Write(Bytes({0x00, 0x0A}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 2; }));
  clock.Advance(50);
  linha.Write(Bytes({0x00, 0x02}));
  ASSERT_TRUE(ServeUntil([&] { return conf->RxBuffer.size() == 4; }));
  clock.Advance(100);
  EXPECT_EQ(conf->Monitor.TextoLinha(1), "07:15:41.000 0 255 0 123 (Tx)");
  EXPECT_EQ(conf->Monitor.TextoLinha(2), "07:15:41.300 (300 ms) 0 10 0 2 ");
}

}  // namespace
