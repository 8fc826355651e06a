// The table window and the names window driven through their controls, with
// the main window's line on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Janelas.h"
#include "NovaSenha.h"
#include "SenhaTabela.h"
#include "Variavel.h"

namespace {

using namespace quorix_test;
using namespace std::chrono_literals;

const char* const kConfirmaTabela =
    "ATENÇÃO: Esta operação ira transmitir toda a tabela de linearização \r\n"
    "(Vazão e Frequencia) para o Quorix, em caso de dúvida pressione \"NO\".\r\n"
    "Confirma a operação de DownLoad?";
const char* const kPedeSenha = "Para a edição dos campos digite a senha";
const char* const kDanificada =
    "O arquivo de senha \"Senha.Cnf\" está danificado: a tabela continua bloqueada.\r\n"
    "O supervisor deve redefinir a senha.";

void Tecla(QWidget* alvo, int tecla, const QString& texto) {
  QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
  QApplication::sendEvent(alvo, &pressiona);
}

void Digita(QWidget* alvo, const QString& texto) {
  for (const QChar c : texto) Tecla(alvo, Qt::Key_unknown, QString(c));
}

// Answers the new-password dialog each time it comes up while this object
// lives, with what `responde` does to it; counts how often it came. The
// dialog comes once the check's outcome is back, so it is looked for at
// every turn of the loop, the dialog's own included.
class DialogoAberto {
 public:
  explicit DialogoAberto(std::function<void(TFrmNovaSenha*)> responde)
      : responde_(std::move(responde)) {
    vigia_.setInterval(5);
    QObject::connect(&vigia_, &QTimer::timeout, [this] {
      auto* dialogo = dynamic_cast<TFrmNovaSenha*>(QApplication::activeModalWidget());
      if (!dialogo || dialogo == respondido_) return;
      respondido_ = dialogo;
      ++vezes;
      responde_(dialogo);
    });
    vigia_.start();
  }
  int vezes = 0;

 private:
  std::function<void(TFrmNovaSenha*)> responde_;
  QPointer<TFrmNovaSenha> respondido_;
  QTimer vigia_;
};

// A hasher whose check, once begun, waits until the test lets it go on (at
// most 3 s, so that a window which waits for it cannot hang the test), then
// checks as `base` does.
class HashRetido : public quorix::IHashSenha {
 public:
  explicit HashRetido(const quorix::IHashSenha& base) : base_(base) {}

  std::string Gera(std::string_view senha) const override { return base_.Gera(senha); }
  bool Aceita(const std::string& hash) const override { return base_.Aceita(hash); }
  bool Confere(const std::string& hash, std::string_view senha) const override {
    {
      std::unique_lock trava(mutex_);
      ++iniciadas_;
      ++emCurso_;
      liberado_.wait_for(trava, 3s, [this] { return livre_; });
    }
    const bool confere = base_.Confere(hash, senha);
    std::lock_guard trava(mutex_);
    --emCurso_;
    return confere;
  }

  void Libera() {
    {
      std::lock_guard trava(mutex_);
      livre_ = true;
    }
    liberado_.notify_all();
  }
  bool EmCurso() const {
    std::lock_guard trava(mutex_);
    return emCurso_ > 0;
  }
  int Iniciadas() const {
    std::lock_guard trava(mutex_);
    return iniciadas_;
  }

 private:
  const quorix::IHashSenha& base_;
  mutable std::mutex mutex_;
  mutable std::condition_variable liberado_;
  mutable int iniciadas_ = 0;
  mutable int emCurso_ = 0;
  bool livre_ = false;
};

class Tabela : public Janelas {
 protected:
  void SetUp() override {
    quorix::SetHashSenha(&rapido);
    Cria();
    ASSERT_TRUE(dialogos.shown().empty()) << dialogos.shown().front().text;
  }
  void TearDown() override {
    Janelas::TearDown();
    quorix::SetHashSenha(nullptr);
  }

