// The working folder and drive, remembered in DirTrab.Cnf in the start
// folder. The folder list and the drive test move the process's current
// folder; the settings files are addressed through StartDir all the same.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Arquivos.h"
#include "CommCnf.h"
#include "ConfQuorix.h"
#include "Dialogs.h"
#include "DirTrab.h"
#include "QtVcl.h"
#include "RazaoSistema.h"

namespace fs = std::filesystem;

namespace {

const char* const kArquivoDirTrab = "DirTrab.Cnf";

// Paths are the system's bytes; Qt takes them in its own encoding of names.
QString Caminho(const std::string& bytes) { return QFile::decodeName(bytes.c_str()); }
std::string CaminhoSistema(const QString& caminho) {
  return QFile::encodeName(caminho).toStdString();
}

std::string RaizDoVolume(const std::string& pasta) {
  return CaminhoSistema(QStorageInfo(Caminho(pasta)).rootPath());
}

// What a technician picks as a drive: every drive letter on Windows; on
// Linux the root and the volumes mounted for removable media or by hand,
// not the system's own mounts (/boot, /run, snaps, ...).
bool DriveDoUsuario(const QStorageInfo& volume) {
#ifdef _WIN32
  return volume.isValid();
#else
  const QString raiz = volume.rootPath();
  return volume.isValid() && (raiz == "/" || raiz.startsWith("/media/") ||
                              raiz.startsWith("/run/media/") || raiz.startsWith("/mnt/"));
#endif
}

QString TextoDoDrive(const QStorageInfo& volume) {
  const QString nome = volume.displayName();
  if (nome.isEmpty() || nome == volume.rootPath()) return volume.rootPath();
  return volume.rootPath() + " [" + nome + "]";
}

// Changes the process's current folder; false, with the system's reason,
// when it cannot be entered.
bool MudaPastaAtual(const std::string& pasta, std::string& razao) {
  const fs::path alvo(pasta);
  // A folder stored by another system ("C:\..." here) is no path of this one,
  // although it would read as a name relative to the current folder.
  if (!alvo.is_absolute()) {
    razao = "não é um caminho completo nesta máquina";
    return false;
  }
  std::error_code erro;
  fs::current_path(alvo, erro);
  if (erro) razao = vcl::RazaoDoSistema(erro);
  return !erro;
}

void MostraFalhaPasta(const std::string& pasta, const std::string& razao) {
  vcl::MessageDlg(
      "Não foi possível entrar na pasta:\r\n" + Caminho(pasta).toStdString() + "\r\n" + razao,
      vcl::TMsgDlgType::mtError, vcl::mbOK);
}

}  // namespace

void TFrmConfVazao::CriaListasPasta() {
  std::error_code erro;
  pastaDirLb_ = fs::current_path(erro).string();
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
    return a.rootPath() < b.rootPath();
  });
  for (const QStorageInfo& volume : volumes) {
    if (DriveDoUsuario(volume)) SelDrive->addItem(TextoDoDrive(volume), volume.rootPath());
  }
  MostraPasta();
  SelecionaDriveDaPasta();
  pastaDoDrive_[LastDrive] = pastaDirLb_;
}

void TFrmConfVazao::MostraPasta() {
  DirLb->clear();
  // The folder's place from the root down, as opened folders, then its
  // subfolders one level deeper; indented so the tree reads at a glance.
  const QIcon aberta = DirLb->style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon fechada = DirLb->style()->standardIcon(QStyle::SP_DirClosedIcon);
  const auto recuo = [](int nivel) { return QString(2 * std::min(nivel, 8), ' '); };
  const fs::path atual(pastaDirLb_);
  fs::path caminho = atual.root_path();
  int nivel = 0;
  const auto item = [&](const QIcon& icone, const QString& nome, const fs::path& destino) {
    auto* novo = new QListWidgetItem(icone, recuo(nivel) + nome, DirLb);
    novo->setData(Qt::UserRole, Caminho(destino.string()));
    // Read by its name: the blanks that indent it are only for the eye.
    novo->setData(Qt::AccessibleTextRole, nome);
    novo->setToolTip(Caminho(destino.string()));
  };
  item(aberta, Caminho(caminho.string()), caminho);
  for (const fs::path& parte : atual.relative_path()) {
    if (parte.empty()) continue;
    caminho /= parte;
    ++nivel;
    item(aberta, Caminho(parte.string()), caminho);
  }
  DirLb->setCurrentRow(DirLb->count() - 1);
  ++nivel;
  const QStringList filhas = QDir(Caminho(pastaDirLb_))
                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  // Qt takes a link to a device (a serial port's alias) for a folder.
  std::error_code erro;
  for (const QString& filha : filhas) {
    const fs::path destino = atual / CaminhoSistema(filha);
    if (fs::is_directory(destino, erro)) item(fechada, filha, destino);
  }
}

