#pragma once
// One window on the embedded page for a whole test suite, so that WebKit's
// processes start once, with the tests' own services behind it: an
// application-data folder in a test folder, scripted dialogs, and the
// process starter and task runner the suite chooses.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "run/testing/temp_folder.h"
#include "shell/gtk/app_context.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/testing/test_services.h"
#include "shell/gtk/testing/window_harness.h"

namespace quillory::shell::gtk::testing {

template <typename Starter, typename Tasks>
class WindowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = build_app_context();
    ASSERT_TRUE(built) << built.error();
    context_ = new AppContext(std::move(*built));
    folder_ = new quillory::testing::TempFolder;
    app_data_ = new FolderAppData(folder_->path() / "data");
    starter_ = new Starter;
    dialogs_ = new ScriptedDialogs;
    tasks_ = new Tasks;
    window_ = &MainWindow::open(*context_, {{*app_data_, *starter_}, *tasks_, dialogs_});
    ASSERT_TRUE(wait_for_load(window_->view()));
    // Mapped, and framed and placed by the window manager.
    ASSERT_TRUE(pump_until([] { return x_frame_extents(xid()).size() == 4; }));
    pump_for(0.3);
  }
  static void TearDownTestSuite() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->window()));
    window_ = nullptr;
    pump_for(0.2);
    delete tasks_;  // joins the workers
    delete dialogs_;
    delete starter_;
    delete app_data_;
    delete folder_;
    delete context_;
  }

  static WebKitWebView* view() { return window_->view(); }
  static GtkWindow* window() { return window_->window(); }
  static unsigned long xid() { return x_window(window_->window()); }

  // Runs `body` in the page; its returned text parsed as JSON.
  static nlohmann::json page_json(const std::string& body,
                                  const nlohmann::json& args = nlohmann::json::object()) {
    const auto answer = run_page_function(view(), body, args);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? nlohmann::json::parse(*answer) : nlohmann::json();
  }

  static inline AppContext* context_ = nullptr;
  static inline quillory::testing::TempFolder* folder_ = nullptr;
  static inline FolderAppData* app_data_ = nullptr;
  static inline Starter* starter_ = nullptr;
  static inline ScriptedDialogs* dialogs_ = nullptr;
  static inline Tasks* tasks_ = nullptr;
  static inline MainWindow* window_ = nullptr;
};

}  // namespace quillory::shell::gtk::testing
