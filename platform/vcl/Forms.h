// A window in the form library's manner: it keeps its controls in creation
// order, each named by its objectName and carrying a Tag, and finds a control
// by Tag scanning from the last one created down to the first.
#pragma once

#include <QWidget>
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

  // The last-created control of kind T whose Tag is `tag`, or nullptr.
  template <class T>
  T* FindByTag(int tag) const {
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
      if (auto* control = qobject_cast<T*>(*it); control && Tag(control) == tag) return control;
    }
    return nullptr;
  }

 private:
  std::vector<QObject*> components_;
};

}  // namespace vcl
