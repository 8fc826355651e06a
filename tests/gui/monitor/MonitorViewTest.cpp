#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteString.h"
#include "Contraste.h"
#include "CoresLegiveis.h"
#include "Dialogs.h"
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

// A model's line as the box shows it: each colour in the shade that reads
// on the box's background.
Linha NaTela(Linha linha, const QPlainTextEdit& editor) {
  const QColor fundo = editor.palette().color(QPalette::Base);
  for (quorix::Trecho& trecho : linha) {
    const QColor cor = vcl::CorLegivel(
        QColor(trecho.atributos.cor.r, trecho.atributos.cor.g, trecho.atributos.cor.b), fundo);
    trecho.atributos.cor = {static_cast<std::uint8_t>(cor.red()),
                            static_cast<std::uint8_t>(cor.green()),
                            static_cast<std::uint8_t>(cor.blue())};
  }
  return linha;
}

void EsperaIgual(const TMonitorLinhas& monitor, const QPlainTextEdit& editor) {
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()), monitor.TextoPlano());
  ASSERT_EQ(editor.document()->blockCount(), monitor.TotalLinhas());
  QTextBlock bloco = editor.document()->begin();
  for (int i = 0; i < monitor.TotalLinhas(); ++i, bloco = bloco.next()) {
    EXPECT_EQ(Trechos(bloco), NaTela(monitor.Linhas(i), editor)) << "line " << i;
  }
}

double Contraste(const QColor& a, const QColor& b) {
  return vcl::RazaoContraste(
      {static_cast<std::uint8_t>(a.red()), static_cast<std::uint8_t>(a.green()),
       static_cast<std::uint8_t>(a.blue())},
      {static_cast<std::uint8_t>(b.red()), static_cast<std::uint8_t>(b.green()),
       static_cast<std::uint8_t>(b.blue())});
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
  EXPECT_EQ(Trechos(tx), NaTela(Linha{{"0 255 0 123 (Tx)", {{0, 128, 0}, true}}}, editor));
  EXPECT_EQ(Trechos(rx), NaTela(Linha{{"0 10 0 2 0 32 ", {{255, 0, 0}, false}}}, editor));

  monitor.ApagaRx();
  EsperaIgual(monitor, editor);
  DisplayPorta(monitor, Bytes({0x01, 0x02}), 0);
  DisplayPorta(monitor, kUpload, 1);
  EsperaIgual(monitor, editor);
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()), "1 2 \n0 255 0 123 (Tx)\n\n");
}

TEST(MonitorView, LinesReadOnADarkBackgroundAndFollowAChangeOfPalette) {
  TMonitorLinhas monitor;
  QPlainTextEdit editor;
  quorix::MonitorView view(monitor, &editor);
  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, Bytes({0x00, 0x0A, 0x00, 0x02}), 0);

  QPalette escura = editor.palette();
  escura.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
  editor.setPalette(escura);
  EsperaIgual(monitor, editor);
  for (const int numero : {1, 2}) {
    const QTextBlock bloco = editor.document()->findBlockByNumber(numero);
    const QColor cor = bloco.begin().fragment().charFormat().foreground().color();
    EXPECT_GE(Contraste(cor, escura.color(QPalette::Base)), vcl::kContrasteTexto) << numero;
  }
  // A send stays green and a reply red.
  const QColor tx =
      editor.document()->findBlockByNumber(1).begin().fragment().charFormat().foreground().color();
  const QColor rx =
      editor.document()->findBlockByNumber(2).begin().fragment().charFormat().foreground().color();
  EXPECT_NEAR(tx.hslHue(), 120, 2);
  EXPECT_NEAR(rx.hslHue(), 0, 2);
  // New lines take the new shades too.
  DisplayPorta(monitor, kUpload, 1);
  EsperaIgual(monitor, editor);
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

// Under Fusion, reached directly or through a proxy that keeps its look, the
// bars take the plain style; under any other style they keep the
// application's.
TEST(MonitorView, ScrollBarsPaintPlainUnderFusion) {
  const QString original = QApplication::style()->name();
  const struct {
    const char* caso;
    std::function<QStyle*()> estilo;
    bool simples;
  } casos[] = {
      {"Fusion", [] { return QStyleFactory::create("Fusion"); }, true},
      {"a proxy of Fusion", [] { return new QProxyStyle(QStyleFactory::create("Fusion")); }, true},
      {"Windows", [] { return QStyleFactory::create("Windows"); }, false},
  };
  for (const auto& c : casos) {
    QApplication::setStyle(c.estilo());
    TMonitorLinhas monitor;
    QPlainTextEdit editor;
    quorix::MonitorView view(monitor, &editor);
    for (const QScrollBar* barra : {editor.verticalScrollBar(), editor.horizontalScrollBar()}) {
      if (c.simples) {
        EXPECT_EQ(barra->style()->name().toLower(), "windows") << c.caso;
      } else {
        EXPECT_EQ(barra->style(), QApplication::style()) << c.caso;
      }
    }
  }
  QApplication::setStyle(QStyleFactory::create(original));
}

