// The main window: the parameter catalogue, the private parameter protocol
// and the serial line to the instrument, the traffic monitor, the live
// Modbus panel, parameter files and the working folder. One class whose
// definition is split over ConfQuorix*.cpp by concern.
#pragma once

#include <QMetaObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Comms.h"
#include "Conferencia.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "Monitor.h"
#include "ProcuraInstrumento.h"
#include "Timers.h"

class QAction;
class QButtonGroup;
class QColor;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;
class QProgressBar;
class TFrmCnfUnidades;
class TFrmProcura;
class TFrmTabLinear;

namespace quorix {
struct TAnaliseResposta;
struct TFimLeitura;
struct TRegistro;
struct TTotalizador;
class MonitorView;
}  // namespace quorix

class TFrmConfVazao : public vcl::TForm {
 public:
  explicit TFrmConfVazao(QWidget* parent = nullptr);
  ~TFrmConfVazao() override;
  TFrmConfVazao(const TFrmConfVazao&) = delete;
  TFrmConfVazao& operator=(const TFrmConfVazao&) = delete;

  // The menu bar stands above the client area, which every control is
  // placed in, so the controls keep their places whatever the bar's height
  // (ConfQuorixMenu.cpp). The status text at the bar's right end names the
  // port, its device, speed and frame, or what keeps it from working.
  QMenuBar* MenuPrincipal = nullptr;
  QLabel* LabelStatus = nullptr;
  QWidget* Cliente = nullptr;

  // Parameter rows: the button sends the parameter, the edit holds the value
  // to send (hint: its range) and the read-only echo shows what the
  // instrument reported. Button and edit carry the code as Tag, the echo the
  // code + 100.
  QGroupBox* GroupBox2 = nullptr;  // "Formato de dados"
  QGroupBox* GroupBox3 = nullptr;  // "Parâmetros"
  QGroupBox* GroupBox4 = nullptr;  // "Modo display"
  QGroupBox* GbLinear = nullptr;   // "Linearização"
  QPushButton *PbTipoLeitura = nullptr, *PbLarguraCalha = nullptr, *PbUnidadeTot = nullptr,
              *PbFiltroFreq = nullptr, *PbFiltro420 = nullptr, *PbUnidadeVazao = nullptr,
              *PbFeFreq = nullptr, *PbFe420 = nullptr, *PbColetorAberto = nullptr,
              *PbSetPointTot = nullptr, *PbAreaModBus = nullptr, *PbLargPulso = nullptr,
              *PbLimiteHi = nullptr, *PbLimiteLow = nullptr, *PbDelayAlarme = nullptr,
              *PbKFreq = nullptr, *PbK420 = nullptr, *PbSaida4a20 = nullptr, *PbGrupo = nullptr,
              *PbAlternancia = nullptr, *PbLinearizacao = nullptr;
  QLineEdit *Edit30 = nullptr, *EdCalhaParshall = nullptr, *Edit34 = nullptr, *EdUnidade = nullptr,
            *EdPontoDecimal = nullptr, *Edit1 = nullptr, *Edit4 = nullptr, *Edit6 = nullptr,
            *Edit8 = nullptr, *Edit42 = nullptr, *Edit44 = nullptr, *Edit46 = nullptr,
            *Edit49 = nullptr, *Edit50 = nullptr, *Edit52 = nullptr, *EdK = nullptr,
            *EdK420 = nullptr, *Edit13 = nullptr, *Edit54 = nullptr, *Edit10 = nullptr,
            *EdFuncaoLin = nullptr;
  QLineEdit *EdEcoTipoLeitura = nullptr, *Edit33 = nullptr, *EdEcoUniTot = nullptr,
            *EdUnidadeEco = nullptr, *EdEcoPontoDecimal = nullptr, *EdEcoUniVazao = nullptr,
            *EdEcoFeFreq = nullptr, *EdEcoFe4a20 = nullptr, *Edit12 = nullptr, *Edit43 = nullptr,
            *EdEcoArea = nullptr, *Edit47 = nullptr, *Edit48 = nullptr, *Edit51 = nullptr,
            *Edit53 = nullptr, *Edit2 = nullptr, *Edit9 = nullptr, *Edit14 = nullptr,
            *Edit55 = nullptr, *Edit11 = nullptr, *EdFuncaoLinEco = nullptr;
  QPushButton* PbAbreTabela = nullptr;  // "Tabela", beside row 33