// The drive list follows the folder list when it moves to another volume,
// as going up out of a pen drive does; that is no drive change to test.
void TFrmConfVazao::SelecionaDriveDaPasta() {
  LastDrive = RaizDoVolume(pastaDirLb_);
  const QSignalBlocker bloqueio(SelDrive);
  int indice = SelDrive->findData(Caminho(LastDrive));
  if (indice < 0) {
    SelDrive->addItem(TextoDoDrive(QStorageInfo(Caminho(LastDrive))), Caminho(LastDrive));
    indice = SelDrive->count() - 1;
  }
  SelDrive->setCurrentIndex(indice);
}

bool TFrmConfVazao::EntraPasta(const std::string& pasta, std::string& razao) {
  if (!MudaPastaAtual(pasta, razao)) return false;
  std::error_code erro;
  const fs::path atual = fs::current_path(erro);
  pastaDirLb_ = erro ? pasta : atual.string();
  MostraPasta();
  SelecionaDriveDaPasta();
  pastaDoDrive_[LastDrive] = pastaDirLb_;
  DirLbChange();
  return true;
}

void TFrmConfVazao::DirLbActivated(QListWidgetItem* item) {
  const std::string pasta = CaminhoSistema(item->data(Qt::UserRole).toString());
  if (pasta == pastaDirLb_) return;
  gravaDirTrab_ = true;
  std::string razao;
  if (!EntraPasta(pasta, razao)) MostraFalhaPasta(pasta, razao);
}

void TFrmConfVazao::LeDirTrab() {
  gravaDirTrab_ = true;
  WorkDir.clear();
  const std::string arquivo = JoinSettingsPath(StartDir, kArquivoDirTrab);
  std::error_code erro;
  if (!fs::exists(arquivo, erro)) return;
  std::string texto;
  // A file that cannot be read restores nothing and says nothing.
  if (!vcl::ReadFileHead(arquivo, quorix::kMaxDirTrab, texto)) return;
  // The drive is the volume of the folder, so line 2 has nothing to add.
  const std::string pasta = quorix::LeDirTrabCnf(texto).pasta;
  if (!pasta.empty() && pasta != pastaDirLb_) {
    std::string razao;
    // The list stays where it was; the first show writes that folder, so
    // the stale one is forgotten.
    if (!EntraPasta(pasta, razao)) {
      MostraFalhaPasta(pasta, razao);
      return;
    }
  }
  WorkDir = pasta;
  OpenDialog.InitialDir = WorkDir;
}

void TFrmConfVazao::DirLbChange() {
  WorkDir = pastaDirLb_;
  const std::string drive = CaminhoSistema(SelDrive->currentData().toString());
  const bool gravado =
      gravaDirTrab_ &&
      vcl::SaveFileAtomically(JoinSettingsPath(StartDir, kArquivoDirTrab),
                              quorix::FormataDirTrabCnf({WorkDir, quorix::LetraDoDrive(drive)}));
  if (gravado) OpenDialog.InitialDir = WorkDir;
  SaveDialog.InitialDir = WorkDir;
}

void TFrmConfVazao::SelDriveChange() {
  if (SelDrive->currentIndex() < 0) return;
  const std::string raiz = CaminhoSistema(SelDrive->currentData().toString());
  // A drive is entered at the folder last shown on it, as the system keeps
  // one current folder per drive.
  const auto lembrada = pastaDoDrive_.find(raiz);
  const std::string pasta = lembrada != pastaDoDrive_.end() ? lembrada->second : raiz;
  const QStorageInfo volume(Caminho(raiz));
  std::string razao;
  const bool pronto = volume.isValid() && volume.isReady() &&
                      CaminhoSistema(volume.rootPath()) == raiz &&
                      (MudaPastaAtual(pasta, razao) || MudaPastaAtual(raiz, razao));
  if (!pronto) {
    vcl::MessageDlg("Drive não está pronto", vcl::TMsgDlgType::mtError, vcl::mbOK);
    // Going back raises the change again, which enters the previous drive.
    SelDrive->setCurrentIndex(SelDrive->findData(Caminho(LastDrive)));
    return;
  }
  LastDrive = raiz;
  gravaDirTrab_ = true;
  std::error_code erro;
  const std::string atual = fs::current_path(erro).string();
  if (!erro && atual != pastaDirLb_) EntraPasta(atual, razao);
  DirLbChange();
}