// A box's bars show where they stand after each change as the bars of a box
// just shown in that state show it.
TEST(MonitorView, ScrollBarsShowWhereTheyStand) {
  struct Caixa {
    TMonitorLinhas monitor;
    QPlainTextEdit editor;
    std::unique_ptr<quorix::MonitorView> view;
    Caixa(int linhas, bool habilitada) {
      while (monitor.Count() < linhas) DisplayPorta(monitor, Bytes({0x00, 0x10, 0x00, 0x7B}), 1);
      view = std::make_unique<quorix::MonitorView>(monitor, &editor);
      editor.resize(302, 141);
      editor.setEnabled(habilitada);
      editor.show();
      QApplication::processEvents();
    }
  };
  const struct {
    const char* passo;
    int linhas;
    bool habilitada;
  } passos[] = {
      {"the lines fit", 2, true},
      {"one line more, still fitting", 3, true},
      {"a few lines more than fit", 40, true},
      {"many lines", 400, true},
      {"disabled", 400, false},
      {"enabled again, the lines fit", 2, true},
  };
  Caixa caixa(1, true);
  for (const auto& p : passos) {
    Caixa nova(p.linhas, p.habilitada);
    for (auto barra : {&QPlainTextEdit::verticalScrollBar, &QPlainTextEdit::horizontalScrollBar}) {
      QScrollBar* referencia = (nova.editor.*barra)();
      QScrollBar* mudada = (caixa.editor.*barra)();
      caixa.editor.setEnabled(p.habilitada);
      mudada->setRange(referencia->minimum(), referencia->maximum());
      mudada->setPageStep(referencia->pageStep());
      mudada->setValue(referencia->value());
      EXPECT_EQ(mudada->grab().toImage(), referencia->grab().toImage()) << p.passo;
    }
  }
}

// What one widget repaints.
class Repintado : public QObject {
 public:
  explicit Repintado(QWidget* alvo) { alvo->installEventFilter(this); }
  QRegion regiao;
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) regiao += static_cast<QPaintEvent*>(evento)->region();
    return false;
  }
};

