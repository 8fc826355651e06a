// The standard message box and the application error box, behind one
// interface: Qt message boxes in the program, scripted answers in tests.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button sets; a set is a bit mask of these.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Answers of a modal box. mrNone is what closing a box by its close button
// gives: only an explicit No cancels a confirmation.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Texts are UTF-8. Blocks until the box is closed; timers keep running.
  virtual int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) = 0;
  // The application error box (error icon, OK) with a failure's message.
  virtual void ShowException(const std::string& message) = 0;
};

IDialogs& Dialogs();
void SetDialogs(IDialogs* dialogs);

inline int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  return Dialogs().MessageDlg(text, kind, buttons);
}

// Boxes answered from a script, for tests. Each box takes the next scripted
// answer; its action runs "while the box is open", before the answer returns.
// A box with no script left is answered mrOk (or mrYes for a Yes/No box) and
// recorded like any other, so a test sees every box that came up.
class ScriptedDialogs : public IDialogs {
 public:
  struct Shown {
    std::string text;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    bool isException;
  };

  void Answer(int result, std::function<void()> whileOpen = {});
  int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
  void ShowException(const std::string& message) override;

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<std::string> Texts() const;
  void Clear() { shown_.clear(); }

 private:
  struct Scripted {
    int result;
    std::function<void()> whileOpen;
  };
  int Next(TMsgDlgButtons buttons);
  std::deque<Scripted> script_;
  std::vector<Shown> shown_;
};

// Installs a ScriptedDialogs for the life of the object and puts back the
// boxes that were there before.
class ScopedScriptedDialogs : public ScriptedDialogs {
 public:
  ScopedScriptedDialogs();
  ~ScopedScriptedDialogs() override;
  ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
  ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

 private:
  IDialogs* previous_;
};

}  // namespace vcl
