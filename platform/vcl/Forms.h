// A window in the form library's manner: it keeps its controls in creation
// order, each named by its objectName and carrying a Tag, and finds a control
// by Tag scanning from the last one created down to the first.
#pragma once

#include <QWidget>
#include <unordered_map>
#include <vector>

namespace vcl {

int Tag(const QObject* control);
void SetTag(QObject* control, int tag);

class TForm : public QWidget {
 public:
  explicit TForm(QWidget* parent = nullptr) : QWidget(parent) {}

  // Registers a control created by the window; the order of calls is the
  // creation order every scan follows.
  template <class T>
  T* Add(T* control, const char* name, int tag = 0) {
    control->setObjectName(name);
    SetTag(control, tag);
    components_.push_back(control);
    return control;
  }

  const std::vector<QObject*>& Components() const { return components_; }

  // A read-only edit shows what the program wrote: it is no stop of the Tab
  // key, which would otherwise pass through every echo, yet a click still
  // focuses it to select and copy, and a screen reader reads it as any
  // control.
  void EcosSemParadaDeTab();

  // The last-created control of kind T whose Tag is `tag`, or nullptr.
  template <class T>
  T* FindByTag(int tag) const {
    const std::vector<QObject*>& mesmoTag = ComTag(tag);
    for (auto it = mesmoTag.rbegin(); it != mesmoTag.rend(); ++it) {
      if (auto* control = qobject_cast<T*>(*it)) return control;
    }
    return nullptr;
  }

 protected:
  // A change of the desktop's palette shades the window's coloured texts
  // again (CoresLegiveis.h).
  void changeEvent(QEvent* event) override;

 private:
  // The controls whose Tag is `tag`, in creation order. Every reply and
  // every send looks controls up by Tag, and reading a Tag goes through
  // Qt's property lookup by name, so the window reads each control's Tag
  // once and groups the controls by it; the scan then visits only those.
  const std::vector<QObject*>& ComTag(int tag) const;

  std::vector<QObject*> components_;
  // Rebuilt when a control was added since, or a Tag was set anywhere.
  mutable std::unordered_map<int, std::vector<QObject*>> porTag_;
  mutable std::size_t indexados_ = 0;
  mutable unsigned geracaoTags_ = 0;
};

// Makes the Tab key visit `controles` one after the other, in that order.
void OrdemTab(const std::vector<QWidget*>& controles);

}  // namespace vcl
