#include "TabLinear.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QValidator>
#include <utility>
#include <vector>

#include "CommCnf.h"
#include "ConfQuorix.h"
#include "ConferenciaSenha.h"
#include "Dialogs.h"
#include "FonteJanela.h"
#include "Instrumento.h"
#include "NovaSenha.h"
#include "QtVcl.h"
#include "Variavel.h"

TFrmTabLinear* FrmTabLinear = nullptr;

namespace {

constexpr int kColunas = 17;
constexpr int kLinhas = 3;
constexpr int kVkReturn = 13;
// Where a value cell keeps the instrument's value beside its own text.
constexpr int kPapelEco = Qt::UserRole + 1;

const char* const kConfirmaDownload =
    "ATENÇÃO: Esta operação ira transmitir toda a tabela de linearização \r\n"
    "(Vazão e Frequencia) para o Quorix, em caso de dúvida pressione \"NO\".\r\n"
    "Confirma a operação de DownLoad?";

QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// A value cell tells a screen reader which point and quantity it holds
// before its value, since the grid's own headers are cells like it.
class CelulaValor : public QTableWidgetItem {
 public:
  CelulaValor(int linha, int coluna)
      : QTableWidgetItem(UserType),
        rotulo_((linha == 1 ? Texto("Frequência") : Texto("Vazão")) + Texto(" da célula ") +
                QString::number(coluna)) {}

  QVariant data(int role) const override {
    if (role == Qt::AccessibleTextRole) return rotulo_ + ": " + text();
    return QTableWidgetItem::data(role);
  }

 private:
  QString rotulo_;
};

// A key that prints nothing readable is named in the refusal, as a pasted
// tab or line break, or a typed blank, would otherwise show as a gap.
QString NomeDaTecla(char32_t caractere) {
  switch (caractere) {
    case '\t':
      return Texto("Tab");
    case ' ':
      return Texto("Espaço");
    case '\r':
    case '\n':
      return Texto("Enter");
    case 0x1B:
      return Texto("Esc");
    default:
      break;
  }
  if (caractere < 0x20 || caractere == 0x7F || caractere == 0xA0) {
    return Texto("U+") + QString::number(caractere, 16).toUpper().rightJustified(4, '0');
  }
  return QString::fromUcs4(&caractere, 1);
}

bool Numerico(char32_t caractere) {
  return caractere == '\b' || (caractere >= '0' && caractere <= '9');
}

// The characters an edit of the cell editor added: what lies between the
// part the old and the new text share at the start and the part they share
// at the end.
QString Inserido(const QString& anterior, const QString& novo) {
  qsizetype inicio = 0;
  while (inicio < anterior.size() && inicio < novo.size() && anterior[inicio] == novo[inicio]) {
    ++inicio;
  }
  qsizetype fim = 0;
  while (fim < anterior.size() - inicio && fim < novo.size() - inicio &&
         anterior[anterior.size() - 1 - fim] == novo[novo.size() - 1 - fim]) {
    ++fim;
  }
  return novo.mid(inicio, novo.size() - inicio - fim);
}

// Text that reaches the cell editor by other ways than a typed key (paste,
// drag and drop, the selection's middle click, an input method) meets the
// same rule as a key: a change that adds a refused character is undone and
// reported. Only what the change adds is looked at, so a cell filled from a
// parameter file with other characters can still be corrected.
class TFiltroColado : public QValidator {
 public:
  TFiltroColado(TFrmTabLinear* janela, QLineEdit* editor) : QValidator(editor), janela_(janela) {
    connect(editor, &QLineEdit::textChanged, this,
            [this](const QString& texto) { anterior_ = texto; });
  }

  // The cell's own text coming into the editor is no edit.
  void Carrega(QLineEdit* editor, const QString& texto) {
    carregando_ = true;
    editor->setText(texto);
    anterior_ = texto;
    carregando_ = false;
  }

  State validate(QString& texto, int&) const override {
    if (carregando_) return Acceptable;
    for (const char32_t caractere : Inserido(anterior_, texto).toUcs4()) {
      if (Numerico(caractere)) continue;
      // Reported once the editor has finished undoing the change.
      QMetaObject::invokeMethod(
          janela_,
          [janela = janela_, caractere] {
            vcl::Guard([&] { janela->RecusaCaractere(caractere); });
          },
          Qt::QueuedConnection);
      return Invalid;
    }
    return Acceptable;
  }

