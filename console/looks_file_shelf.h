/*
 * Adapts a LooksFile to the LookShelf interface: each call goes straight to the one file object
 * held here, with nothing checked or caught on the way, so its exceptions reach the caller.
 */
#pragma once
// The looks file as the look book's shelf.

#include <filesystem>
#include <string_view>
#include <utility>

#include "console/look_book.h"
#include "settings/looks_file.h"

class LooksFileShelf final : public LookShelf {
 public:
  explicit LooksFileShelf(std::filesystem::path path) : file_(std::move(path)) {}

  LooksRead Read() const { return file_.Read(); }

  void Save(std::string_view name, const LookPositions& positions) override {
    file_.Save(name, positions);
  }
  void Remove(std::string_view name) override { file_.Remove(name); }
  void Rename(std::string_view from, std::string_view to) override { file_.Rename(from, to); }

 private:
  LooksFile file_;
};
