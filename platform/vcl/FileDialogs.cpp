#include "FileDialogs.h"

namespace vcl {

namespace {

IFileDialogs* installed = nullptr;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Parts(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

bool TFileDialog::Execute() { return FileDialogs().Execute(*this); }

std::vector<std::string> FilterTexts(const std::string& filter) {
  const std::vector<std::string> parts = Parts(filter);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) texts.push_back(parts[i]);
  return texts;
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
  const std::vector<std::string> parts = Parts(filter);
  std::vector<std::string> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& text = parts[i];
    // Qt separates patterns with blanks, the form library with ";".
    std::string patterns = Trimmed(parts[i + 1]);
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    const std::string tail = "(" + patterns + ")";
    const bool endsWithPatterns = text.size() >= tail.size() &&
                                  text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    filters.push_back(endsWithPatterns ? text : text + " " + tail);
  }
  return filters;
}

IFileDialogs& FileDialogs() {
  if (!installed) {
    static ScriptedFileDialogs fallback;
    return fallback;
  }
  return *installed;
}

void SetFileDialogs(IFileDialogs* dialogs) { installed = dialogs; }

bool ScriptedFileDialogs::Execute(TFileDialog& dialog) {
  shown_.push_back(dialog);
  if (script_.empty()) return false;
  const std::optional<std::string> answer = script_.front();
  script_.pop_front();
  if (!answer) return false;
  dialog.FileName = *answer;
  return true;
}

ScopedScriptedFileDialogs::ScopedScriptedFileDialogs() : previous_(installed) {
  SetFileDialogs(this);
}

ScopedScriptedFileDialogs::~ScopedScriptedFileDialogs() { SetFileDialogs(previous_); }

}  // namespace vcl