 private:
  TFrmTabLinear* janela_;
  QString anterior_;
  bool carregando_ = false;
};

constexpr const char* kAntesDaEdicao = "quorixAntesDaEdicao";
constexpr const char* kCelulaEditada = "quorixCelulaEditada";

// The grid's in-place editor: typed keys pass the window's key filter, what
// is typed reaches the cell at once (as in the form library's string grid,
// so a download or a parameter file sees it without the edit being ended),
// and a message box taking the focus does not end the edit.
class TEditorCelula : public QStyledItemDelegate {
 public:
  explicit TEditorCelula(TFrmTabLinear* janela) : QStyledItemDelegate(janela), janela_(janela) {}

  QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao,
                        const QModelIndex& indice) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
    if (auto* linha = qobject_cast<QLineEdit*>(editor)) {
      // What Escape puts back: the typed text reaches the cell at once.
      linha->setProperty(kAntesDaEdicao, indice.data(Qt::EditRole));
      linha->setProperty(kCelulaEditada, QVariant::fromValue(QPersistentModelIndex(indice)));
      linha->setValidator(new TFiltroColado(janela_, linha));
      auto* delegado = const_cast<TEditorCelula*>(this);
      connect(linha, &QLineEdit::textEdited, delegado,
              [delegado, linha] { emit delegado->commitData(linha); });
    }
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
    auto* linha = qobject_cast<QLineEdit*>(editor);
    auto* filtro =
        linha ? dynamic_cast<TFiltroColado*>(const_cast<QValidator*>(linha->validator())) : nullptr;
    if (!filtro) {
      QStyledItemDelegate::setEditorData(editor, indice);
      return;
    }
    const QString texto = indice.data(Qt::EditRole).toString();
    // The editor's own text coming back from the cell would move the
    // cursor to the end at every key.
    if (linha->text() != texto) filtro->Carrega(linha, texto);
  }

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        janela_->TeclaRecusada(static_cast<QKeyEvent*>(event))) {
      return true;
    }
    // Escape cancels the edit as in any grid: the cell gets back the value
    // it had when the edit began.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      const auto celula = editor->property(kCelulaEditada).value<QPersistentModelIndex>();
      if (celula.isValid()) {
        const_cast<QAbstractItemModel*>(celula.model())
            ->setData(celula, editor->property(kAntesDaEdicao), Qt::EditRole);
      }
    }
    if (event->type() == QEvent::FocusOut) {
      const auto razao = static_cast<QFocusEvent*>(event)->reason();
      if (razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason) return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
  }

 private:
  TFrmTabLinear* janela_;
};

// Takes the typed password out of an edit and empties the edit (which also
// drops its undo history); the text's buffer, no longer shared with the
// edit, and the UTF-8 copy are wiped before they are freed.
quorix::TSenhaDigitada TiraSenha(QLineEdit* edit) {
  QString texto = edit->text();
  edit->setText(QString());
  QByteArray utf8 = texto.toUtf8();
  quorix::ApagaMemoria(texto.data(), static_cast<std::size_t>(texto.size()) * sizeof(QChar));
  quorix::TSenhaDigitada senha(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  quorix::ApagaMemoria(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return senha;
}

// The form library's grid writes a cell's text one pixel from its edge; the
// widget style's wider margins would cut "Cél. 16" and "Fraquencia" short
// at the grid's column widths.
class TEstiloGrade : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metrica, const QStyleOption* opcao,
                  const QWidget* widget) const override {
    if (metrica == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metrica, opcao, widget);
  }
};

}  // namespace

