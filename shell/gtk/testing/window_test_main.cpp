// main for the tests that need GTK on a display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iostream>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "no display: run the window tests through shell/gtk/testing/with_display.sh\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}