  std::string CaminhoSenha() const { return pasta.Path() + "/" + quorix::kArquivoSenha; }
  void DefineSenha(const char* senha) {
    std::string motivo;
    ASSERT_TRUE(quorix::TSenhaTabela(CaminhoSenha(), rapido).Define(senha, motivo)) << motivo;
  }
  void Abre() {
    conf->PbAbreTabela->click();
    ASSERT_TRUE(tab->isVisible());
  }
  // Types a password, "Ok", and waits for the check's outcome.
  void DigitaSenha(const char* senha) {
    tab->EdSenha->setText(QString::fromUtf8(senha));
    tab->PbSenhaOk->click();
    EsperaConferencia();
  }
  void EsperaConferencia() {
    ASSERT_TRUE(AteQue([&] { return !tab->ConferenciaViva(); }));
  }
  bool Bloqueada() const {
    const bool bloqueada = !tab->GridLin->isEnabled();
    EXPECT_EQ(tab->ImagemGrid->isVisible(), bloqueada);
    EXPECT_EQ(tab->PbZeraCel->isEnabled(), !bloqueada);
    EXPECT_EQ(tab->PbZeraTab->isEnabled(), !bloqueada);
    // These work locked or not.
    EXPECT_TRUE(tab->PbDownLoad->isEnabled());
    EXPECT_TRUE(tab->PbUpLoad->isEnabled());
    EXPECT_TRUE(tab->PbFecha->isEnabled());
    return bloqueada;
  }
  void Desbloqueia() {
    DefineSenha("segredo");
    Abre();
    DigitaSenha("segredo");
    ASSERT_FALSE(Bloqueada());
  }
  // Ends any edit and makes (column 4, row 2) the current cell.
  void FechaEditor() {
    tab->GridLin->setCurrentCell(1, 1);
    tab->GridLin->setCurrentCell(2, 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QLineEdit* EditaCelula(int coluna, int linha) {
    tab->GridLin->editItem(tab->GridLin->item(linha, coluna));
    return tab->GridLin->viewport()->findChild<QLineEdit*>();
  }

  // The parameter frames of a running sequence as they leave.
  std::vector<std::string> Quadros(std::size_t quantos) {
    return QuadrosDaSequencia(quantos, [](std::size_t) -> std::size_t { return 4; });
  }

  const quorix::THashSodium rapido = quorix::THashSodium::Minimo();
  HashRetido retido{rapido};
};

TEST_F(Tabela, LockedAtEveryShowingAndOpenedOnlyByTheRightPassword) {
  DefineSenha("segredo");
  conf->move(300, 200);
  Abre();
  const QRect principal = conf->frameGeometry();
  EXPECT_EQ(tab->pos(), QPoint(principal.left() - 56, principal.top() + principal.height()));
  EXPECT_TRUE(Bloqueada());

  QApplication::setActiveWindow(tab.get());
  QMouseEvent clique(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tab->ImagemGrid, &clique);
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{kPedeSenha});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbOK);
  EXPECT_TRUE(tab->EdSenha->hasFocus());

  dialogos.Clear();
  for (const char* errada : {"Segredo", "", "segredo "}) {
    DigitaSenha(errada);
    EXPECT_TRUE(Bloqueada()) << errada;
    EXPECT_TRUE(tab->EdSenha->text().isEmpty());
  }
  EXPECT_TRUE(dialogos.shown().empty());

  // Enter in the password field is the same as "Ok".
  Digita(tab->EdSenha, "segredo");
  Tecla(tab->EdSenha, Qt::Key_Return, "\r");
  EsperaConferencia();
  EXPECT_FALSE(Bloqueada());
  EXPECT_TRUE(tab->EdSenha->text().isEmpty());
  EXPECT_FALSE(tab->EdSenha->isUndoAvailable());
  EXPECT_TRUE(dialogos.shown().empty());