TFrmTabLinear::TFrmTabLinear(QWidget* parent) : vcl::TForm(parent) {
  FrmTabLinear = this;
  setWindowTitle(Texto("Pontos de linearização"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FonteJanela());
  setFixedSize(716, 128);

  GridLin = Add(new QTableWidget(kLinhas, kColunas, this), "GridLin");
  GridLin->setGeometry(8, 8, 700, 50);
  // The fixed row and column are cells of the grid, as the form library's
  // string grid has them, so every cell is addressed (column, row) alike.
  GridLin->horizontalHeader()->hide();
  GridLin->verticalHeader()->hide();
  GridLin->horizontalHeader()->setMinimumSectionSize(16);
  GridLin->verticalHeader()->setMinimumSectionSize(16);
  GridLin->horizontalHeader()->setDefaultSectionSize(40);
  GridLin->verticalHeader()->setDefaultSectionSize(16);
  auto* estilo = new TEstiloGrade;
  estilo->setParent(GridLin);
  GridLin->setStyle(estilo);
  GridLin->setTextElideMode(Qt::ElideNone);
  GridLin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridLin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridLin->setEnabled(false);
  GridLin->setAccessibleName(Texto("Tabela de linearização"));
  for (int linha = 0; linha < kLinhas; ++linha) {
    for (int coluna = 0; coluna < kColunas; ++coluna) {
      const bool fixa = linha == 0 || coluna == 0;
      QTableWidgetItem* item = fixa ? new QTableWidgetItem : new CelulaValor(linha, coluna);
      if (linha == 0 && coluna == 0) item->setData(Qt::AccessibleTextRole, Texto("Grandeza"));
      if (fixa) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
      }
      GridLin->setItem(linha, coluna, item);
    }
  }
  GridLin->setItemDelegate(new TEditorCelula(this));
  // The first cell that takes typing, as the form library's grid starts.
  GridLin->setCurrentCell(1, 1);
  ImagemGrid = Add(new QLabel(this), "ImagemGrid");
  ImagemGrid->setGeometry(GridLin->geometry());
  ImagemGrid->setAccessibleName(Texto("Tabela bloqueada"));

  PainelCelula = Add(new QLabel(this), "PainelCelula");
  PainelCelula->setGeometry(8, 70, 70, 22);
  PainelCelula->setAlignment(Qt::AlignCenter);
  LabelSenha = Add(new QLabel(Texto("Senha:"), this), "LabelSenha");
  LabelSenha->setGeometry(86, 74, 36, 14);
  EdSenha = Add(new QLineEdit(this), "EdSenha");
  EdSenha->setGeometry(124, 70, 70, 21);
  EdSenha->setEchoMode(QLineEdit::Password);
  EdSenha->setAccessibleName(Texto("Senha"));
  EdSenha->setStyleSheet("lineedit-password-character: 42");
  PbSenhaOk = Add(new QPushButton(Texto("Ok"), this), "PbSenhaOk");
  PbSenhaOk->setGeometry(198, 69, 36, 24);
  LabelConferindo = Add(new QLabel(Texto("Conferindo a senha…"), this), "LabelConferindo");
  LabelConferindo->setGeometry(86, 101, 200, 16);
  LabelConferindo->hide();
  PbZeraTab = Add(new QPushButton(Texto("Zera tabela"), this), "PbZeraTab");
  PbZeraTab->setGeometry(250, 69, 80, 24);
  PbZeraTab->setToolTip(Texto("Zera toda tabela"));
  PbZeraCel = Add(new QPushButton(Texto("Zera vazão"), this), "PbZeraCel");
  PbZeraCel->setGeometry(334, 69, 80, 24);
  PbZeraCel->setToolTip(Texto("Zera a vazão da célula selecionada"));
  PbDownLoad = Add(new QPushButton(Texto("DownLoad"), this), "PbDownLoad");
  PbDownLoad->setGeometry(444, 69, 80, 24);
  PbDownLoad->setToolTip(Texto("Transmite todos os parâmetros de linearização"));
  PbUpLoad =
      Add(new QPushButton(Texto("UpLoad"), this), "PbUpLoad", quorix::instrumento::kTableUpload);
  PbUpLoad->setGeometry(528, 69, 80, 24);
  PbUpLoad->setToolTip(Texto("Recebe todos os parametros de linearização do instumento"));
  PbFecha = Add(new QPushButton(Texto("Fecha"), this), "PbFecha");
  PbFecha->setGeometry(628, 69, 80, 24);
  PbCopiaInstrumento =
      Add(new QPushButton(Texto("Copiar do instrumento"), this), "PbCopiaInstrumento");
  PbCopiaInstrumento->setGeometry(444, 97, 164, 24);

  vcl::Guard([this] { FormCreate(); });

  GridLin->installEventFilter(this);
  ImagemGrid->installEventFilter(this);
  EdSenha->installEventFilter(this);
  vcl::On(GridLin, &QTableWidget::currentCellChanged, this,
          [this] { GridLinSelectCell(GridLin->currentColumn(), GridLin->currentRow()); });
  vcl::On(PbSenhaOk, &QPushButton::clicked, this, [this] { PbSenhaOkClick(); });
  vcl::On(PbZeraTab, &QPushButton::clicked, this, [this] { PbZeraTabClick(); });
  vcl::On(PbZeraCel, &QPushButton::clicked, this, [this] { PbZeraCelClick(); });
  vcl::On(PbDownLoad, &QPushButton::clicked, this, [this] { PbDownLoadClick(); });
  vcl::On(PbUpLoad, &QPushButton::clicked, this, [this] { PbUpLoadClick(); });
  vcl::On(PbFecha, &QPushButton::clicked, this, [this] { PbFechaClick(); });
  if (FrmConfVazao) FrmConfVazao->LigaConferencia(*this);
}

