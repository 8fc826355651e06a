// The component and persistent-object base classes of the form library, as far
// as the port component and its settings objects use them.
#pragma once

#include <functional>
#include <string>

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name a conversion error names, as the form library spells it.
  virtual std::string ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Settings objects copy themselves with Assign; a class that knows how to
// copy itself into a target overrides AssignTo. Anything else is refused with
// EConvertError "Cannot assign a <source> to a <target>".
class TPersistent : public TObject {
 public:
  std::string ClassName() const override { return "TPersistent"; }
  virtual void Assign(const TPersistent& source);

 protected:
  virtual void AssignTo(TPersistent& dest) const;
  void AssignError(const TPersistent* source) const;
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  std::string ClassName() const override { return "TComponent"; }
  TComponent* Owner() const { return owner_; }

  std::string Name;
  int Tag = 0;

 private:
  TComponent* owner_;
};

}  // namespace vcl