  tab->PbFecha->click();
  EXPECT_FALSE(tab->isVisible());
  Abre();
  EXPECT_TRUE(Bloqueada());
  EXPECT_EQ(pasta.FileText(quorix::kArquivoSenha).find("segredo"), std::string::npos);
}

// A real box takes the activation from the window, and with no window
// manager to hand it back none is active once it closes: the password edit
// must still get the focus, so typing goes there.
TEST_F(Tabela, ThePasswordEditGetsTheFocusAfterTheBoxAsAfterARealOne) {
  Abre();
  QApplication::setActiveWindow(tab.get());
  QWidget caixa;
  dialogos.Answer(vcl::mrOk, ComoUmaCaixaReal(caixa));
  QMouseEvent clique(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tab->ImagemGrid, &clique);
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{kPedeSenha});
  EXPECT_TRUE(QuandoFor([&] { return tab->EdSenha->hasFocus(); }));
}

TEST_F(Tabela, TheFirstUnlockAsksForANewPasswordTwice) {
  struct Caso {
    const char* nome;
    const char* nova;
    const char* repetida;
    bool aceita;
    const char* mensagem;  // nullptr: none
  };
  const Caso casos[] = {
      {"cancelled", "nova", "nova", false, nullptr},
      {"typed differently", "nova", "Nova", true,
       "As duas senhas digitadas não conferem. Nenhuma senha foi gravada."},
      {"empty", "", "", true, "A senha não pode ser vazia. Nenhuma senha foi gravada."},
      {"typed twice", "nová", "nová", true, nullptr},
  };
  Abre();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dialogos.Clear();
    QPointer<TFrmNovaSenha> aberto;
    DialogoAberto dialogo([&](TFrmNovaSenha* d) {
      aberto = d;
      EXPECT_EQ(d->EdNovaSenha->echoMode(), QLineEdit::Password);
      EXPECT_EQ(d->EdConfirmaSenha->echoMode(), QLineEdit::Password);
      d->EdNovaSenha->setText(QString::fromUtf8(caso.nova));
      d->EdConfirmaSenha->setText(QString::fromUtf8(caso.repetida));
      (caso.aceita ? d->PbOk : d->PbCancela)->click();
    });
    DigitaSenha("qualquer");
    ASSERT_EQ(dialogo.vezes, 1);
    const bool gravada = caso.mensagem == nullptr && caso.aceita;
    EXPECT_EQ(Bloqueada(), !gravada);
    EXPECT_EQ(dialogos.Texts(),
              caso.mensagem ? std::vector<std::string>{caso.mensagem} : std::vector<std::string>{});
    EXPECT_EQ(pasta.Exists(quorix::kArquivoSenha), gravada);
    EXPECT_TRUE(tab->EdSenha->text().isEmpty());
  }

  // The stored password is the one typed; it is asked for no more.
  const std::string arquivo = pasta.FileText(quorix::kArquivoSenha);
  EXPECT_EQ(arquivo.find("nov"), std::string::npos);
  tab->hide();
  Abre();
  DialogoAberto nenhum([](TFrmNovaSenha* d) { d->reject(); });
  DigitaSenha("nová");
  EXPECT_EQ(nenhum.vezes, 0);
  EXPECT_FALSE(Bloqueada());
}

TEST_F(Tabela, ADamagedPasswordFileSaysSoOnceAndIsNoMissingPassword) {
  pasta.WriteFile(quorix::kArquivoSenha, "$argon2id$v=19$m=8,t=1,p=1$corrompido\r\n");
  Abre();
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    DialogoAberto dialogo([](TFrmNovaSenha* d) { d->reject(); });
    DigitaSenha(tentativa == 0 ? "segredo" : "");
    EXPECT_EQ(dialogo.vezes, 0) << tentativa;
    EXPECT_TRUE(Bloqueada());
    EXPECT_TRUE(tab->EdSenha->text().isEmpty());
  }
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{kDanificada});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);

  // The supervisor's reset: without the file, the next unlock asks anew.
  std::remove(CaminhoSenha().c_str());
  DialogoAberto dialogo([](TFrmNovaSenha* d) { d->reject(); });
  DigitaSenha("segredo");
  EXPECT_EQ(dialogo.vezes, 1);
}

