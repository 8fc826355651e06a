// The form library's open and save dialogs: a window sets a dialog's
// properties, runs it with Execute and reads the chosen file name. Running
// goes through one interface, Qt file dialogs in the program and scripted
// answers in tests, like the message boxes.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

enum class TFileDialogKind { fdOpen, fdSave };

class TFileDialog {
 public:
  explicit TFileDialog(TFileDialogKind kind) : Kind(kind) {}

  TFileDialogKind Kind;
  // Pairs of a visible text and its patterns, all joined by "|":
  // "Texto (.Qrx)|*.Qrx|Qualquer (*.*)|*.*". UTF-8.
  std::string Filter;
  // Added, after a ".", to a chosen name that has no extension.
  std::string DefaultExt;
  // Paths are the system's bytes (what it opens).
  std::string InitialDir;
  // Proposed when the dialog opens; the chosen file, with its full path,
  // after Execute returns true.
  std::string FileName;

  // False when the user cancels; FileName is then unchanged.
  bool Execute();
};

// The filter in Qt's form, one entry per pair: the visible text as it
// stands, followed by the patterns in parentheses unless the text already
// ends with exactly those ("Qualquer (*.*)").
std::vector<std::string> QtNameFilters(const std::string& filter);
// The visible texts of the filter's pairs, as they stand.
std::vector<std::string> FilterTexts(const std::string& filter);

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // Blocks until the dialog is closed; timers keep running.
  virtual bool Execute(TFileDialog& dialog) = 0;
};

IFileDialogs& FileDialogs();
void SetFileDialogs(IFileDialogs* dialogs);

// Dialogs answered from a script, for tests: each Execute takes the next
// answer, a file name or a cancel, and records the dialog as it was set.
// A dialog with no script left is cancelled.
class ScriptedFileDialogs : public IFileDialogs {
 public:
  void Choose(const std::string& fileName) { script_.push_back(fileName); }
  void Cancel() { script_.push_back(std::nullopt); }
  bool Execute(TFileDialog& dialog) override;

  // Each dialog as it stood when it was run.
  const std::vector<TFileDialog>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::deque<std::optional<std::string>> script_;
  std::vector<TFileDialog> shown_;
};

// Installs a ScriptedFileDialogs for the life of the object and puts back
// the dialogs that were there before.
class ScopedScriptedFileDialogs : public ScriptedFileDialogs {
 public:
  ScopedScriptedFileDialogs();
  ~ScopedScriptedFileDialogs() override;
  ScopedScriptedFileDialogs(const ScopedScriptedFileDialogs&) = delete;
  ScopedScriptedFileDialogs& operator=(const ScopedScriptedFileDialogs&) = delete;

 private:
  IFileDialogs* previous_;
};

}  // namespace vcl
