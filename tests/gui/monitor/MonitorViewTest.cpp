#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <memory>
#include <string>
#include <vector>

#include "ByteString.h"
#include "Monitor.h"
#include "MonitorView.h"
#include "QtVcl.h"

namespace {

using quorix::Atributos;
using quorix::DisplayPorta;
using quorix::Linha;
using quorix::TMonitorLinhas;

// A block of the editor as runs of equal attributes, to be compared with the
// model's line.
Linha Trechos(const QTextBlock& bloco) {
  Linha linha;
  for (auto it = bloco.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragmento = it.fragment();
    const QColor cor = fragmento.charFormat().foreground().color();
    const Atributos atributos{
        {static_cast<std::uint8_t>(cor.red()), static_cast<std::uint8_t>(cor.green()),
         static_cast<std::uint8_t>(cor.blue())},
        fragmento.charFormat().fontUnderline()};
    const std::string texto = vcl::Bytes(fragmento.text());
    if (!linha.empty() && linha.back().atributos == atributos) {
      linha.back().texto += texto;
    } else {
      linha.push_back({texto, atributos});
    }
  }
  return linha;
}

void EsperaIgual(const TMonitorLinhas& monitor, const QPlainTextEdit& editor) {
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()), monitor.TextoPlano());
  ASSERT_EQ(editor.document()->blockCount(), monitor.TotalLinhas());
  QTextBlock bloco = editor.document()->begin();
  for (int i = 0; i < monitor.TotalLinhas(); ++i, bloco = bloco.next()) {
    EXPECT_EQ(Trechos(bloco), monitor.Linhas(i)) << "line " << i;
  }
}

const std::string kUpload = Bytes({0x00, 0xFF, 0x00, 0x7B});

TEST(MonitorView, FollowsTheModelWithColoursAndUnderline) {
  TMonitorLinhas monitor;
  QPlainTextEdit editor;
  quorix::MonitorView view(monitor, &editor);
  editor.show();

  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, Bytes({0x00, 0x0A, 0x00, 0x02}), 0);
  DisplayPorta(monitor, Bytes({0x00, 0x20}), 0);
  DisplayPorta(monitor, Bytes({0x00, 0x10, 0x00, 0x96}), 1);
  DisplayPorta(monitor, Bytes({0x00, 0x14, 0x00, 0x01}), 1);
  DisplayPorta(monitor, Bytes({0x00, 0x14, 0x00, 0x01}), 0);

  EXPECT_EQ(vcl::Bytes(editor.toPlainText()),
            "\n0 255 0 123 (Tx)\n0 10 0 2 0 32 \n0 16 0 150 (Tx)\n\n0 20 0 1 (Tx)\n0 20 0 1 \n");
  EsperaIgual(monitor, editor);

  const QTextBlock tx = editor.document()->findBlockByNumber(1);
  const QTextBlock rx = tx.next();
  EXPECT_EQ(Trechos(tx), (Linha{{"0 255 0 123 (Tx)", {{0, 128, 0}, true}}}));
  EXPECT_EQ(Trechos(rx), (Linha{{"0 10 0 2 0 32 ", {{255, 0, 0}, false}}}));

  monitor.ApagaRx();
  EsperaIgual(monitor, editor);
  DisplayPorta(monitor, Bytes({0x01, 0x02}), 0);
  DisplayPorta(monitor, kUpload, 1);
  EsperaIgual(monitor, editor);
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()), "1 2 \n0 255 0 123 (Tx)\n\n");
}

TEST(MonitorView, ShowsWhatTheModelHeldBeforeAndSetsTheBoxUp) {
  TMonitorLinhas monitor;
  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, Bytes({0xFF}), 0);

  QPlainTextEdit editor;
  editor.setPlainText("left over");
  auto view = std::make_unique<quorix::MonitorView>(monitor, &editor);
  EsperaIgual(monitor, editor);
  DisplayPorta(monitor, Bytes({0x07}), 1);
  EsperaIgual(monitor, editor);

  EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(editor.isReadOnly());
  EXPECT_NE(editor.focusPolicy(), Qt::NoFocus);

  // Once the view is gone the model goes on alone and the box stays as it was.
  const QString shown = editor.toPlainText();
  view.reset();
  DisplayPorta(monitor, Bytes({0x08}), 1);
  EXPECT_EQ(editor.toPlainText(), shown);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