// The hash takes up to a second: the window's thread goes on meanwhile, so
// its timers (a download's pacing, the end of a reply) run on, and the
// window says it is checking and takes no second password.
TEST_F(Tabela, TheWindowGoesOnWhileThePasswordIsChecked) {
  quorix::SetHashSenha(&retido);
  DefineSenha("segredo");
  Abre();
  int tiquesDuranteAConferencia = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (retido.EmCurso()) ++tiquesDuranteAConferencia;
  });
  timer.start();

  tab->EdSenha->setText("segredo");
  tab->PbSenhaOk->click();
  ASSERT_TRUE(AteQue([&] { return tiquesDuranteAConferencia >= 3; }));
  EXPECT_TRUE(tab->Conferindo());
  EXPECT_TRUE(tab->LabelConferindo->isVisible());
  EXPECT_EQ(Utf8(tab->LabelConferindo->text()), "Conferindo a senha…");
  EXPECT_EQ(tab->cursor().shape(), Qt::BusyCursor);
  EXPECT_FALSE(tab->PbSenhaOk->isEnabled());
  EXPECT_TRUE(tab->EdSenha->isReadOnly());
  EXPECT_TRUE(tab->EdSenha->text().isEmpty());
  // Neither Enter nor the handler itself starts a second check.
  Tecla(tab->EdSenha, Qt::Key_Return, "\r");
  tab->PbSenhaOkClick();
  EXPECT_TRUE(Bloqueada());

  retido.Libera();
  EsperaConferencia();
  EXPECT_FALSE(Bloqueada());
  EXPECT_EQ(retido.Iniciadas(), 1);
  EXPECT_FALSE(tab->Conferindo());
  EXPECT_FALSE(tab->LabelConferindo->isVisible());
  EXPECT_EQ(tab->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(tab->PbSenhaOk->isEnabled());
  EXPECT_FALSE(tab->EdSenha->isReadOnly());
  EXPECT_TRUE(dialogos.shown().empty());
}

// A password typed for one showing of the window unlocks no later one; the
// window shown again takes a password at once.
TEST_F(Tabela, ACheckOutlivingItsShowingIsDropped) {
  quorix::SetHashSenha(&retido);
  DefineSenha("segredo");
  Abre();
  tab->EdSenha->setText("segredo");
  tab->PbSenhaOk->click();
  ASSERT_TRUE(AteQue([&] { return retido.EmCurso(); }));

  tab->PbFecha->click();
  EXPECT_FALSE(tab->Conferindo());
  Abre();
  EXPECT_TRUE(Bloqueada());
  EXPECT_FALSE(tab->LabelConferindo->isVisible());
  ASSERT_TRUE(tab->PbSenhaOk->isEnabled());
  tab->EdSenha->setText("errada");
  tab->PbSenhaOk->click();
  ASSERT_TRUE(AteQue([&] { return retido.Iniciadas() == 2; }));

  retido.Libera();
  EsperaConferencia();
  EXPECT_TRUE(Bloqueada());
  EXPECT_FALSE(tab->Conferindo());
  EXPECT_TRUE(dialogos.shown().empty());
}

// The windows going while a check runs (the program ending) wait for its
// thread, and its outcome reaches no window that has gone.
TEST_F(Tabela, TheWindowsGoingDuringACheckWaitForItsThread) {
  const quorix::THashSodium interativo = quorix::THashSodium::Interativo();
  HashRetido custoso(interativo);
  quorix::SetHashSenha(&custoso);
  std::string motivo;
  ASSERT_TRUE(quorix::TSenhaTabela(CaminhoSenha(), interativo).Define("segredo", motivo)) << motivo;
  Abre();
  tab->EdSenha->setText("segredo");
  tab->PbSenhaOk->click();
  ASSERT_TRUE(AteQue([&] { return custoso.EmCurso(); }));
  // Let go, the check hashes at the program's cost as the windows go.
  custoso.Libera();
  Destroi();
  EXPECT_FALSE(custoso.EmCurso());
  EXPECT_FALSE(vcl::CheckSynchronize());
  QApplication::processEvents();
  EXPECT_TRUE(dialogos.shown().empty());
}

