#pragma once
// A screen that shows one item in detail; it is prepared with the item before it is navigated
// to, by the lists and by the notifications pop-up, which finds it by its class.
#include "core/models/catalog.h"

namespace corvane::game {

class ItemDetailScreen {
 public:
  virtual ~ItemDetailScreen() = default;
  virtual void detailInfo(const CompleteItem& item) = 0;
};

}  // namespace corvane::game