  // Commands, the traffic monitor and the firmware version.
  QPushButton* PbLeitura = nullptr;   // "UpLoad", Tag 255
  QPushButton* PbDownLoad = nullptr;  // "DownLoad"
  QPushButton* PbApagaEco = nullptr;  // "Apaga Eco"
  QPushButton* PbUnidade = nullptr;   // "Unidades"
  QPushButton* PbPorta = nullptr;     // "Porta serial"
  QPushButton* BitBtn1 = nullptr;     // "Apaga Rx"
  QPushButton* PbZeroTot = nullptr;   // "Zera totalizador", Tag 20
  QLineEdit* EdVersao = nullptr;
  // How many frames of a running download have gone out; shown only while
  // one runs.
  QProgressBar* ProgressoDownload = nullptr;
  QLabel* Label10 = nullptr;
  QPlainTextEdit* REditor = nullptr;

  // Working folder and parameter files.
  QListWidget* DirLb = nullptr;
  QComboBox* SelDrive = nullptr;
  QGroupBox* GroupBox6 = nullptr;  // "Arquivo"
  QPushButton* PbSalva = nullptr;
  QPushButton* PbAbre = nullptr;
  vcl::TFileDialog SaveDialog{vcl::TFileDialogKind::fdSave};
  vcl::TFileDialog OpenDialog{vcl::TFileDialogKind::fdOpen};

  // Branding.
  QFrame* Panel2 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* LabelFabricante = nullptr;
  QLabel* LabelNome = nullptr;
  QLabel* LabelVersao = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* DataVersao = nullptr;

  // Live Modbus panel. Rg4a20 is the radio group "Transdutor": item 0
  // "Frequência", item 1 "4..20 mA." (ids in Rg4a20Itens).
  QGroupBox* GroupBox7 = nullptr;  // "Leituras modbus"
  QPushButton* PbInst = nullptr;
  QPushButton* PbTotalizador = nullptr;
  QLineEdit* EdValorInst = nullptr;
  QLabel* LabelVAlorInst = nullptr;
  QGroupBox* Rg4a20 = nullptr;
  QButtonGroup* Rg4a20Itens = nullptr;
  QRadioButton* Rg4a20Freq = nullptr;
  QRadioButton* Rg4a20Ma = nullptr;
  QLabel *PTot1 = nullptr, *PTot2 = nullptr, *PTot3 = nullptr, *PTot4 = nullptr, *PTot5 = nullptr,
         *PTot6 = nullptr, *PTot7 = nullptr, *PTot8 = nullptr;
  QLabel* PanelUniTot = nullptr;
  QLabel* LabelValorTot = nullptr;
  QLineEdit* EdValorTot = nullptr;

  // Non-visual parts.
  TComPort ComPort;
  vcl::TTimer TimerFimRx{nullptr, 100, false};
  vcl::TTimer TimerTimeOut{nullptr, 2000, false};
  vcl::TTimer TimerTx{nullptr, 100, false};
  vcl::TTimer TimerTimeOutEco{nullptr, 200, false};
  vcl::TTimer TimerPbZeraTot{nullptr, 5000, false};
  vcl::TTimer TimerTesteMulEscala{nullptr, 1000, true};

  // State owned by the window for the life of the process.
  std::string ProgramVersion;
  std::string ProgramDate;
  // The start folder with a backslash appended, in the original's form; the
  // settings-file code turns it into a path of the running system.
  std::string StartDir;
  std::string WorkDir;
  // The drive the drive list held before the change under way, restored
  // when the new one is not ready: the root of its volume ("C:\", "/",
  // "/media/pen").
  std::string LastDrive;
  std::string RxBuffer;
  bool AwaitingReply = false;
  bool ReadingInstant = false;
  bool ReadingTotal = false;
  std::int32_t ScaleMulFreq = -1;
  std::int32_t ScaleMul420 = -1;
  std::int32_t ScalePointFreq = 0;
  std::int32_t ScalePoint420 = 0;
  // What REditor shows, line by line.
  quorix::TMonitorLinhas Monitor;
  // When the first byte of RxBuffer came, the time a reply is shown with.
  quorix::Instante InicioRx = 0;
  // REditor's side of the monitor: its lines, context menu and traffic file.
  quorix::MonitorView* Vista() const { return MonitorView_.get(); }