TEST_F(Tabela, OnlyDigitsAndBackspaceGoIntoTheGrid) {
  Desbloqueia();
  struct Caso {
    int tecla;
    const char* texto;
    const char* recusada;  // the character the message names; nullptr: passes
  };
  const Caso casos[] = {
      {Qt::Key_5, "5", nullptr},       {Qt::Key_Backspace, "\b", nullptr},
      {Qt::Key_Comma, ",", ","},       {Qt::Key_Period, ".", "."},
      {Qt::Key_A, "a", "a"},           {Qt::Key_Space, " ", "Espaço"},
      {Qt::Key_Minus, "-", "-"},       {Qt::Key_unknown, "ç", "ç"},
      {Qt::Key_Return, "\r", nullptr}, {Qt::Key_Escape, "\x1b", nullptr},
      {Qt::Key_Tab, "\t", nullptr},    {Qt::Key_Delete, "\x7f", nullptr},
      {Qt::Key_Right, "", nullptr},
  };
  for (const bool noEditor : {false, true}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(noEditor ? "editor " : "grid ") + caso.texto);
      FechaEditor();
      tab->SetCelula(4, 2, "12");
      QLineEdit* editor = noEditor ? EditaCelula(4, 2) : nullptr;
      if (noEditor) {
        ASSERT_NE(editor, nullptr);
      }
      dialogos.Clear();
      Tecla(noEditor ? static_cast<QWidget*>(editor) : tab->GridLin, caso.tecla,
            QString::fromUtf8(caso.texto));
      // Enter and Escape end the edit by a queued call, which must run before
      // the next case deletes the editor.
      QApplication::processEvents();
      if (caso.recusada) {
        ASSERT_EQ(dialogos.Texts(),
                  std::vector<std::string>{std::string("Tecla \"") + caso.recusada +
                                           "\" é valor numérico invalido"});
        EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
        EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbOK);
        // Discarded, and the edit goes on.
        EXPECT_EQ(tab->Celula(4, 2), "12");
        if (editor) {
          EXPECT_TRUE(editor->isVisible());
        }
      } else {
        EXPECT_TRUE(dialogos.shown().empty());
      }
    }
  }

  // A digit typed on the grid opens the editor in its place; what is typed
  // is in the cell at once, as a download would read it.
  FechaEditor();
  dialogos.Clear();
  Tecla(tab->GridLin, Qt::Key_7, "7");
  QLineEdit* editor = tab->GridLin->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  Digita(editor, ",3");
  Tecla(editor, Qt::Key_Backspace, "\b");
  Digita(editor, "5");
  EXPECT_EQ(dialogos.Texts().size(), 1u);
  EXPECT_EQ(tab->Celula(4, 2), "75");
  // A message box taking the focus does not end the edit.
  QFocusEvent saida(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(editor, &saida);
  QApplication::processEvents();
  EXPECT_TRUE(editor->isVisible());
}

// Enter ends a cell's edit and Escape cancels it, without the refusal box
// a character gets: Enter keeps what was typed, Escape puts back the value
// the cell had.
TEST_F(Tabela, EnterAndEscapeEndTheEditWithoutABox) {
  Desbloqueia();
  struct Caso {
    Qt::Key tecla;
    const char* texto;
    const char* celula;
  };
  for (const auto& [tecla, texto, celula] :
       {Caso{Qt::Key_Return, "\r", "123"}, Caso{Qt::Key_Enter, "\r", "123"},
        Caso{Qt::Key_Escape, "\x1b", "12"}}) {
    SCOPED_TRACE(tecla);
    FechaEditor();
    dialogos.Clear();
    tab->SetCelula(4, 2, "12");
    QLineEdit* editor = EditaCelula(4, 2);
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    Digita(editor, "3");
    Tecla(editor, tecla, texto);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogos.shown().empty());
    EXPECT_EQ(tab->GridLin->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(tab->Celula(4, 2), celula);
  }
}

