#include "QtVcl.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "Threads.h"

namespace vcl {

namespace {

class ExitFilter : public QObject {
 public:
  ExitFilter(QObject* parent, std::function<void()> handler)
      : QObject(parent), handler_(std::move(handler)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        Guard(handler_);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

void OnExit(QWidget* control, std::function<void()> handler) {
  control->installEventFilter(new ExitFilter(control, std::move(handler)));
}

void SetFocus(QWidget* control) {
  if (!control->isActiveWindow()) control->activateWindow();
  control->setFocus();
}

QtTimerHost::~QtTimerHost() {
  for (auto& [id, timer] : timers_) delete timer;
}

int QtTimerHost::Start(Millis interval, std::function<void()> fire) {
  const int id = nextId_++;
  auto* timer = new QTimer;
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(static_cast<int>(interval));
  QObject::connect(timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
  timers_[id] = timer;
  timer->start();
  return id;
}

void QtTimerHost::Stop(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // Stop is often called from the timer's own handler.
  it->second->deleteLater();
  timers_.erase(it);
}

namespace {

// The form library sizes a box to its longest line; Qt would wrap the lines
// at a narrow width of its own, breaking the messages mid-sentence.
void MostraTextoInteiro(QMessageBox& box, const QString& texto) {
  box.setText(texto);
  auto* rotulo = box.findChild<QLabel*>("qt_msgbox_label");
  if (!rotulo) return;
  int largura = 0;
  const QFontMetrics metrica(rotulo->font());
  for (const QString& linha : texto.split('\n')) {
    largura = std::max(largura, metrica.horizontalAdvance(linha.trimmed()));
  }
  // Qt never lets a box grow past its own width limit (the screen's width
  // less 480, at most 1000, or the whole width of a small screen); a label
  // wider than what that leaves beside the icon would be cut, so a longer
  // line wraps at that width instead.
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    const int larguraTela = tela->availableGeometry().width();
    const int limiteCaixa = larguraTela <= 1024 ? larguraTela : std::min(larguraTela - 480, 1000);
    largura = std::min(largura, limiteCaixa - box.iconPixmap().width() - 64);
  }
  rotulo->setMinimumWidth(largura + 4);
}

}  // namespace

int QtDialogs::MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  QMessageBox box(QApplication::activeWindow());
  switch (kind) {
    case TMsgDlgType::mtWarning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle(QCoreApplication::translate("vcl::QtDialogs", "Warning"));
      break;
    case TMsgDlgType::mtError:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(QCoreApplication::translate("vcl::QtDialogs", "Error"));
      break;
    case TMsgDlgType::mtInformation:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle(QCoreApplication::translate("vcl::QtDialogs", "Information"));
      break;
    case TMsgDlgType::mtConfirmation:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle(QCoreApplication::translate("vcl::QtDialogs", "Confirm"));
      break;
    case TMsgDlgType::mtCustom:
      box.setWindowTitle(title_);
      break;
  }
  MostraTextoInteiro(box, QString::fromUtf8(text.c_str()));
  QMessageBox::StandardButtons set;
  if (buttons & mbYes) set |= QMessageBox::Yes;
  if (buttons & mbNo) set |= QMessageBox::No;
  if (buttons & mbOK) set |= QMessageBox::Ok;
  if (buttons & mbCancel) set |= QMessageBox::Cancel;
  box.setStandardButtons(set);
  box.exec();
  const auto* clicked = box.clickedButton();
  if (!clicked) return mrNone;
  switch (box.standardButton(const_cast<QAbstractButton*>(clicked))) {
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    case QMessageBox::Ok:
      return mrOk;
    case QMessageBox::Cancel:
      return mrCancel;
    default:
      return mrNone;
  }
}

void QtDialogs::ShowException(const std::string& message) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(title_);
  MostraTextoInteiro(box, QString::fromUtf8(message.c_str()));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void SetUpFileDialog(QFileDialog& box, const TFileDialog& dialog) {
  const bool save = dialog.Kind == TFileDialogKind::fdSave;
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setOption(QFileDialog::DontConfirmOverwrite, save);
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const std::string& filter : QtNameFilters(dialog.Filter)) {
    filters << QString::fromUtf8(filter.c_str());
  }
  box.setNameFilters(filters);
  // Qt squeezes the blanks of a filter and shows its patterns; the combo box
  // shows each text as the window gives it instead. Qt picks a filter by its
  // place in the list, not by the text shown.
  if (auto* types = box.findChild<QComboBox*>("fileTypeCombo")) {
    const std::vector<std::string> texts = FilterTexts(dialog.Filter);
    for (int i = 0; i < types->count() && i < static_cast<int>(texts.size()); ++i) {
      types->setItemText(i, QString::fromUtf8(texts[static_cast<std::size_t>(i)].c_str()));
    }
  }
  box.setDefaultSuffix(QString::fromUtf8(dialog.DefaultExt.c_str()));
  if (!dialog.InitialDir.empty()) box.setDirectory(QFile::decodeName(dialog.InitialDir.c_str()));
  if (!dialog.FileName.empty()) box.selectFile(QFile::decodeName(dialog.FileName.c_str()));
}

bool QtFileDialogs::Execute(TFileDialog& dialog) {
  QFileDialog box(QApplication::activeWindow());
  SetUpFileDialog(box, dialog);
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = QFile::encodeName(box.selectedFiles().front()).toStdString();
  return true;
}

QtPlatform::QtPlatform(const QString& applicationTitle) : dialogs_(applicationTitle) {
  SetTimerHost(&timers_);
  SetDialogs(&dialogs_);
  SetFileDialogs(&fileDialogs_);
  SetSyncWakeup([] {
    QMetaObject::invokeMethod(
        qApp, [] { CheckSynchronize(); }, Qt::QueuedConnection);
  });
}

QtPlatform::~QtPlatform() {
  SetSyncWakeup({});
  SetFileDialogs(nullptr);
  SetDialogs(nullptr);
  SetTimerHost(nullptr);
}

}  // namespace vcl