// A record repaints the lines it changed, below what the scroll to the end
// moved, rather than the whole box, and what the box shows then is what a
// box drawn anew shows: nothing left over from before the change.
TEST(MonitorView, ARecordRepaintsItsOwnLinesAndLeavesNothingStale) {
  const struct {
    const char* passo;
    std::string dados;
    int direcao;
  } passos[] = {
      {"a send", kUpload, quorix::kDirecaoEnviado},
      {"its reply", Bytes({0x00, 0x0A, 0x00, 0x02}), quorix::kDirecaoRecebido},
      {"the reply's second part", Bytes({0x00, 0x20}), quorix::kDirecaoRecebido},
      {"a refused send", kUpload, quorix::kDirecaoRecusado},
      {"a note", "Porta perdida", quorix::kDirecaoNota},
      {"a send after the note", kUpload, quorix::kDirecaoEnviado},
  };
  for (const int antes : {0, 20}) {
    TMonitorLinhas monitor;
    QPlainTextEdit editor;
    editor.resize(302, 141);
    quorix::MonitorView view(monitor, &editor);
    for (int i = 0; i < antes; ++i) {
      DisplayPorta(monitor, kUpload, quorix::kDirecaoEnviado);
      DisplayPorta(monitor, Bytes({0x00, 0x0A, 0x00, 0x02}), quorix::kDirecaoRecebido);
    }
    editor.show();
    QApplication::processEvents();
    Repintado repintado(editor.viewport());
    for (const auto& p : passos) {
      repintado.regiao = QRegion();
      if (p.direcao == quorix::kDirecaoNota) {
        quorix::DisplayNota(monitor, p.dados);
      } else {
        DisplayPorta(monitor, p.dados, p.direcao);
      }
      QApplication::processEvents();
      EXPECT_FALSE(repintado.regiao.isEmpty()) << p.passo << " after " << antes;
      EXPECT_LT(repintado.regiao.boundingRect().height(), editor.viewport()->height())
          << p.passo << " after " << antes;
      const QImage naTela = QGuiApplication::primaryScreen()
                                ->grabWindow(editor.winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(naTela, editor.grab().toImage().convertToFormat(QImage::Format_RGB32))
          << p.passo << " after " << antes;
      EsperaIgual(monitor, editor);
    }
  }
}

QAction* Acao(QMenu& menu, const char* texto) {
  for (QAction* acao : menu.actions()) {
    if (acao->text() == QString::fromUtf8(texto)) return acao;
  }
  ADD_FAILURE() << "no menu entry " << texto;
  return nullptr;
}

TEST(MonitorView, KeepsTheStartOfTheNewestLineInSight) {
  TMonitorLinhas monitor;
  QPlainTextEdit editor;
  editor.resize(302, 141);
  quorix::MonitorView view(monitor, &editor);
  editor.show();
  for (int i = 0; i < 20; ++i) {
    DisplayPorta(monitor, kUpload, 1);
    DisplayPorta(monitor, std::string(200, '\xFF'), 0);
  }
  QApplication::processEvents();
  // A long reply does not scroll the box sideways, and the bottom lines,
  // the newest among them, are the ones shown.
  EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(editor.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(editor.verticalScrollBar()->value(), editor.verticalScrollBar()->maximum());
  const QTextBlock ultima = editor.document()->findBlockByNumber(monitor.Count() - 1);
  const QRectF area = editor.viewport()->rect();
  EXPECT_TRUE(area.contains(editor.cursorRect(QTextCursor(ultima)).center()));

  // The same after a send, whose line is the newest.
  editor.horizontalScrollBar()->setValue(300);
  DisplayPorta(monitor, kUpload, 1);
  QApplication::processEvents();
  EXPECT_EQ(editor.horizontalScrollBar()->value(), 0);
  const QTextBlock envio = editor.document()->findBlockByNumber(monitor.Count() - 2);
  EXPECT_TRUE(area.contains(editor.cursorRect(QTextCursor(envio)).center()));
}

TEST(MonitorView, ContextMenuSwitchesTheFormatOfEveryLine) {
  TMonitorLinhas monitor;
  monitor.Relogio = [] { return quorix::Instante{1798096541000}; };
  QPlainTextEdit editor;
  quorix::MonitorView view(monitor, &editor);
  DisplayPorta(monitor, kUpload, 1);
  DisplayPorta(monitor, Bytes({0x00, 0x0A}), 0);

  std::unique_ptr<QMenu> menu(view.CriaMenu());
  ASSERT_NE(Acao(*menu, "Salvar tráfego…"), nullptr);
  QAction* hexadecimal = Acao(*menu, "Hexadecimal");
  QAction* horario = Acao(*menu, "Horário e tempo de resposta");
  ASSERT_TRUE(hexadecimal && horario);
  EXPECT_FALSE(hexadecimal->isChecked());
  EXPECT_FALSE(horario->isChecked());
  hexadecimal->trigger();
  horario->trigger();
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()),
            "\n07:15:41.000 00 FF 00 7B (Tx)\n07:15:41.000 (0 ms) 00 0A \n");
  EsperaIgual(monitor, editor);

  // A menu opened later shows the formats in force.
  std::unique_ptr<QMenu> outro(view.CriaMenu());
  EXPECT_TRUE(Acao(*outro, "Hexadecimal")->isChecked());
  Acao(*outro, "Horário e tempo de resposta")->trigger();
  EXPECT_EQ(vcl::Bytes(editor.toPlainText()), "\n00 FF 00 7B (Tx)\n00 0A \n");
}

TEST(MonitorView, SavesAllTrafficOrSaysWhyNot) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  vcl::ScopedScriptedDialogs dialogos;
  TMonitorLinhas monitor;
  monitor.Relogio = [] { return quorix::Instante{1798096541000}; };
  QPlainTextEdit editor;
  quorix::MonitorView view(monitor, &editor);
  DisplayPorta(monitor, kUpload, 1);
  monitor.ApagaRx();
  DisplayPorta(monitor, Bytes({0x07}), 0);

  QString escolhido;
  view.PerguntaArquivo = [&](QWidget*) { return escolhido; };
  // Cancelling the dialog writes nothing and says nothing.
  EXPECT_FALSE(view.SalvaTrafego());

  escolhido = pasta.filePath("tráfego.txt");
  ASSERT_TRUE(view.SalvaTrafego());
  QFile arquivo(escolhido);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  // The frame cleared from the box is in the file.
  EXPECT_EQ(arquivo.readAll().toStdString(),
            "24/12/2026 07:15:41.000 Tx 0 255 0 123\r\n24/12/2026 07:15:41.000 Rx 7 (0 ms)\r\n");
  EXPECT_TRUE(dialogos.shown().empty());

  escolhido = pasta.filePath("falta/trafego.txt");
  EXPECT_FALSE(view.SalvaTrafego());
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(dialogos.shown()[0].text, "Não foi possível salvar o tráfego em \"" +
                                          escolhido.toStdString() +
                                          "\": arquivo ou pasta não existe");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