TEST_F(Tabela, PastedTextMeetsTheSameRule) {
  Desbloqueia();
  // A cell filled from a parameter file may hold other characters; only
  // what an edit adds is looked at.
  tab->SetCelula(6, 1, "1a");
  QLineEdit* editor = EditaCelula(6, 1);
  ASSERT_NE(editor, nullptr);
  editor->end(false);
  struct Caso {
    const char* colado;
    const char* recusada;
    const char* depois;
  };
  const Caso casos[] = {
      {"45", nullptr, "1a45"},  {"6x7", "x", "1a45"},     {"8.5", ".", "1a45"},
      {"€", "€", "1a45"},       {"9", nullptr, "1a459"},  {"1\t2", "Tab", "1a459"},
      {"\n", "Enter", "1a459"}, {" ", "Espaço", "1a459"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.colado);
    dialogos.Clear();
    QApplication::clipboard()->setText(QString::fromUtf8(caso.colado));
    editor->paste();
    QApplication::processEvents();
    if (caso.recusada) {
      EXPECT_EQ(dialogos.Texts(), std::vector<std::string>{std::string("Tecla \"") + caso.recusada +
                                                           "\" é valor numérico invalido"});
    } else {
      EXPECT_TRUE(dialogos.shown().empty());
    }
    EXPECT_EQ(Utf8(editor->text()), caso.depois);
    EXPECT_EQ(tab->Celula(6, 1), caso.depois);
  }
}

// The grid keeps the form library's column widths (40, and 58 for the
// labels), so the fixed cells' captions must fit them: "Cél. 16" and
// "Fraquencia" were cut short by the style's wider text margins.
TEST_F(Tabela, TheFixedCellsShowTheirCaptionsWhole) {
  const int margem =
      tab->GridLin->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tab->GridLin) + 1;
  const QFontMetrics metrica(tab->GridLin->font());
  int conferidas = 0;
  for (int linha = 0; linha < tab->GridLin->rowCount(); ++linha) {
    for (int coluna = 0; coluna < tab->GridLin->columnCount(); ++coluna) {
      if (linha != 0 && coluna != 0) continue;
      const QString texto = tab->GridLin->item(linha, coluna)->text();
      const int largura = tab->GridLin->columnWidth(coluna);
      const int necessaria = metrica.horizontalAdvance(texto);
      // A font wider than the form library's could not fit at any margin.
      if (necessaria + 2 > largura) continue;
      EXPECT_LE(necessaria + 2 * margem, largura) << Utf8(texto);
      EXPECT_EQ(tab->GridLin->textElideMode(), Qt::ElideNone);
      ++conferidas;
    }
  }
  if (conferidas == 0) GTEST_SKIP() << "the window's font is too wide for the grid's columns";
}

TEST_F(Tabela, SelectingACellAndZeroing) {
  Desbloqueia();
  for (int coluna = 1; coluna <= 16; ++coluna) {
    tab->SetCelula(coluna, 1, std::to_string(coluna));
    tab->SetCelula(coluna, 2, std::to_string(100 + coluna));
  }
  tab->GridLin->setCurrentCell(1, 7);
  EXPECT_EQ(tab->SelectedColumn, 7);
  EXPECT_EQ(Utf8(tab->PainelCelula->text()), "Célula: 7");
  // The row labels are no point: "Zera vazão" stays on column 7.
  tab->GridLin->setCurrentCell(2, 0);
  EXPECT_EQ(tab->SelectedColumn, 7);

  tab->PbZeraCel->click();
  for (int coluna = 1; coluna <= 16; ++coluna) {
    EXPECT_EQ(tab->Celula(coluna, 1), std::to_string(coluna));
    EXPECT_EQ(tab->Celula(coluna, 2), coluna == 7 ? "0" : std::to_string(100 + coluna));
  }
  EXPECT_EQ(Utf8(tab->GridLin->item(2, 0)->text()), "Vazão");

  tab->GridLin->item(0, 3)->setText("x");
  tab->PbZeraTab->click();
  for (int coluna = 1; coluna <= 16; ++coluna) {
    EXPECT_EQ(Utf8(tab->GridLin->item(0, coluna)->text()), "Cél. " + std::to_string(coluna));
    EXPECT_EQ(tab->Celula(coluna, 1), "0");
    EXPECT_EQ(tab->Celula(coluna, 2), "0");
  }
  EXPECT_TRUE(dialogos.shown().empty());
  EXPECT_EQ(linha.Read(1, 100ms), "");
}