  // Lifecycle.
  void FormCreate();
  void FormShow();
  void FormClose();
  void PbPortaClick();
  void PbAbreTabelaClick();
  void PbUnidadeClick();
  // A signal that ends the session (its name, "SIGTERM") closes the window
  // as its close box does (ConfQuorixSinais.cpp).
  void EncerraPorSinal(const std::string& sinal);
  // The loop level of the program's own event loop: above it a handler
  // waits in a loop of its own. Tests that serve events by hand run at 0.
  void DefineLacoPrincipal(int nivel) { nivelPrincipal_ = nivel; }
  // Once the windows are built, before the program's loop: a signal served
  // in a box's loop while they were built left the close for when the
  // building ends, and it comes now. True when a signal has ended the
  // session, so the window is not to be shown.
  bool EncerraAntesDoLaco();
  // How often a close by signal looks again whether the handler it waits
  // for has ended.
  vcl::TTimer TimerEncerra{nullptr, 50, false};

  // Menu entries with no button of their own.
  void SairClick();
  void SobreClick();
  // "Relatório…": the commissioning report as a PDF file, written whole or
  // not at all (ConfQuorixRelatorio.cpp).
  void RelatorioClick();
  vcl::TFileDialog RelatorioDialog{vcl::TFileDialogKind::fdSave};
  // The menu entry with this caption (UTF-8, as the menu shows it), or
  // nullptr.
  QAction* AcaoDoMenu(const char* legenda) const;
  // The port, its device, speed and frame, or what keeps it from working
  // (UTF-8), as the status text shows it.
  std::string TextoStatus() const;
  void AtualizaStatus();
  // Places the status text in the bar's width the menus' titles leave.
  void PoeStatus();

  // Parameter protocol.
  void PbConfigClick(QPushButton* sender);
  void RecebeParametros(std::string& reply);

  // Single-parameter commands and field editing.
  void TimerPbZeraTotTimer();
  void EdParExit(QLineEdit* sender);
  void PbApagaEcoClick();

  // Download of all parameters, and the paced sending of the shared queue.
  void PbDownLoadClick();
  void TimerTxTimer();
  void TimerTimeOutEcoTimer();

  // What the edits would send beside what the instrument reported, and the
  // check of a download against its echoes (ConfQuorixConferencia.cpp).
  vcl::TTimer TimerConferencia{nullptr, 2000, false};
  void CopiaDoInstrumentoClick();
  void CopiaDoInstrumentoTabela();
  void CopiaDoInstrumentoNomes();
  // The secondary windows hand themselves over once built.
  void LigaConferencia(TFrmTabLinear& tabela);
  void LigaConferencia(TFrmCnfUnidades& nomes);
  // A download's question with what it would change below it.
  std::string PerguntaDownload(const char* pergunta, bool comNomes) const;
  std::string PerguntaTabela(const char* pergunta) const;
  // The queue was filled by the main download (or the table's): each value
  // is checked against the echo that comes back after its frame went out.
  void IniciaConferencia(bool tabela, bool comNomes);
  void AnotaEnviado(std::uint8_t codigo);
  void AnotaEco(const quorix::TRegistro& registro);
  void AguardaEcos();
  void TimerConferenciaTimer();
  // A download cut short; `porque` completes "O DownLoad foi interrompido".
  void InterrompeDownload(const char* porque);
  void AvisaDownloadInterrompido();
  // A sequence that sent nothing: no echo to check, nothing to tell later.
  void DesisteConferencia();

  // Send and receive.
  void Transmite(const std::string& frame);
  void ComPortRxChar(vcl::TObject* sender, std::int32_t InQue);
  void ComPortError(vcl::TObject* sender);
  void TimerFimRxTimer();
  void TimerTimeOutTimer();

  // The instrument search (ConfQuorixProcura.cpp): each setting of the plan
  // in turn, the upload request at each, until a reply is the instrument's.
  // Its window exists while a search runs.
  void ProcuraInstrumentoClick();
  void TimerProcuraTimer();
  vcl::TTimer TimerProcura{nullptr, 1000, false};
  TFrmProcura* FrmProcura = nullptr;