TFrmTabLinear::~TFrmTabLinear() {
  if (FrmTabLinear == this) FrmTabLinear = nullptr;
  // Before the widgets go: a check still running is waited for here, and
  // its outcome, now undeliverable, is dropped.
  conferencias_.clear();
}

void TFrmTabLinear::FormCreate() {
  SelectedColumn = 1;
  PainelCelula->setText(Texto("Célula 1"));
  GridLin->setColumnWidth(0, 58);
  SetCelula(0, 1, "Fraquencia");
  GridLin->item(2, 0)->setText(Texto("Vazão"));
  for (int coluna = 1; coluna <= quorix::instrumento::kTablePoints; ++coluna) {
    GridLin->item(0, coluna)->setText(Texto("Cél. ") + QString::number(coluna));
    SetCelula(coluna, 1, "0");
    SetCelula(coluna, 2, "0");
  }
}

std::string TFrmTabLinear::Celula(int coluna, int linha) const {
  return vcl::Bytes(GridLin->item(linha, coluna)->text());
}

void TFrmTabLinear::SetCelula(int coluna, int linha, const std::string& texto) {
  GridLin->item(linha, coluna)->setText(vcl::Latin1(texto));
}

std::string TFrmTabLinear::EcoCelula(int coluna, int linha) const {
  return vcl::Bytes(GridLin->item(linha, coluna)->data(kPapelEco).toString());
}

void TFrmTabLinear::SetEcoCelula(int coluna, int linha, const std::string& texto) {
  GridLin->item(linha, coluna)->setData(kPapelEco, vcl::Latin1(texto));
}

void TFrmTabLinear::ZeraFilaDownLoad() { quorix::ZeraFilaDownLoad(quorix::DownloadQueue); }

void TFrmTabLinear::showEvent(QShowEvent* event) {
  vcl::TForm::showEvent(event);
  // A spontaneous show is the window coming back from the task bar.
  if (!event->spontaneous()) vcl::Guard([this] { FormShow(); });
}

void TFrmTabLinear::hideEvent(QHideEvent* event) {
  vcl::TForm::hideEvent(event);
  // A password typed for this showing unlocks no later one, nor brings a
  // message or the new password's dialog up for a window that is gone. A
  // spontaneous hide is the window going to the task bar.
  if (!event->spontaneous() && conferindo_) {
    ++conferenciaAtual_;
    MostraConferencia(false);
  }
}

bool TFrmTabLinear::eventFilter(QObject* watched, QEvent* event) {
  bool tratado = false;
  if (watched == GridLin && event->type() == QEvent::KeyPress) {
    tratado = TeclaRecusada(static_cast<QKeyEvent*>(event));
  } else if (watched == ImagemGrid && event->type() == QEvent::MouseButtonPress) {
    vcl::Guard([this] { ImagemGridMouseDown(); });
    tratado = true;
  } else if (watched == EdSenha && event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      vcl::Guard([this] { EdSenhaKeyDown(kVkReturn); });
      tratado = true;
    }
  }
  return tratado || vcl::TForm::eventFilter(watched, event);
}

