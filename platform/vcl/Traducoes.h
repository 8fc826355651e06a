// Qt's own texts (message box buttons, file dialogs) and the form library's
// message box titles in Brazilian Portuguese, the language of the whole
// interface. The program's own texts are not translated: they are written as
// the technicians know them.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace vcl {

// The file Qt's Brazilian Portuguese texts come in (Debian's
// qt6-translations-l10n).
inline constexpr const char* kArquivoTraducaoQt = "qtbase_pt_BR.qm";

// Where that file is looked for, in order: Qt's own translations folder,
// then the copy installed with the program in `copiaInstalada`.
QStringList PastasTraducao(const QString& copiaInstalada);

// Installs the translations for the life of the object: Qt's file from the
// first folder of `pastas` that holds it, and the form library's titles,
// which need no file. Install it before any window exists, so every text is
// translated when it is first shown.
class TraducoesPtBr {
 public:
  explicit TraducoesPtBr(const QStringList& pastas);
  ~TraducoesPtBr();
  TraducoesPtBr(const TraducoesPtBr&) = delete;
  TraducoesPtBr& operator=(const TraducoesPtBr&) = delete;

  // The folder Qt's file was loaded from; empty when no folder held it, and
  // Qt's texts then stay in English.
  const QString& Pasta() const { return pasta_; }

 private:
  std::unique_ptr<QTranslator> qt_;
  std::unique_ptr<QTranslator> formularios_;
  QString pasta_;
};

}  // namespace vcl