  // The line lost and back (ConfQuorixPorta.cpp).
  void ComPortDeviceLost(vcl::TObject* sender);
  void ComPortDeviceRestored(vcl::TObject* sender);
  // What waits for a lost port's return, whether it came back by itself or
  // was opened anew.
  void PortaDeVolta();
  // A send while the port is lost: the frame is shown as not sent, and the
  // technician is told at once that the port is lost and what was not done
  // (`oQue`); no reply is awaited.
  void RecusaSemPorta(const std::string& frame, const char* oQue);

  // Traffic monitor: direction 1 = sent, 0 = received, 2 = refused by the
  // port.
  void DisplayPorta(const std::string& data, int direction);
  void BitBtn1Click();

  // Working folder (creation step 8, first-show steps 2 and 3).
  void LeDirTrab();
  void DirLbChange();
  void SelDriveChange();

  // Parameter files. A file that cannot be written or read is reported with
  // its name and the system's reason, and the window stays as it was.
  void PbSalvaClick();
  void PbAbreClick();
  void SalvaArquivoFlow(const std::string& FileName);
  void AbreArquivoFlow(const std::string& FileName);

  // Live panel.
  void Rg4a20Click();
  void PbInstClick();
  void PbTotalizadorClick();
  void TimerTesteMulEscalaTimer();
  void EdEcoTipoLeituraChange();
  void EdEcoUniVazaoChange();

  // Continuous reading follows the link here (ConfQuorixLeituras.cpp). Its
  // requests are the panel's own, marked so that their errors go to its
  // status line instead of a box; any other send clears the mark.
  void LeituraDeFundo(bool instantaneo);
  bool PedidoDeFundo = false;
  // A reply awaited or coming in, or a download under way.
  bool LinkOcupado() const;
  bool DownloadEmCurso() const;
  // Every Modbus reading's end, once the link is free again; the port lost
  // (true) and back (false).
  std::function<void(const quorix::TFimLeitura&)> AoFimLeituraModbus;
  std::function<void(bool perdida)> AoMudarPorta;
  // The last request's last byte out and the last reply's last byte in, on
  // the monitor's clock.
  quorix::Instante FimTx = 0;
  quorix::Instante FimRx = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QGroupBox* NovoGrupo(QWidget* pai, const char* nome, const char* titulo, const QRect& lugar,
                       const QColor& cor);
  QPushButton* NovoBotao(QWidget* pai, const char* nome, int tag, const char* legenda,
                         const QRect& lugar);
  // `nomeAcessivel` (UTF-8) is what screen readers call the control; a
  // label without one is known by its text.
  QLineEdit* NovoEdit(QWidget* pai, const char* nome, int tag, const char* texto,
                      const QRect& lugar, const std::string& nomeAcessivel);
  QLabel* NovoRotulo(QWidget* pai, const char* nome, const char* texto, const QRect& lugar,
                     const std::string& nomeAcessivel = {});
  // A control inside a group box keeps the window's normal font and colour,
  // not the group's bold, coloured title.
  void FonteNormal(QWidget* controle) const;

  void CriaMenu();
  void CriaControles();
  void CriaCatalogo();
  void CriaPainelModbus();
  void CriaMarca();
  void LigaEventos();
  void AtribuiDicas();
  // The keyboard's way through the window (ConfQuorixTeclado.cpp): the Tab
  // key's order, one list in screen order, and the buttons' Alt letters.
  void OrdemTab();
  void DefineMnemonicos();

  // The creation steps that reach the port, each its own step so a failure
  // names the step it ended.
  void DefineDiretorioPorta();
  // Loads the serial settings file of port `porta` into ComPort; only port 1,
  // the line to the instrument, has one.
  void CarregaParametrosComm(int porta);
  void AbrePorta();
  // The tooltip of "Porta serial": its hint, then the port and the device it
  // stands for, so both can be seen without opening the dialog.
  void AtualizaDicaPorta();
  // Until the first show the drive list has no change handler.
  void LigaSelDrive();

