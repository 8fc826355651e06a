// The form-library services over Qt: timers on the event loop, message boxes,
// the hand-over of synchronized calls, and how byte strings meet Qt.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "Dialogs.h"
#include "FileDialogs.h"
#include "Guard.h"
#include "Timers.h"

class QFileDialog;
class QTimer;
class QWidget;

namespace vcl {

// Data texts (names, units, cells, file lines, frames) are bytes; Latin-1
// maps each byte to one character and back, so every byte survives.
inline QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// Connects a Qt signal to a handler through the handler guard; the handler
// takes no arguments (it reads what it needs from its controls).
template <class Sender, class Signal>
QMetaObject::Connection On(Sender* sender, Signal signal, QObject* context,
                           std::function<void()> handler) {
  return QObject::connect(sender, signal, context,
                          [handler = std::move(handler)] { Guard(handler); });
}

// The form library's OnExit: the focus moved from `control` to another
// control of the program. A window losing activation (a message box coming
// up, another program) is no exit, or a box shown by the handler would run
// it again.
void OnExit(QWidget* control, std::function<void()> handler);

// The form library's SetFocus: the control's window is made active too. A
// box that has just closed can leave no window active (no window manager
// hands the activation back), and a focus set in an inactive window only
// waits there: a click on another control would then move no focus and run
// no OnExit.
void SetFocus(QWidget* control);

class QtTimerHost : public ITimerHost {
 public:
  ~QtTimerHost() override;
  int Start(Millis interval, std::function<void()> fire) override;
  void Stop(int id) override;

 private:
  int nextId_ = 1;
  std::map<int, QTimer*> timers_;
};

class QtDialogs : public IDialogs {
 public:
  explicit QtDialogs(QString applicationTitle) : title_(std::move(applicationTitle)) {}
  int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
  void ShowException(const std::string& message) override;

 private:
  QString title_;
};

// Qt's own file dialog rather than the desktop's, so the filter texts show
// exactly as the window gives them, blanks included, on every desktop.
class QtFileDialogs : public IFileDialogs {
 public:
  bool Execute(TFileDialog& dialog) override;
};

// Sets `box` up as `dialog` describes: its kind, filters, default extension,
// initial folder and proposed file. A save replaces a file without asking
// (the window asks), and an open takes a name that does not exist.
void SetUpFileDialog(QFileDialog& box, const TFileDialog& dialog);

// What the program installs at start: Qt timers, Qt message boxes, and the
// event loop woken to serve synchronized calls. Undone on destruction.
class QtPlatform {
 public:
  explicit QtPlatform(const QString& applicationTitle);
  ~QtPlatform();
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

 private:
  QtTimerHost timers_;
  QtDialogs dialogs_;
  QtFileDialogs fileDialogs_;
};

}  // namespace vcl