TEST_F(Tabela, DownloadSendsTheCellsPacedAndUploadAsksForThem) {
  Abre();
  for (int coluna = 1; coluna <= 16; ++coluna) {
    tab->SetCelula(coluna, 1, std::to_string(coluna));
    tab->SetCelula(coluna, 2, std::to_string(200 + coluna));
  }
  tab->SetCelula(3, 2, "1500");

  quorix::DownloadQueue[1].Codigo = 55;
  dialogos.Answer(vcl::mrNo);
  tab->PbDownLoad->click();
  clock.Advance(1000);
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_EQ(quorix::DownloadQueue[1].Codigo, 55);

  // Locked or not, the table goes out.
  dialogos.Clear();
  dialogos.Answer(vcl::mrYes);
  tab->PbDownLoad->click();
  ASSERT_EQ(dialogos.Texts(), std::vector<std::string>{
                                  std::string(kConfirmaTabela) +
                                  "\r\n\r\nOs valores do instrumento não foram lidos (UpLoad)."});
  EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.shown()[0].buttons, vcl::mbYesNo);
  const auto quadros = Quadros(32);
  for (std::size_t i = 0; i < quadros.size(); ++i) {
    ASSERT_EQ(quadros[i].size(), 4u) << i;
    EXPECT_EQ(static_cast<unsigned char>(quadros[i][1]), 40 + i) << i;
  }
  EXPECT_EQ(Hex(quadros[0]), "00 28 00 01 ");
  EXPECT_EQ(Hex(quadros[5]), "00 2D 05 DC ");
  EXPECT_EQ(Hex(quadros[8]), "00 30 00 05 ");
  EXPECT_EQ(Hex(quadros[31]), "00 47 00 D8 ");
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 32);
  EXPECT_EQ(conf->ProgressoDownload->value(), 32);
  clock.Advance(300);
  EXPECT_EQ(linha.Read(1, 100ms), "");
  EXPECT_FALSE(conf->TimerTx.Enabled());
  EXPECT_TRUE(conf->ProgressoDownload->isHidden());

  dialogos.Clear();
  clock.Advance(5000);
  tab->PbUpLoad->click();
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 FE 00 7B ");
}

TEST_F(Tabela, ACellTheInstrumentCannotHoldStopsTheWholeDownloadAndIsNamed) {
  Abre();
  for (const char* texto : {"70000", "", "123456"}) {
    SCOPED_TRACE(texto);
    tab->SetCelula(7, 2, texto);
    quorix::DownloadQueue[1].Codigo = 55;
    dialogos.Clear();
    tab->PbDownLoad->click();
    ASSERT_EQ(dialogos.Texts(),
              std::vector<std::string>{"Célula 7, vazão: \"" + std::string(texto) +
                                       "\" não é um número de 0 a 65535.\r\n"
                                       "Nenhum valor da tabela foi transmitido."});
    EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
    clock.Advance(1000);
    EXPECT_EQ(linha.Read(1, 100ms), "");
    EXPECT_EQ(quorix::DownloadQueue[1].Codigo, 55) << "the queue was left as it was";
    EXPECT_FALSE(conf->TimerTx.Enabled());
  }
  // Mended, it goes after the usual question.
  tab->SetCelula(7, 2, "65535");
  dialogos.Clear();
  dialogos.Answer(vcl::mrYes);
  tab->PbDownLoad->click();
  ASSERT_EQ(dialogos.shown().size(), 1u);
  EXPECT_EQ(dialogos.shown()[0].text.rfind(kConfirmaTabela, 0), 0u);
  EXPECT_EQ(Quadros(14)[13], Bytes({0x00, 0x35, 0xFF, 0xFF}));
}

TEST_F(Tabela, ATableDownloadReplacesTheRestOfARunningOne) {
  Abre();
  dialogos.Answer(vcl::mrYes);
  conf->PbDownLoad->click();
  const auto principal = Quadros(3);
  EXPECT_EQ(Hex(principal[2]), "00 0C 00 02 ");
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 21);

  dialogos.Answer(vcl::mrYes);
  tab->PbDownLoad->click();
  clock.Advance(100);
  EXPECT_EQ(Hex(linha.Read(4, 2s)), "00 28 00 00 ");
  EXPECT_EQ(conf->ProgressoDownload->maximum(), 32);
  EXPECT_EQ(conf->ProgressoDownload->value(), 1);
}

