#include "GenAlg.h"

TStack::~TStack() {
  while (First) {
    TNode* next = First->Next;
    delete First;
    First = next;
  }
}

void TStack::Push(void* Item) { First = new TNode{Item, First}; }

void* TStack::Pop() {
  if (!First) throw EGenericAlg("Stack is empty");
  TNode* node = First;
  First = node->Next;
  void* item = node->Item;
  delete node;
  return item;
}
