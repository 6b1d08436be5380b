#pragma once
// One page call waiting for its answer: the reply handle of a script
// message and the JavaScript context to build the answer in.

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quillory::shell::gtk {

// Use and destroy only on the main loop. Answers at most once; one that is
// dropped unanswered lets WebKit settle the call with undefined.
class ScriptReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ScriptReply(ScriptReply&& other) noexcept;
  ScriptReply& operator=(ScriptReply&&) = delete;
  ScriptReply(const ScriptReply&) = delete;
  ~ScriptReply();

  // Resolves the page's Promise with `json_text` as a JavaScript string.
  void succeed(const std::string& json_text);
  // Rejects the page's Promise with exactly `failure`.
  void fail(const std::string& failure);

 private:
  void release();
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace quillory::shell::gtk
