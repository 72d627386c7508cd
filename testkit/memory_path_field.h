#pragma once
// The database path edit held in memory, counting how often it got the focus.

#include <string>

#include "data/connection_check.h"

namespace halvoris::testkit {

class MemoryPathField : public DbPathField {
 public:
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  void setFocus() override { ++focused; }
  std::string text_;
  int focused = 0;
};

}  // namespace halvoris::testkit