  // The folder list and the drive list as the platform's controls behave:
  // the folder list shows its folder's place and subfolders and enters a
  // folder when one is activated, making it the process's current folder.
  void CriaListasPasta();
  void CriaDialogosArquivo();
  void DirLbActivated(QListWidgetItem* item);
  // Enters `pasta` and raises the folder list's change event; false, with
  // the reason, when it cannot be entered, and the list stays where it was.
  bool EntraPasta(const std::string& pasta, std::string& razao);
  void MostraPasta();
  void SelecionaDriveDaPasta();
  // The folder the list shows, as the system reports it; and per volume
  // the folder last shown on it, where a change of drive enters it again.
  std::string pastaDirLb_;
  std::map<std::string, std::string> pastaDoDrive_;
  // DirTrab.Cnf is replaced only once it was read at creation (a failed
  // step before skips that) or the technician chose a folder; else the
  // start folder shown would be written over the one remembered.
  bool gravaDirTrab_ = false;
  // Between the port's notice of a lost device and of its return.
  bool portaPerdida_ = false;

  // The commands concern's part of a button press before the frame is
  // built: confirmations and clearing the echo. False cancels the send.
  bool PreparaEnvio(std::uint8_t codigo);

  void MostraProgresso(int enviados);

  void LigaConferencia();
  std::vector<quorix::TValorEco> ValoresPrincipais(bool comNomes) const;
  std::vector<quorix::TValorEco> ValoresTabela() const;
  void MarcaLinha(std::uint8_t codigo);
  void MarcaNome(std::uint8_t codigo);
  void MarcaCelula(int coluna, int linha);
  // The download being checked: what it sends, which codes have gone out,
  // and what it checks ("parâmetros", "valores da tabela").
  std::vector<quorix::TEnviado> enviados_;
  std::set<std::uint8_t> codigosEnviados_;
  std::string oQueConfere_;
  // Told when the lost port is back, or at the close.
  std::string avisoInterrompido_;
  // The signal the window is closing for; empty for a close by hand.
  std::string sinalDeFim_;
  int nivelPrincipal_ = 0;
  int esperasEncerra_ = 0;
  void TentaEncerrar();
  void AvisaNoTerminal();

  void AplicaRegistro(const quorix::TRegistro& registro);
  // Writes a field the reply decoder fills; nullptr writes nothing.
  static void EscreveTexto(QLineEdit* campo, const std::string& texto);

  // The Modbus branch of the end of a reply: the whole reply's CRC must
  // check before the reply is handled.
  bool RespostaModbusValida() const;
  quorix::TAnaliseResposta TrataRespostaModbus();
  void LigaPainel();
  void MostraTotal(const quorix::TTotalizador& total);
  void NomeiaDigitos();
  // A checked reply that held no value leaves its message here; it is shown
  // after the reply has been logged and the link flags cleared.
  std::string AvisoModbus;
  void AvisaRespostaModbus();
  // `analise` is what a checked reply held.
  void NotificaFimLeitura(bool instantaneo, bool crcCerto, const quorix::TAnaliseResposta& analise,
                          const std::string& resposta);
  void NotificaTimeout(bool instantaneo);
  void NotificaPorta(bool perdida);

  struct TProcura {
    quorix::TAjusteLinha original;
    std::vector<quorix::TAjusteLinha> plano;
    std::size_t tentativa = 0;
    // Set at the end of a reply to this try's request.
    bool respondeu = false;
    std::optional<quorix::TInstrumentoAchado> achado;
  };
  std::optional<TProcura> procura_;
  void TentaAjuste();
  void ProximoAjuste();
  // The end of a reply during a search: whether the reply is decoded
  // (only the instrument's is, so a wrong setting's garbage never reaches
  // the echoes); and, once it is shown, the search's next step.
  bool ProcuraAceitaResposta(const std::string& resposta);
  void ProcuraFimDeResposta();
  void InstrumentoAchado();
  void NenhumInstrumento();
  void CancelaProcura();
  // Ends the search and, unless `manter`, puts the port's own settings back.
  void EncerraProcura(bool manter);

  std::unique_ptr<quorix::MonitorView> MonitorView_;
  QMetaObject::Connection conexaoSelDrive_;
};

// The process-wide instance; the other windows reach the main window here.
extern TFrmConfVazao* FrmConfVazao;
