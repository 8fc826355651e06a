#include <gtest/gtest.h>

#include "GenAlg.h"

TEST(TStackTest, PopsInReverseOrderAndRefusesWhenEmpty) {
  TStack stack;
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_THROW(
      {
        try {
          stack.Pop();
        } catch (const EGenericAlg& e) {
          EXPECT_STREQ("Stack is empty", e.what());
          throw;
        }
      },
      EGenericAlg);
  int a = 1, b = 2;
  stack.Push(&a);
  stack.Push(&b);
  EXPECT_FALSE(stack.IsEmpty());
  EXPECT_EQ(&b, stack.Pop());
  EXPECT_EQ(&a, stack.Pop());
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_THROW(stack.Pop(), EGenericAlg);
}

TEST(TStackTest, DestroyingAFullStackLeavesTheItemsAlone) {
  // The items are owned elsewhere; under the address sanitizer a stack that
  // freed them, or leaked its nodes, would fail here.
  int items[3] = {7, 8, 9};
  {
    TStack stack;
    for (int& item : items) stack.Push(&item);
  }
  EXPECT_EQ(7, items[0]);
  EXPECT_EQ(9, items[2]);
}