TEST_F(Tabela, NamesGoOutOneBytePerCharacterOrNotAtAll) {
  struct Caso {
    QLineEdit* edit;
    QPushButton* botao;
    const char* texto;
    std::string quadro;  // empty: refused
    const char* recusada;
  };
  const Caso casos[] = {
      {uni->Edit1, uni->PbGrandeza, "Temperatura", Bytes({0, 0x25}) + "Temperatura     ", nullptr},
      {uni->Edit2, uni->PbGrandezaAbrev, "Temp", Bytes({0x00, 0x26, 0x54, 0x65, 0x6D, 0x70}),
       nullptr},
      {uni->Edit3, uni->PbUnidade, "C", Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20}), nullptr},
      {uni->Edit3, uni->PbUnidade, "m 3", Bytes({0x00, 0x27, 0x6D, 0x33, 0x20, 0x20}), nullptr},
      // One byte each, never the two UTF-8 bytes of ° or ç: Latin-1, but for
      // the degree sign, which goes out as the one of the instrument's display.
      {uni->Edit3, uni->PbUnidade, "°C", Bytes({0x00, 0x27, 0xDF, 0x43, 0x20, 0x20}), nullptr},
      {uni->Edit3, uni->PbUnidade, "ßC", Bytes({0x00, 0x27, 0xB0, 0x43, 0x20, 0x20}), nullptr},
      {uni->Edit2, uni->PbGrandezaAbrev, "ção", Bytes({0x00, 0x26, 0xE7, 0xE3, 0x6F, 0x20}),
       nullptr},
      {uni->Edit1, uni->PbGrandeza, "Vazão m³/h", Bytes({0, 0x25}) + "Vaz\xE3om\xB3/h       ",
       nullptr},
      {uni->Edit3, uni->PbUnidade, "€", "", "O caractere \"€\" (U+20AC)"},
      {uni->Edit1, uni->PbGrandeza, "Nível 😀", "", "O caractere \"😀\" (U+1F600)"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    dialogos.Clear();
    caso.edit->setText(QString::fromUtf8(caso.texto));
    caso.botao->click();
    if (caso.recusada) {
      ASSERT_EQ(dialogos.Texts(),
                std::vector<std::string>{std::string(caso.recusada) +
                                         " não existe no código de caracteres do Quorix.\r\n"
                                         "O texto não foi transmitido."});
      EXPECT_EQ(dialogos.shown()[0].kind, vcl::TMsgDlgType::mtError);
      EXPECT_EQ(linha.Read(1, 100ms), "");
      EXPECT_FALSE(conf->AwaitingReply);
    } else {
      EXPECT_TRUE(dialogos.shown().empty());
      EXPECT_EQ(Hex(linha.Read(caso.quadro.size(), 2s)), Hex(caso.quadro));
      EXPECT_TRUE(conf->AwaitingReply);
      EXPECT_TRUE(conf->TimerTimeOut.Enabled());
      conf->AwaitingReply = false;
      conf->TimerTimeOut.SetEnabled(false);
    }
  }
}

TEST_F(Tabela, TheNamesWindowOpensOverTheMainWindowAndEscapeClosesIt) {
  conf->setGeometry(300, 200, 784, 452);
  bool aberta = false;
  bool fechou = false;
  QTimer::singleShot(0, [&] {
    aberta = uni->isVisible();
    EXPECT_LE((uni->frameGeometry().center() - conf->frameGeometry().center()).manhattanLength(),
              4);
    uni->Edit2->setFocus();
    Tecla(uni->Edit2, Qt::Key_Escape, "\x1b");
    fechou = !uni->isVisible();
    // Closed by its close box otherwise, so a failure does not hang here.
    if (!fechou) uni->close();
  });
  conf->PbUnidade->click();
  EXPECT_TRUE(aberta);
  EXPECT_TRUE(fechou);
  EXPECT_FALSE(uni->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
