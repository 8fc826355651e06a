#include "Dialogs.h"

#include <exception>

#include "Guard.h"

namespace vcl {

namespace {

IDialogs* installed = nullptr;

}  // namespace

IDialogs& Dialogs() {
  if (!installed) {
    static ScriptedDialogs fallback;
    return fallback;
  }
  return *installed;
}

void SetDialogs(IDialogs* dialogs) { installed = dialogs; }

void ScriptedDialogs::Answer(int result, std::function<void()> whileOpen) {
  script_.push_back({result, std::move(whileOpen)});
}

int ScriptedDialogs::Next(TMsgDlgButtons buttons) {
  if (script_.empty()) return (buttons & mbYes) ? mrYes : mrOk;
  Scripted next = std::move(script_.front());
  script_.pop_front();
  if (next.whileOpen) next.whileOpen();
  return next.result;
}

int ScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  shown_.push_back({text, kind, buttons, false});
  return Next(buttons);
}

void ScriptedDialogs::ShowException(const std::string& message) {
  shown_.push_back({message, TMsgDlgType::mtError, mbOK, true});
  Next(mbOK);
}

std::vector<std::string> ScriptedDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : shown_) texts.push_back(box.text);
  return texts;
}

ScopedScriptedDialogs::ScopedScriptedDialogs() : previous_(installed) { SetDialogs(this); }

ScopedScriptedDialogs::~ScopedScriptedDialogs() { SetDialogs(previous_); }

void Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    Dialogs().ShowException(e.what());
  } catch (...) {
    Dialogs().ShowException("Unknown exception");
  }
}

}  // namespace vcl
