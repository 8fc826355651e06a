// A linked stack of untyped references. The port keeps its pending transfers
// on one, so the newest can be waited for and all of them aborted on close.
#pragma once

#include "Classes.h"
#include "SysUtils.h"

class EGenericAlg : public vcl::Exception {
  using vcl::Exception::Exception;
};

class TStack : public vcl::TObject {
 public:
  TStack() = default;
  // Frees the nodes only: the items belong to whoever pushed them.
  ~TStack() override;
  TStack(const TStack&) = delete;
  TStack& operator=(const TStack&) = delete;

  std::string ClassName() const override { return "TStack"; }

  void Push(void* Item);
  // Raises EGenericAlg "Stack is empty" when there is nothing to pop.
  void* Pop();
  bool IsEmpty() const { return First == nullptr; }

 private:
  struct TNode {
    void* Item;
    TNode* Next;
  };
  TNode* First = nullptr;
};