void TFrmTabLinear::FormShow() {
  if (FrmConfVazao) {
    const QRect principal = FrmConfVazao->frameGeometry();
    move(principal.left() - 56, principal.top() + principal.height());
  }
  Bloqueia();
}

void TFrmTabLinear::Bloqueia() {
  ImagemGrid->show();
  ImagemGrid->raise();
  GridLin->setEnabled(false);
  PbZeraCel->setEnabled(false);
  PbZeraTab->setEnabled(false);
}

void TFrmTabLinear::Desbloqueia() {
  ImagemGrid->hide();
  GridLin->setEnabled(true);
  PbZeraCel->setEnabled(true);
  PbZeraTab->setEnabled(true);
}

void TFrmTabLinear::GridLinSelectCell(int ACol, int) {
  // The row labels are no point of the table: "Zera vazão" must never
  // overwrite the label "Vazão".
  if (ACol < 1) return;
  SelectedColumn = ACol;
  PainelCelula->setText(Texto("Célula: ") + QString::number(ACol));
}

bool TFrmTabLinear::TeclaRecusada(const QKeyEvent* event) {
  const QList<uint> caracteres = event->text().toUcs4();
  if (caracteres.isEmpty()) return false;
  char32_t Key = caracteres.front();
  // Shortcuts and moves (Ctrl+V, Tab, Delete) are no typed characters; and
  // Enter ends a cell's edit and Escape cancels it, as in any grid.
  const bool atalho =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool controle = (Key < 0x20 || Key == 0x7F) && Key != '\b';
  if (atalho || controle) return false;
  bool recusada = false;
  vcl::Guard([&] {
    GridLinKeyPress(Key);
    recusada = Key == 0;
  });
  return recusada;
}

void TFrmTabLinear::GridLinKeyPress(char32_t& Key) {
  if (Numerico(Key)) return;
  RecusaCaractere(Key);
  Key = 0;
}

void TFrmTabLinear::RecusaCaractere(char32_t caractere) {
  const QString texto = NomeDaTecla(caractere);
  vcl::MessageDlg("Tecla \"" + texto.toStdString() + "\" é valor numérico invalido",
                  vcl::TMsgDlgType::mtError, vcl::mbOK);
}

void TFrmTabLinear::ImagemGridMouseDown() {
  vcl::MessageDlg("Para a edição dos campos digite a senha", vcl::TMsgDlgType::mtInformation,
                  vcl::mbOK);
  vcl::SetFocus(EdSenha);
}

void TFrmTabLinear::EdSenhaKeyDown(int Key) {
  if (Key == kVkReturn) PbSenhaOkClick();
}

quorix::TSenhaTabela TFrmTabLinear::TableEditPassword() const {
  return quorix::TSenhaTabela(JoinSettingsPath(FrmConfVazao->StartDir, quorix::kArquivoSenha),
                              quorix::HashSenha());
}

void TFrmTabLinear::PbSenhaOkClick() {
  if (conferindo_) return;
  const unsigned numero = ++conferenciaAtual_;
  MostraConferencia(true);
  // The outcome comes back by a queued call, so that what it opens (the
  // new password's dialog, a message) never holds the check's thread.
  conferencias_[numero] = std::make_unique<quorix::TConferenciaSenha>(
      TableEditPassword(), TiraSenha(EdSenha),
      [this, numero](quorix::TSenhaTabela::TResultado resultado) {
        QMetaObject::invokeMethod(
            this,
            [this, numero, resultado] {
              vcl::Guard([&] { TerminaConferencia(numero, resultado); });
            },
            Qt::QueuedConnection);
      });
}

