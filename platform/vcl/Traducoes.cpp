#include "Traducoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace vcl {

namespace {

// The form library names its message boxes by their kind, in the language
// of the system it runs on; Qt has no such titles of its own to translate.
class TitulosFormularios : public QTranslator {
 public:
  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    static_cast<void>(disambiguation);
    static_cast<void>(n);
    if (std::strcmp(context, "vcl::QtDialogs") != 0) return {};
    struct Titulo {
      const char* ingles;
      const char* portugues;
    };
    static const Titulo titulos[] = {{"Warning", "Aviso"},
                                     {"Error", "Erro"},
                                     {"Information", "Informação"},
                                     {"Confirm", "Confirmação"}};
    for (const Titulo& titulo : titulos) {
      if (std::strcmp(sourceText, titulo.ingles) == 0) return QString::fromUtf8(titulo.portugues);
    }
    return {};
  }
};

}  // namespace

QStringList PastasTraducao(const QString& copiaInstalada) {
  return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), copiaInstalada};
}

TraducoesPtBr::TraducoesPtBr(const QStringList& pastas)
    : qt_(std::make_unique<QTranslator>()), formularios_(std::make_unique<TitulosFormularios>()) {
  for (const QString& pasta : pastas) {
    if (!pasta.isEmpty() && qt_->load(QString::fromUtf8(kArquivoTraducaoQt), pasta)) {
      pasta_ = QDir::cleanPath(pasta);
      QCoreApplication::installTranslator(qt_.get());
      break;
    }
  }
  QCoreApplication::installTranslator(formularios_.get());
}

TraducoesPtBr::~TraducoesPtBr() {
  QCoreApplication::removeTranslator(formularios_.get());
  if (!pasta_.isEmpty()) QCoreApplication::removeTranslator(qt_.get());
}

}  // namespace vcl
