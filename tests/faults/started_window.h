#pragma once
// The window started as the entry point starts it: built, then FormCreate through the handler
// boundary, with every message box recorded and dismissed.

#include <memory>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "tests/app/test_support.h"

struct StartedWindow {
  std::unique_ptr<TForm1> form;
  std::vector<ShownBox> boxes;  // shown by FormCreate
};

StartedWindow StartWindow(FormEnvironment environment);

// "no box", or each box as "box <title>|<icon>|<text>" joined by "; ". The generic error box
// reads "box DMX512Lumoset|critical|Unable to write to <path>.".
std::string DescribeBoxes(const std::vector<ShownBox>& boxes);

// A box text as DescribeBoxes writes it.
std::string ErrorBoxDescription(const std::string& message);