void TFrmTabLinear::MostraConferencia(bool conferindo) {
  conferindo_ = conferindo;
  LabelConferindo->setVisible(conferindo);
  PbSenhaOk->setEnabled(!conferindo);
  // Read-only rather than disabled, so the focus stays in the field; what
  // would be typed now has no "Ok" to take it.
  EdSenha->setReadOnly(conferindo);
  if (conferindo) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void TFrmTabLinear::TerminaConferencia(unsigned numero,
                                       quorix::TSenhaTabela::TResultado resultado) {
  // Its thread has handed the outcome over and is ending: the wait is short.
  conferencias_.erase(numero);
  if (numero != conferenciaAtual_) return;
  MostraConferencia(false);
  using Resultado = quorix::TSenhaTabela::TResultado;
  if (resultado != Resultado::rsDanificada) avisouDanificada_ = false;
  switch (resultado) {
    case Resultado::rsConfere:
      Desbloqueia();
      break;
    case Resultado::rsNaoConfere:
      // A wrong password says nothing.
      break;
    case Resultado::rsSemSenha:
      if (DefineSenhaNova(TableEditPassword())) Desbloqueia();
      break;
    case Resultado::rsDanificada:
      if (!avisouDanificada_) {
        avisouDanificada_ = true;
        vcl::MessageDlg(std::string("O arquivo de senha \"") + quorix::kArquivoSenha +
                            "\" está danificado: a tabela continua bloqueada.\r\n"
                            "O supervisor deve redefinir a senha.",
                        vcl::TMsgDlgType::mtError, vcl::mbOK);
      }
      break;
  }
}

bool TFrmTabLinear::DefineSenhaNova(const quorix::TSenhaTabela& senha) {
  TFrmNovaSenha dialogo(this);
  const bool aceito = dialogo.exec() == QDialog::Accepted;
  const quorix::TSenhaDigitada nova = TiraSenha(dialogo.EdNovaSenha);
  const quorix::TSenhaDigitada repetida = TiraSenha(dialogo.EdConfirmaSenha);
  if (!aceito) return false;
  const char* recusa = nullptr;
  if (nova.Vazia()) {
    recusa = "A senha não pode ser vazia.";
  } else if (nova.Texto() != repetida.Texto()) {
    recusa = "As duas senhas digitadas não conferem.";
  }
  if (recusa) {
    vcl::MessageDlg(std::string(recusa) + " Nenhuma senha foi gravada.", vcl::TMsgDlgType::mtError,
                    vcl::mbOK);
    return false;
  }
  std::string motivo;
  if (!senha.Define(nova.Texto(), motivo)) {
    vcl::MessageDlg(std::string("Não foi possível gravar a senha em \"") + quorix::kArquivoSenha +
                        "\": " + motivo,
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
    return false;
  }
  return true;
}

void TFrmTabLinear::PbZeraTabClick() {
  for (int coluna = 1; coluna <= quorix::instrumento::kTablePoints; ++coluna) {
    GridLin->item(0, coluna)->setText(Texto("Cél. ") + QString::number(coluna));
    SetCelula(coluna, 1, "0");
    SetCelula(coluna, 2, "0");
  }
}

void TFrmTabLinear::PbZeraCelClick() { SetCelula(SelectedColumn, 2, "0"); }

void TFrmTabLinear::PbDownLoadClick() {
  std::vector<std::pair<std::string, std::string>> pontos;
  for (int coluna = 1; coluna <= quorix::instrumento::kTablePoints; ++coluna) {
    pontos.emplace_back(Celula(coluna, 1), Celula(coluna, 2));
  }
  // A cell the instrument cannot hold would go out changed; no part of the
  // table goes before it is mended.
  if (const std::string motivo = quorix::CelulaForaDaFaixa(pontos); !motivo.empty()) {
    vcl::MessageDlg(motivo + "\r\nNenhum valor da tabela foi transmitido.",
                    vcl::TMsgDlgType::mtError, vcl::mbOK);
    return;
  }
  if (vcl::MessageDlg(FrmConfVazao->PerguntaTabela(kConfirmaDownload), vcl::TMsgDlgType::mtWarning,
                      vcl::mbYesNo) == vcl::mrNo) {
    return;
  }
  // The filling starts with ZeraFilaDownLoad and puts the cursor back to 1.
  quorix::PreencheFilaTabela(quorix::DownloadQueue, quorix::DownloadCursor, pontos);
  FrmConfVazao->IniciaConferencia(true, false);
  FrmConfVazao->TimerTx.SetEnabled(true);
}

void TFrmTabLinear::PbUpLoadClick() { FrmConfVazao->PbConfigClick(PbUpLoad); }

void TFrmTabLinear::PbFechaClick() { close(); }
